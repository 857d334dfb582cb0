// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Keeps the store's disk work off the window's thread: changes are queued and written in order by
// one thread of their own, each in its own transaction. A kill loses every change still queued
// (the one in flight and all behind it); what was written before stays.
#include "store/orderstore.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace quelbrin {

class StoreWriter {
public:
    using Job = std::function<WriteResult(OrderStore&)>;
    // Told on the writer's thread of every write that did not go through.
    using FailureListener = std::function<void(WriteResult)>;

    StoreWriter(std::unique_ptr<OrderStore> store, FailureListener onFailure);
    // Writes what is queued, then ends the thread.
    ~StoreWriter();
    StoreWriter(const StoreWriter&) = delete;
    StoreWriter& operator=(const StoreWriter&) = delete;

    void post(Job job);
    // Runs ask after everything posted before it and waits for its answer; for reads that must
    // see every change made so far.
    template <typename Ask> auto ask(Ask question) -> decltype(question(std::declval<OrderStore&>())) {
        using Answer = decltype(question(std::declval<OrderStore&>()));
        auto promise = std::make_shared<std::promise<Answer>>();
        std::future<Answer> answer = promise->get_future();
        enqueue([promise, question = std::move(question)](OrderStore& store) {
            promise->set_value(question(store));
        });
        return answer.get();
    }
    // Returns once everything posted so far is written.
    void flush();

    // Fixed at opening; safe to read from any thread.
    const StoreOpened& opened() const { return opened_; }
    StoreOpening opening() const { return opened_.opening; }

private:
    void enqueue(std::function<void(OrderStore&)> task);
    void work();

    std::unique_ptr<OrderStore> store_;
    FailureListener onFailure_;
    StoreOpened opened_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void(OrderStore&)>> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace quelbrin

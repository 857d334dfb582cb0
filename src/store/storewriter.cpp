// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/storewriter.h"

namespace quelbrin {

StoreWriter::StoreWriter(std::unique_ptr<OrderStore> store, FailureListener onFailure)
    : store_(std::move(store)), onFailure_(std::move(onFailure)), opened_(store_->opened()),
      thread_([this] { work(); }) {}

StoreWriter::~StoreWriter() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void StoreWriter::post(Job job) {
    enqueue([this, job = std::move(job)](OrderStore& store) {
        const WriteResult result = job(store);
        if (result != WriteResult::ok && onFailure_)
            onFailure_(result);
    });
}

void StoreWriter::flush() {
    ask([](OrderStore&) { return true; });
}

void StoreWriter::enqueue(std::function<void(OrderStore&)> task) {
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void StoreWriter::work() {
    for (;;) {
        std::function<void(OrderStore&)> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty())
                return; // stopping, and nothing left to write
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        task(*store_);
    }
}

} // namespace quelbrin

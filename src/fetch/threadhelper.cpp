// SPDX-License-Identifier: GPL-3.0-or-later
#include "fetch/threadhelper.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quelbrin {
namespace {

QEvent::Type threadEndedEventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

struct ThreadRecord {
    std::mutex mutex;
    std::condition_variable endedCv;
    bool ended = false;
    std::uint32_t exitCode = threadStillActive;
    std::stop_source stop;
    // Objects on waiting threads that get an event when this thread ends.
    std::vector<QObject*> watchers;
};

void runThread(const std::shared_ptr<ThreadRecord>& record, ThreadRoutine routine) {
    std::uint32_t code = 0;
    try {
        code = routine(record->stop.get_token());
    } catch (...) {
        code = 0;
    }
    // Whatever the routine holds is released before anyone learns that the thread has ended.
    routine = nullptr;
    std::lock_guard guard(record->mutex);
    record->ended = true;
    record->exitCode = code;
    for (QObject* watcher : record->watchers)
        QCoreApplication::postEvent(watcher, new QEvent(threadEndedEventType()));
    record->endedCv.notify_all();
}

// Every thread started here, joined once it has ended; at exit the rest are asked to stop and
// joined, so no thread outlives the process's clean-up.
class ThreadTable {
public:
    static ThreadTable& instance() {
        static ThreadTable table;
        return table;
    }

    ~ThreadTable() {
        std::vector<Started> started;
        {
            std::lock_guard guard(mutex_);
            started.swap(started_);
            handles_.clear();
        }
        for (auto& each : started)
            each.record->stop.request_stop();
        for (auto& each : started)
            each.thread.join();
    }

    bool start(ThreadRoutine routine, ThreadHandle* handle) {
        auto record = std::make_shared<ThreadRecord>();
        std::lock_guard guard(mutex_);
        joinEnded();
        try {
            std::thread thread(runThread, record, std::move(routine));
            started_.push_back({record, std::move(thread)});
        } catch (const std::system_error&) {
            return false;
        }
        if (handle) {
            *handle = next_++;
            handles_.emplace(*handle, record);
        }
        return true;
    }

    std::shared_ptr<ThreadRecord> find(ThreadHandle handle) {
        std::lock_guard guard(mutex_);
        auto it = handles_.find(handle);
        return it == handles_.end() ? nullptr : it->second;
    }

    bool close(ThreadHandle handle) {
        std::lock_guard guard(mutex_);
        return handles_.erase(handle) == 1;
    }

private:
    struct Started {
        std::shared_ptr<ThreadRecord> record;
        std::thread thread;
    };

    void joinEnded() {
        auto ended = std::stable_partition(started_.begin(), started_.end(), [](Started& each) {
            std::lock_guard guard(each.record->mutex);
            return !each.record->ended;
        });
        for (auto it = ended; it != started_.end(); ++it)
            it->thread.join();
        started_.erase(ended, started_.end());
    }

    std::mutex mutex_;
    std::unordered_map<ThreadHandle, std::shared_ptr<ThreadRecord>> handles_;
    std::vector<Started> started_;
    ThreadHandle next_ = 1;
};

bool isUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return true;
    default:
        return false;
    }
}

// A nested event loop that ends when the thread ends, or when the time-out passes without user
// input; each input starts the time-out afresh.
class QuietWait : public QObject {
public:
    QuietWait(std::shared_ptr<ThreadRecord> record, std::chrono::milliseconds timeout)
        : record_(std::move(record)) {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(timeout);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { finish(ThreadWaitEnd::timedOut); });
    }

    ThreadWaitEnd run() {
        {
            std::lock_guard guard(record_->mutex);
            if (record_->ended)
                return ThreadWaitEnd::threadEnded;
            record_->watchers.push_back(this);
        }
        QCoreApplication::instance()->installEventFilter(this);
        timer_.start();
        // The loop can also be ended from outside (the application quitting); that counts as a
        // time-out, since the thread may still be running.
        if (!end_)
            loop_.exec();
        QCoreApplication::instance()->removeEventFilter(this);
        timer_.stop();
        {
            std::lock_guard guard(record_->mutex);
            std::erase(record_->watchers, this);
        }
        return end_.value_or(ThreadWaitEnd::timedOut);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!end_ && isUserInput(event->type()))
            timer_.start();
        return QObject::eventFilter(watched, event);
    }

    bool event(QEvent* event) override {
        if (event->type() == threadEndedEventType()) {
            finish(ThreadWaitEnd::threadEnded);
            return true;
        }
        return QObject::event(event);
    }

private:
    void finish(ThreadWaitEnd end) {
        // The first ending counts: a thread that ends once the time-out has passed is too late.
        if (end_)
            return;
        end_ = end;
        loop_.quit();
    }

    std::shared_ptr<ThreadRecord> record_;
    QTimer timer_;
    QEventLoop loop_;
    std::optional<ThreadWaitEnd> end_;
};

ThreadWaitEnd waitWithoutEvents(ThreadRecord& record, std::chrono::milliseconds timeout) {
    std::unique_lock lock(record.mutex);
    return record.endedCv.wait_for(lock, timeout, [&] { return record.ended; }) ? ThreadWaitEnd::threadEnded
                                                                                : ThreadWaitEnd::timedOut;
}

} // namespace

bool ThreadHelper::startThread(ThreadRoutine routine, ThreadHandle* handle) const {
    if (handle)
        *handle = 0;
    if (!routine)
        return false;
    return ThreadTable::instance().start(std::move(routine), handle);
}

std::unique_ptr<ThreadLock> ThreadHelper::createLock() const {
    return std::make_unique<ThreadLock>();
}

void ThreadHelper::deleteLock(std::unique_ptr<ThreadLock> lock) const {
    lock.reset();
}

void ThreadHelper::enterLock(ThreadLock& lock) const {
    lock.mutex_.lock();
}

void ThreadHelper::leaveLock(ThreadLock& lock) const {
    lock.mutex_.unlock();
}

void ThreadHelper::waitForThread(ThreadHandle thread, int timeoutMs) const {
    waitForThreadOrQuiet(thread, std::chrono::milliseconds(timeoutMs));
}

ThreadWaitEnd ThreadHelper::waitForThreadOrQuiet(ThreadHandle thread,
                                                 std::chrono::milliseconds timeout) const {
    auto record = ThreadTable::instance().find(thread);
    if (!record)
        return ThreadWaitEnd::threadEnded;
    if (!QCoreApplication::instance())
        return waitWithoutEvents(*record, timeout);
    QuietWait wait(std::move(record), timeout);
    return wait.run();
}

bool ThreadHelper::suspendThread(ThreadHandle) const {
    return false;
}

bool ThreadHelper::resumeThread(ThreadHandle) const {
    return false;
}

std::uint32_t ThreadHelper::threadExitCode(ThreadHandle thread) const {
    auto record = ThreadTable::instance().find(thread);
    if (!record)
        return 0;
    std::lock_guard guard(record->mutex);
    return record->exitCode;
}

int ThreadHelper::threadState(ThreadHandle thread) const {
    if (!ThreadTable::instance().find(thread))
        return 0;
    return threadExitCode(thread) == threadStillActive ? 2 : 1;
}

bool ThreadHelper::terminateThread(ThreadHandle thread) const {
    auto record = ThreadTable::instance().find(thread);
    if (!record)
        return false;
    record->stop.request_stop();
    return true;
}

bool ThreadHelper::closeThread(ThreadHandle thread) const {
    return ThreadTable::instance().close(thread);
}

std::uint32_t ThreadHelper::currentThreadId() const {
    static std::atomic<std::uint32_t> lastId{0};
    thread_local const std::uint32_t id = ++lastId;
    return id;
}

} // namespace quelbrin

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Threads and locks behind one small set of operations. Threads are never killed: terminateThread
// raises the stop request that the thread's routine receives, and the routine ends by itself.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>

namespace quelbrin {

// A thread started by ThreadHelper; 0 names no thread. Valid until closeThread.
using ThreadHandle = std::uint64_t;
// What a thread runs; its parameter, if any, is bound into it. The result is the exit code.
using ThreadRoutine = std::function<std::uint32_t(std::stop_token)>;

// A recursive lock, owned by whoever got it from createLock.
class ThreadLock {
    friend class ThreadHelper;
    std::recursive_mutex mutex_;
};

inline constexpr std::uint32_t threadStillActive = 259;
inline constexpr int defaultThreadWaitMs = 5000;

// How a wait for a thread ended.
enum class ThreadWaitEnd { threadEnded, timedOut };

class ThreadHelper {
public:
    ThreadHelper() = default;
    ~ThreadHelper() = default; // holds nothing to release
    ThreadHelper copy() const { return {}; }

    // Without a place for the handle the thread still runs, but cannot be named later.
    bool startThread(ThreadRoutine routine, ThreadHandle* handle = nullptr) const;

    std::unique_ptr<ThreadLock> createLock() const;
    void deleteLock(std::unique_ptr<ThreadLock> lock) const;
    void enterLock(ThreadLock& lock) const;
    void leaveLock(ThreadLock& lock) const;

    // Returns once the thread has ended, or once a whole time-out has passed without user input;
    // events are processed meanwhile.
    void waitForThread(ThreadHandle thread, int timeoutMs = defaultThreadWaitMs) const;
    // The same wait, telling which of the two ended it.
    ThreadWaitEnd waitForThreadOrQuiet(ThreadHandle thread, std::chrono::milliseconds timeout) const;

    // No portable counterpart: always false.
    bool suspendThread(ThreadHandle thread) const;
    bool resumeThread(ThreadHandle thread) const;

    // threadStillActive while the thread runs, its exit code once ended, 0 for an unknown handle.
    std::uint32_t threadExitCode(ThreadHandle thread) const;
    // 0 for an unknown handle, 2 while the exit code reads threadStillActive, 1 otherwise.
    int threadState(ThreadHandle thread) const;
    // Asks the thread to stop; true when the handle names a thread.
    bool terminateThread(ThreadHandle thread) const;
    // Forgets the handle without waiting for or stopping the thread.
    bool closeThread(ThreadHandle thread) const;
    // A number that tells the calling thread apart from every other thread of the process.
    std::uint32_t currentThreadId() const;
};

} // namespace quelbrin

// SPDX-License-Identifier: GPL-3.0-or-later
#include "fetch/threadhelper.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <set>
#include <thread>

namespace quelbrin {
namespace {

using namespace std::chrono_literals;

// The promise is fulfilled inside the routine, so a ready future within ten seconds proves the
// thread ran even though no handle place was passed.
TEST(ThreadHelper, ThreadStartedWithoutAHandlePlaceStillRuns) {
    const ThreadHelper helper;
    std::promise<void> ran;
    auto done = ran.get_future();
    EXPECT_TRUE(helper.startThread([&ran](std::stop_token) {
        ran.set_value();
        return 0u;
    }));
    EXPECT_EQ(done.wait_for(10s), std::future_status::ready);
}

TEST(ThreadHelper, ExitCodeAndStateFollowTheThread) {
    const ThreadHelper helper;
    std::promise<void> release;
    // The future is shared so the routine can hold its own copy by value; a plain std::future is
    // move-only.
    auto released = release.get_future().share();
    ThreadHandle thread = 0;
    ASSERT_TRUE(helper.startThread(
        [released](std::stop_token) {
            released.wait();
            return 7u;
        },
        &thread));
    // A successful start fills the handle with a nonzero value, while zero is what these tests use
    // for "no handle".
    ASSERT_NE(thread, 0u);
    // While the routine is blocked on released, the state reads 2 and the exit code reads
    // threadStillActive. Once it has returned 7, the state reads 1.
    EXPECT_EQ(helper.threadState(thread), 2);
    EXPECT_EQ(helper.threadExitCode(thread), threadStillActive);

    release.set_value();
    // The release must come before the wait, or the wait would spend its whole 20000 limit on a
    // routine that cannot end.
    helper.waitForThread(thread, 20000);
    EXPECT_EQ(helper.threadState(thread), 1);
    EXPECT_EQ(helper.threadExitCode(thread), 7u);
    EXPECT_TRUE(helper.closeThread(thread));
}

TEST(ThreadHelper, ThreadThatEndedWithCode259ReadsAsRunning) {
    const ThreadHelper helper;
    ThreadHandle thread = 0;
    // The routine itself returns threadStillActive, so even after the wait the state reads 2, the
    // same value a running thread gets.
    ASSERT_TRUE(helper.startThread([](std::stop_token) { return threadStillActive; }, &thread));
    helper.waitForThread(thread, 20000);
    EXPECT_EQ(helper.threadState(thread), 2);
    helper.closeThread(thread);
}

TEST(ThreadHelper, UnknownOrClosedHandlesAnswerFalseOrZero) {
    const ThreadHelper helper;
    ThreadHandle thread = 0;
    ASSERT_TRUE(helper.startThread([](std::stop_token) { return 1u; }, &thread));
    EXPECT_TRUE(helper.closeThread(thread));
    // A handle already closed and the zero handle must answer alike: every call fails or reads
    // zero.
    for (const ThreadHandle handle : {thread, ThreadHandle{0}}) {
        EXPECT_FALSE(helper.closeThread(handle));
        EXPECT_FALSE(helper.terminateThread(handle));
        EXPECT_EQ(helper.threadExitCode(handle), 0u);
        EXPECT_EQ(helper.threadState(handle), 0);
    }
}

TEST(ThreadHelper, TerminateAsksTheRoutineToStopAndLeavesAnEndedThreadAlone) {
    const ThreadHelper helper;
    ThreadHandle thread = 0;
    ASSERT_TRUE(helper.startThread(
        [](std::stop_token stop) {
            // The routine polls its stop token every 5 ms, so terminateThread only ends it by
            // asking. The exit code 3 is the routine's own.
            while (!stop.stop_requested())
                std::this_thread::sleep_for(5ms);
            return 3u;
        },
        &thread));
    EXPECT_TRUE(helper.terminateThread(thread));
    helper.waitForThread(thread, 20000);
    EXPECT_EQ(helper.threadExitCode(thread), 3u);
    // Terminating a thread that has already ended still answers true and leaves its exit code as
    // it was.
    EXPECT_TRUE(helper.terminateThread(thread));
    EXPECT_EQ(helper.threadExitCode(thread), 3u);
    helper.closeThread(thread);
}

TEST(ThreadHelper, SuspendAndResumeAreNotOffered) {
    const ThreadHelper helper;
    ThreadHandle thread = 0;
    ASSERT_TRUE(helper.startThread([](std::stop_token) { return 0u; }, &thread));
    EXPECT_FALSE(helper.suspendThread(thread));
    EXPECT_FALSE(helper.resumeThread(thread));
    helper.closeThread(thread);
}

TEST(ThreadHelper, LocksAreRecursiveAndEachIsItsOwn) {
    const ThreadHelper helper;
    auto first = helper.createLock();
    auto second = helper.createLock();
    helper.enterLock(*first);
    // A second enter from the same thread must not block, which shows the lock is recursive; it
    // then needs two leaves.
    helper.enterLock(*first);

    std::atomic<bool> enteredSecond = false;
    std::atomic<bool> enteredFirst = false;
    std::thread other([&] {
        helper.enterLock(*second);
        enteredSecond = true;
        helper.leaveLock(*second);
        helper.enterLock(*first);
        enteredFirst = true;
        helper.leaveLock(*first);
    });
    // Seeing enteredSecond shows that a separate lock is free while first is held. The 100 ms
    // pause gives the other thread time to block on first.
    while (!enteredSecond)
        std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(enteredFirst);
    helper.leaveLock(*first);
    EXPECT_FALSE(enteredFirst); // still held once
    helper.leaveLock(*first);
    // The join can only return after the other thread got first, which the second leave allows.
    other.join();
    EXPECT_TRUE(enteredFirst);
    helper.deleteLock(std::move(first));
    helper.deleteLock(std::move(second));
}

TEST(ThreadHelper, CurrentThreadIdTellsThreadsApart) {
    const ThreadHelper helper;
    const std::uint32_t mine = helper.currentThreadId();
    EXPECT_EQ(helper.currentThreadId(), mine);
    std::set<std::uint32_t> ids{mine};
    for (int i = 0; i < 4; ++i) {
        std::uint32_t theirs = 0;
        // Each thread is joined before the next starts, and its id must still differ from all ids
        // seen before.
        std::thread([&] { theirs = helper.currentThreadId(); }).join();
        ids.insert(theirs);
    }
    // Five ids: this thread plus four others, all distinct.
    EXPECT_EQ(ids.size(), 5u);
}

TEST(ThreadHelper, WaitEndsWhenTheThreadEndsAndOtherwiseAfterFiveQuietSeconds) {
    const ThreadHelper helper;
    ThreadHandle quick = 0;
    ASSERT_TRUE(helper.startThread(
        [](std::stop_token) {
            std::this_thread::sleep_for(200ms);
            return 1u;
        },
        &quick));
    QElapsedTimer clock;
    clock.start();
    // The quick thread ends after 200 ms, far inside 60 s, so the wait reports threadEnded. The 30
    // s bound catches a wait that ran to its limit.
    EXPECT_EQ(helper.waitForThreadOrQuiet(quick, 60s), ThreadWaitEnd::threadEnded);
    EXPECT_LT(clock.elapsed(), 30000);
    helper.closeThread(quick);

    ThreadHandle stuck = 0;
    ASSERT_TRUE(helper.startThread(
        [](std::stop_token stop) {
            while (!stop.stop_requested())
                std::this_thread::sleep_for(5ms);
            return 0u;
        },
        &stuck));
    clock.restart();
    // The thread never ends by itself, so this wait returns only after at least five seconds and
    // leaves the thread running.
    helper.waitForThread(stuck);
    EXPECT_GE(clock.elapsed(), 5000);
    EXPECT_EQ(helper.threadState(stuck), 2);
    // The stop request lets the polling routine return before its handle is closed.
    helper.terminateThread(stuck);
    helper.closeThread(stuck);
}

} // namespace
} // namespace quelbrin

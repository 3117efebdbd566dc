// The event queue and the cyclic thread on their own: a callback that falls
// behind loses the newest events, counted and shown by the numbers' gap; the
// event thread's own registration change is refused; a step that overruns its
// period has the deadlines it passed counted, not caught up; the percentile.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "base/cyclic_thread.h"
#include "base/event_queue.h"

using namespace trelk;

namespace {

// A callback that holds on its first event until released, recording each event's number.
struct Blocking {
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    bool release = false;
    std::vector<std::uint32_t> numbers;
    std::int32_t ownRegistration = -1;
    EventQueue* queue = nullptr;

    static void TRELK_CALL Take(const TRELKEvent* event, void* user) {
        auto* self = static_cast<Blocking*>(user);
        if (self->queue != nullptr && self->ownRegistration == -1)
            self->ownRegistration = self->queue->SetCallback(nullptr, nullptr, 0);
        std::unique_lock<std::mutex> held(self->lock);
        self->numbers.push_back(event->number);
        self->entered = true;
        self->changed.notify_all();
        self->changed.wait(held, [&] { return self->release; });
    }
};

EventRecord Notification() {
    EventRecord event;
    event.kind = TRELK_EVENT_NOTIFICATION;
    event.text = "text";
    return event;
}

}  // namespace

TEST(EventQueue, ACallbackFallingBehindLosesTheNewestEventsCountedAndNumbered) {
    Blocking callback;
    EventQueue queue;
    ASSERT_EQ(queue.SetCallback(&Blocking::Take, &callback, TRELK_EVENT_NOTIFICATION), RESULT_OK);
    queue.Push(Notification());
    {
        std::unique_lock<std::mutex> held(callback.lock);
        callback.changed.wait(held, [&] { return callback.entered; });
    }
    // The first is in the callback; the queue takes 4096 more, the rest are dropped.
    const std::size_t extra = 100;
    for (std::size_t i = 0; i < MAX_QUEUED_EVENTS + extra; ++i) queue.Push(Notification());
    EXPECT_EQ(queue.Dropped(), extra);
    // A kind nobody asked for is neither queued nor counted.
    EventRecord status;
    status.kind = TRELK_EVENT_STATUS;
    queue.Push(status);
    EXPECT_EQ(queue.Dropped(), extra);
    {
        const std::lock_guard<std::mutex> held(callback.lock);
        callback.release = true;
        callback.changed.notify_all();
    }
    // Once the backlog is taken, one more: its number shows how many were lost.
    const auto delivered = [&](std::size_t count) {
        std::unique_lock<std::mutex> held(callback.lock);
        return callback.changed.wait_for(held, std::chrono::seconds(20),
                                         [&] { return callback.numbers.size() == count; });
    };
    ASSERT_TRUE(delivered(1 + MAX_QUEUED_EVENTS));
    queue.Push(Notification());
    const std::size_t total = 1 + MAX_QUEUED_EVENTS + 1;
    ASSERT_TRUE(delivered(total));
    queue.Close();
    for (std::size_t i = 0; i + 1 < total; ++i) ASSERT_EQ(callback.numbers[i], i + 1);
    EXPECT_EQ(callback.numbers.back(), total + extra);
    EXPECT_EQ(queue.SetCallback(&Blocking::Take, &callback, TRELK_EVENT_NOTIFICATION), RESULT_INVALID_ARGUMENT)
        << "a closed queue takes no registration";
}

TEST(EventQueue, TheEventThreadCannotChangeItsOwnRegistration) {
    Blocking callback;
    EventQueue queue;
    callback.queue = &queue;
    callback.release = true;
    ASSERT_EQ(queue.SetCallback(&Blocking::Take, &callback, TRELK_EVENT_NOTIFICATION), RESULT_OK);
    queue.Push(Notification());
    {
        std::unique_lock<std::mutex> held(callback.lock);
        callback.changed.wait(held, [&] { return callback.entered; });
    }
    EXPECT_EQ(callback.ownRegistration, RESULT_WOULD_DEADLOCK);
    ASSERT_EQ(queue.SetCallback(nullptr, nullptr, 0), RESULT_OK);
}

TEST(CyclicThread, AStepThatOverrunsHasTheDeadlinesItPassedCountedNotCaughtUp) {
    CyclicThread thread;
    constexpr std::uint32_t PERIOD_MICROSECONDS = 2000;
    std::atomic<int> steps{0};
    std::mutex lock;
    std::condition_variable stepped;
    const CyclicThread::Started started = thread.Start(PERIOD_MICROSECONDS, false, [&] {
        const int step = steps.fetch_add(1) + 1;
        // The third step takes five periods and a half.
        if (step == 3) std::this_thread::sleep_for(std::chrono::microseconds(PERIOD_MICROSECONDS * 11 / 2));
        const std::lock_guard<std::mutex> held(lock);
        stepped.notify_all();
    });
    ASSERT_TRUE(started.started);
    EXPECT_FALSE(started.realtimeGranted);
    {
        std::unique_lock<std::mutex> held(lock);
        stepped.wait(held, [&] { return steps.load() >= 6; });
    }
    ASSERT_TRUE(thread.Stop());
    const CyclicFigures figures = thread.Figures();
    EXPECT_FALSE(figures.running);
    EXPECT_EQ(figures.cyclesRun, static_cast<std::uint32_t>(steps.load()));
    // At least the five deadlines the long step slept through; a loaded machine may add some.
    EXPECT_GE(figures.deadlinesMissed, 5u);
    EXPECT_LE(figures.latenessP99Microseconds, figures.latenessWorstMicroseconds);
    EXPECT_EQ(figures.periodMicroseconds, PERIOD_MICROSECONDS);
}

TEST(CyclicThread, NinetyNinthPercentileOfTheLatenessBins) {
    struct Case {
        std::vector<std::uint32_t> bins;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {{}, 0},
        {{0, 0, 0}, 0},
        {{100}, 0},
        {{99, 1}, 0},          // 99 of 100 at 0 us
        {{98, 1, 1}, 1},       // the 99th of 100 is at 1 us
        {{0, 0, 0, 5}, 3},
        {{900, 90, 9, 1}, 1},  // 990 of 1000 by 1 us
        {{900, 89, 10, 1}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bins));
        EXPECT_EQ(Percentile99(c.bins), c.expected);
    }
}

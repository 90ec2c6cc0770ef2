// Worker-to-UI calls and window timers.
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/UiDispatcher.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/tests/QtTestApp.h"

namespace {

// Records each timer id in the order OnTimer gets it. With killOnFire set (the default) it kills
// the timer on its first firing, so each id should be recorded once unless a repeat comes in
// before the kill.
class TimerWnd : public CWnd {
public:
    std::vector<UINT_PTR> fired;
    bool killOnFire = true;
    void OnTimer(UINT_PTR id) override {
        fired.push_back(id);
        if (killOnFire) KillTimer(id);
    }
};

// A 40 by 30 rectangle shared by the windows these tests create; none of them depends on the size.
CRect Small() { return CRect(0, 0, 40, 30); }

TEST(UiDispatcher, QueuedCallsRunOnUiThreadInOrder) {
    TestApp();
    std::vector<int> order;
    std::vector<bool> onUi;
    // The worker only posts; the lambdas push into order and onUi only when the test thread pumps
    // them, so the two threads never touch the vectors at the same time.
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i)
            UiDispatcher::Post([&, i] {
                order.push_back(i);
                onUi.push_back(UiDispatcher::IsUiThread());
            });
    });
    worker.join();
    ASSERT_TRUE(PumpUntil([&] { return order.size() == 50; }));
    for (int i = 0; i < 50; ++i) {
        // Calls posted from one thread must run in the order they were posted, and each of them on
        // the UI thread.
        EXPECT_EQ(order[size_t(i)], i);
        EXPECT_TRUE(onUi[size_t(i)]);
    }
}

// A call for after the paint runs once the paint asked for before it is
// done, also behind plain calls posted after it; its window gone, it is dropped.
TEST(UiDispatcher, ACallAfterPaintWaitsForThePaintAskedBeforeIt) {
    TestApp();
    std::vector<std::string> order;
    struct PaintWnd : CWnd {
        std::vector<std::string>* order = nullptr;
        void OnPaint() override { order->push_back("paint"); }
    } wnd;
    wnd.order = &order;
    // A window that paints in place paints only inside Qt's paint event. This lets the plain call
    // below run before the paint that was asked for earlier.
    wnd.SetPaintInPlace(true);
    ASSERT_TRUE(wnd.Create(nullptr, "p", WS_VISIBLE, Small(), nullptr, 0));
    wnd.GetWidget()->show();
    // Waits for the first paint after show and then clears the log, so that only the paint asked
    // for by Invalidate below counts.
    ASSERT_TRUE(PumpUntil([&] { return !order.empty(); }));
    order.clear();
    wnd.Invalidate();
    // Queued behind the paint that Invalidate asked for. The plain call posted next waits for
    // nothing, which gives the expected order plain, paint, late.
    UiDispatcher::PostAfterPaint(wnd.GetGuard(), [&] { order.push_back("late"); });
    UiDispatcher::Post([&] { order.push_back("plain"); });
    ASSERT_TRUE(PumpUntil([&] { return order.size() >= 3; }));
    EXPECT_EQ(order, (std::vector<std::string>{"plain", "paint", "late"}));

    bool ran = false;
    {
        TimerWnd gone;
        ASSERT_TRUE(gone.Create(nullptr, "g", WS_VISIBLE, Small(), nullptr, 0));
        UiDispatcher::PostAfterPaint(gone.GetGuard(), [&] { ran = true; });
        // The window is destroyed before anything is pumped, so its guard is gone by the time the
        // after-paint call could run.
        gone.DestroyWindow();
    }
    ASSERT_TRUE(PumpUntilQueuedRan());
    EXPECT_FALSE(ran);
}

TEST(UiDispatcher, CallForDestroyedWindowIsDroppedOthersRun) {
    TestApp();
    // Made on the heap so that it can be deleted before the UI thread reaches the queued calls.
    // The guard is copied first.
    auto* wnd = new CWnd;
    ASSERT_TRUE(wnd->Create(nullptr, "w", 0, Small(), nullptr, 0));
    WndGuard guard = wnd->GetGuard();
    std::vector<std::string> ran;
    std::thread worker([&] {
        // Two guarded calls are placed around an unguarded one. This shows that dropping works per
        // call and does not throw away the whole queue.
        UiDispatcher::Post(guard, [&] { ran.push_back("window"); });
        UiDispatcher::Post([&] { ran.push_back("plain"); });
        UiDispatcher::Post(guard, [&] { ran.push_back("window2"); });
    });
    worker.join();
    // The window goes before the UI thread reaches the calls.
    wnd->DestroyWindow();
    delete wnd;
    ASSERT_TRUE(PumpUntil([&] { return !ran.empty(); }));
    // Drains whatever is still queued, so a guarded call that ran late would still show up in ran.
    ASSERT_TRUE(PumpUntilQueuedRan());
    EXPECT_EQ(ran, std::vector<std::string>{"plain"});
}

TEST(UiDispatcher, CallForLiveWindowRunsAndWaitingCallReturnsValue) {
    TestApp();
    CWnd wnd;
    ASSERT_TRUE(wnd.Create(nullptr, "w", 0, Small(), nullptr, 0));
    std::atomic<int> stop{0};
    std::atomic<bool> done{false};
    bool ran = false;
    std::optional<int> value;
    std::thread worker([&] {
        // Call waits until the UI thread has run the function. That is why the test thread pumps
        // before it joins: joining first would leave the worker waiting for a thread that is stuck
        // in join.
        ran = UiDispatcher::Call(wnd.GetGuard(), [&] { EXPECT_TRUE(UiDispatcher::IsUiThread()); }, &stop);
        // The function's result comes back in the optional; an empty optional would mean the call
        // gave up.
        value = UiDispatcher::CallFor<int>([] { return 42; }, &stop);
        done = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_TRUE(ran);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, 42);
}

TEST(UiDispatcher, WaitingCallGivesUpWhenStopIsSetAndNeverRuns) {
    TestApp();
    std::atomic<int> stop{0};
    std::atomic<bool> entered{false};
    bool result = true;
    bool called = false;
    std::thread worker([&] {
        entered = true;
        // Nothing pumps while this waits, so the function stays queued until stop is set.
        result = UiDispatcher::Call([&] { called = true; }, &stop);
    });
    // The UI thread is busy (as in a bounded wait on the worker) and sets the flag.
    while (!entered) std::this_thread::yield();
    stop = 1;
    worker.join();
    EXPECT_FALSE(result);
    // Pumping after the give-up shows that the queued function is cancelled and not merely left
    // unwaited.
    ASSERT_TRUE(PumpUntilQueuedRan());
    EXPECT_FALSE(called);
}

TEST(UiDispatcher, WaitingCallOnUiThreadRunsInline) {
    TestApp();
    bool called = false;
    // On the UI thread Call runs the function at once. Waiting on the queue could never finish
    // here, because nothing is pumping.
    EXPECT_TRUE(UiDispatcher::Call([&] { called = true; }));
    EXPECT_TRUE(called);
}

TEST(WindowTimers, FireByIdAndStopWhenKilled) {
    TestApp();
    TimerWnd wnd;
    ASSERT_TRUE(wnd.Create(nullptr, "t", 0, Small(), nullptr, 0));
    // SetTimer returns the id it was given.
    EXPECT_EQ(wnd.SetTimer(122, 5), UINT_PTR(122));
    EXPECT_EQ(wnd.SetTimer(126, 1), UINT_PTR(126));
    ASSERT_TRUE(PumpUntil([&] { return wnd.fired.size() >= 2; }));
    // Until a timer started now and longer than both has fired: a repeat of
    // either would have come first.
    ASSERT_TRUE(PumpUntilTimerFired(20));
    std::vector<UINT_PTR> fired = wnd.fired;
    // Sorted because the 5 ms and the 1 ms timers may fire in either order.
    std::sort(fired.begin(), fired.end());
    EXPECT_EQ(fired, (std::vector<UINT_PTR>{122, 126}));
    EXPECT_FALSE(wnd.HasTimer(122));
    // The timer was already killed in OnTimer, so a second kill finds nothing and returns FALSE.
    EXPECT_FALSE(wnd.KillTimer(122));
}

TEST(WindowTimers, ArmedFromWorkerThreadFiresOnUiThread) {
    TestApp();
    struct Wnd : TimerWnd {
        bool onUi = false;
        void OnTimer(UINT_PTR id) override {
            onUi = UiDispatcher::IsUiThread();
            TimerWnd::OnTimer(id);
        }
    } wnd;
    ASSERT_TRUE(wnd.Create(nullptr, "t", 0, Small(), nullptr, 0));
    // The timer is armed off the UI thread; the expectation below requires that it fire on the UI
    // thread.
    std::thread worker([&] { wnd.SetTimer(125, 1); });
    worker.join();
    ASSERT_TRUE(PumpUntil([&] { return !wnd.fired.empty(); }));
    EXPECT_EQ(wnd.fired.front(), UINT_PTR(125));
    EXPECT_TRUE(wnd.onUi);
}

TEST(WindowTimers, SettingSameIdAgainKeepsOneTimerAndDestroyStopsAll) {
    TestApp();
    auto* wnd = new TimerWnd;
    // Only KillTimer or DestroyWindow stops these timers.
    wnd->killOnFire = false;
    ASSERT_TRUE(wnd->Create(nullptr, "t", 0, Small(), nullptr, 0));
    // A period of 100000 ms never runs out during the test. Setting the same id twice must leave a
    // single timer, which one kill removes.
    wnd->SetTimer(7, 100000);
    wnd->SetTimer(7, 100000);
    EXPECT_TRUE(wnd->HasTimer(7));
    EXPECT_TRUE(wnd->KillTimer(7));
    EXPECT_FALSE(wnd->HasTimer(7));
    wnd->SetTimer(8, 1);
    // Timer 8 (1 ms) is stopped by DestroyWindow before it can fire. The empty fired list after
    // the 20 ms wait at 554 confirms this.
    wnd->DestroyWindow();
    EXPECT_FALSE(wnd->HasTimer(8));
    EXPECT_EQ(wnd->SetTimer(9, 1), UINT_PTR(0)); // no window, no timer
    ASSERT_TRUE(PumpUntilTimerFired(20));
    EXPECT_TRUE(wnd->fired.empty());
    delete wnd;
}

} // namespace

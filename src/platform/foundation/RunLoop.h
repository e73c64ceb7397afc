#pragma once
// The main thread's run loop, the wall clock, and the queues. Every hop between threads goes
// through this header, so that tests can replace real time with a virtual clock.
//
// Thread-safety: post(), postDelayed(), cancel*() may be called from any thread; run(),
// runUntil(), runUntilIdle() and advance() only from the thread that owns the loop (the main
// thread: the first thread that calls RunLoop::main()).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace orv {

using Task = std::function<void()>;

class RunLoop {
public:
    using TimerId = uint64_t;

    // The main run loop. The first call fixes the main thread. The library makes that call
    // while the program starts, so the main thread is the process's initial thread even when
    // another thread happens to reach the loop first.
    static RunLoop& main();
    static bool isMainThread();

    // Posted work runs in the order posted, on the loop's thread.
    void post(Task task);
    // Runs the task once after `seconds` (0 allowed). `target` groups calls for cancelTarget().
    TimerId postDelayed(double seconds, Task task, const void* target = nullptr);
    // Runs the task every `interval` seconds until cancelled.
    TimerId scheduleRepeating(double interval, Task task, const void* target = nullptr);
    void cancel(TimerId id);
    // Cancels every pending delayed call and timer made for `target`.
    void cancelTarget(const void* target);

    // Loop time in seconds: monotonic real time, or virtual time when the clock is virtual.
    double now() const;

    // Virtual time (tests): timers fire only through advance(), in due order, each seeing
    // now() equal to its due time; posted (non-delayed) work still runs when the loop spins.
    void setVirtualClock(bool on);
    bool isVirtualClock() const;
    void advance(double seconds);

    // Spins the loop until predicate() holds (true) or `timeout` seconds of real time pass
    // (false). With a virtual clock, due timers do not fire by themselves.
    bool runUntil(const std::function<bool()>& predicate, double timeoutSeconds);
    // Runs posted work (and due timers) until none is left.
    void runUntilIdle();
    // Runs until stop(). A stop() that comes while the loop is not running is kept, and ends
    // the next run() at once (so a stop from another thread cannot be lost to a race).
    void run();
    void stop();

    // An event source that lives outside the loop (the web engine's GLib main context). Once
    // set, run() and runUntil() give it a turn whenever the loop has no work of its own, and
    // wait on it instead of sleeping, so that its events arrive on this thread like posted
    // work. runUntilIdle() and advance() leave it alone: they must end even while a page
    // keeps its engine busy. Main thread only; null removes it.
    class ExternalSource {
    public:
        virtual ~ExternalSource() = default;
        // Runs what is ready now without blocking; true when it ran anything.
        virtual bool dispatchReady() = 0;
        // Blocks until the source has work, wakeUp() is called, or `seconds` pass (< 0: no
        // limit); may run what became ready.
        virtual void wait(double seconds) = 0;
        // Ends a wait() early. Any thread.
        virtual void wakeUp() = 0;
    };
    void setExternalSource(std::shared_ptr<ExternalSource> source);

    // Runs each time run() or runUntil() is about to wait after the loop ran posted work or a
    // timer of its own since its last wait (an outside source's events alone do not count):
    // the moment a display commits what that work changed, once per busy stretch. Main
    // thread only; an empty task removes it.
    void setBeforeWaitingObserver(Task observer);

    // How many tasks and timers are pending (for tests and diagnostics).
    size_t pendingCount() const;

    // Tests: drops every pending task and timer, turns the virtual clock off and unpins the
    // wall clock, so that cases sharing one process start alike.
    void resetForTesting();

    struct Impl;
    ~RunLoop();

private:
    RunLoop();
    std::unique_ptr<Impl> impl_;
};

// Wall-clock time in seconds since 1970 (double). Tests can pin it; when the main loop's
// clock is virtual, advance() moves the wall clock by the same amount.
class Clock {
public:
    static double now();
    static void setNow(double secondsSince1970);  // pins the clock (test)
    static void advance(double seconds);          // moves a pinned clock (pins a real one first)
    static void reset();                          // back to the real clock
};

// A queue that runs its work one at a time, in order, on the shared worker pool.
class SerialQueue {
public:
    explicit SerialQueue(std::string label);
    ~SerialQueue();  // waits for queued work to finish
    void async(Task task);
    void sync(Task task);  // runs the task on the queue and waits (never call from that queue)
    const std::string& label() const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

// Work posted to the shared worker pool (concurrent).
void dispatchGlobal(Task task);
// Waits (at most `seconds`) until the worker pool, which also runs the serial queues, has no
// task waiting or running; true when it got there. For the end of a program: library clean-up
// at exit must not pull state from under a task still running on a worker. Any thread but a
// worker's.
bool waitForBackgroundWork(double seconds);
// Work posted to the main run loop from any thread.
void dispatchMain(Task task);
// Runs the task on the main thread: directly when already there, else posted.
void dispatchMainOrNow(Task task);

}  // namespace orv

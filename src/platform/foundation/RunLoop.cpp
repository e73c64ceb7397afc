#include "platform/foundation/RunLoop.h"

#include "platform/foundation/SequenceChecker.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orv {

namespace {

// Loop time is kept in whole nanoseconds, so that virtual time adds up exactly: six steps of
// 0.1 s reach a timer due after two periods of 0.3 s.
using Nanos = int64_t;
constexpr double kNanosPerSecond = 1e9;
// About 30 years: far enough for any delay, small enough that sums never overflow.
constexpr Nanos kFarFuture = Nanos(1'000'000'000) * 86400 * 365 * 30;

Nanos steadyNanos() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

double toSeconds(Nanos n) { return double(n) / kNanosPerSecond; }

// Negative and NaN delays mean "as soon as possible"; huge ones are capped.
Nanos toDelay(double seconds) {
    if (std::isnan(seconds) || seconds <= 0) return 0;
    if (seconds >= toSeconds(kFarFuture)) return kFarFuture;
    return Nanos(std::llround(seconds * kNanosPerSecond));
}

double systemSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// The smallest repeat interval: a repeating timer with no interval would fire forever
// without the loop ever moving on.
constexpr Nanos kMinimumInterval = 100'000;  // 0.0001 s

// How long an idle runUntil() waits before it asks its predicate again, for predicates that
// other threads make true without posting to the loop.
constexpr Nanos kPredicatePoll = 2'000'000;  // 2 ms

// ---- the wall clock -----------------------------------------------------------------------

// A pinned clock also counts whole nanoseconds (since 1970), so that it follows virtual loop
// time exactly.
struct WallClock {
    std::mutex mutex;
    std::optional<Nanos> pinned;
};

Nanos wallNanos(double secondsSince1970) { return Nanos(std::llround(secondsSince1970 * kNanosPerSecond)); }

WallClock& wallClock() {
    static WallClock* const clock = new WallClock();
    return *clock;
}

// Moves a pinned wall clock with virtual loop time; leaves a real one alone.
void advancePinnedWallClock(Nanos step) {
    WallClock& c = wallClock();
    std::lock_guard lock(c.mutex);
    if (c.pinned) *c.pinned += step;
}

// Pins the wall clock at the real time unless it is pinned already; true when it pinned.
bool pinWallClockIfReal() {
    WallClock& c = wallClock();
    std::lock_guard lock(c.mutex);
    if (c.pinned) return false;
    c.pinned = wallNanos(systemSeconds());
    return true;
}

// ---- the main thread ----------------------------------------------------------------------

// A function-local static, so that a static initializer of another file that reaches the
// loop first cannot see it before it is made, nor have it reset afterwards.
std::atomic<std::thread::id>& mainThreadId() {
    static std::atomic<std::thread::id> id;
    return id;
}

}  // namespace

// ---- the run loop -------------------------------------------------------------------------

struct RunLoop::Impl {
    struct Timer {
        Nanos due = 0;
        Nanos interval = 0;  // 0: once
        std::shared_ptr<Task> task;
        const void* target = nullptr;
        uint64_t order = 0;  // key in `schedule`, together with `due`
    };
    using ScheduleKey = std::pair<Nanos, uint64_t>;

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<Task> posted;
    std::unordered_map<TimerId, Timer> timers;
    // Timers in due order; among equal times, in the order they were scheduled.
    std::map<ScheduleKey, TimerId> schedule;
    TimerId nextId = 1;
    uint64_t nextOrder = 1;

    bool virtualClock = false;
    Nanos virtualNow = 0;
    // Real loop time is steady time plus this offset, so that leaving virtual time never
    // makes now() go back.
    Nanos realOffset = 0;
    bool pinnedWallForVirtual = false;
    bool stopRequested = false;
    // Read and written on the main thread only; wakeUp() reaches it through `wakeSource`.
    std::shared_ptr<ExternalSource> source;
    std::shared_ptr<ExternalSource> wakeSource;  // guarded by `mutex`
    // Main thread only.
    Task beforeWaiting;
    bool ranSinceWait = false;

    // step() that remembers it ran something, for the before-waiting observer.
    bool stepNoted() {
        if (!step()) return false;
        ranSinceWait = true;
        return true;
    }
    // Called where the loop is about to wait; the observer may post work, which the caller's
    // next check of `posted` sees.
    void noteBeforeWaiting() {
        if (!ranSinceWait || !beforeWaiting) return;
        ranSinceWait = false;
        Task observer = beforeWaiting;
        observer();
    }

    // Wakes a waiting loop; the caller holds `mutex`.
    void notifyLocked() {
        wake.notify_all();
        if (wakeSource) wakeSource->wakeUp();
    }

    // Waits for work with the lock given up: on the outside source when there is one, else on
    // the condition. `wait` < 0: no limit.
    void waitForWork(std::unique_lock<std::mutex>& lock, Nanos wait) {
        if (!source) {
            if (wait < 0)
                this->wake.wait(lock);
            else
                this->wake.wait_for(lock, std::chrono::nanoseconds(wait));
            return;
        }
        // posted() and addTimer() wake the source under the lock, so nothing posted after
        // the check above is missed once the lock is given up.
        std::shared_ptr<ExternalSource> s = source;
        lock.unlock();
        s->wait(wait < 0 ? -1.0 : toSeconds(wait));
        lock.lock();
    }

    Nanos nowLocked() const { return virtualClock ? virtualNow : steadyNanos() + realOffset; }

    void scheduleLocked(TimerId id, Timer& t) {
        t.order = nextOrder++;
        schedule.emplace(ScheduleKey{t.due, t.order}, id);
    }

    TimerId addTimer(Nanos delay, Nanos interval, Task task, const void* target) {
        std::lock_guard lock(mutex);
        TimerId id = nextId++;
        Timer t;
        t.due = nowLocked() + delay;
        t.interval = interval;
        t.task = std::make_shared<Task>(std::move(task));
        t.target = target;
        scheduleLocked(id, t);
        timers.emplace(id, std::move(t));
        notifyLocked();
        return id;
    }

    // Hands back the timer's task so that the caller destroys it after letting the lock go:
    // what the task captured may post or cancel as it goes.
    std::shared_ptr<Task> eraseTimerLocked(TimerId id) {
        auto it = timers.find(id);
        if (it == timers.end()) return nullptr;
        std::shared_ptr<Task> task = std::move(it->second.task);
        schedule.erase(ScheduleKey{it->second.due, it->second.order});
        timers.erase(it);
        return task;
    }

    bool runOnePosted() {
        Task task;
        {
            std::lock_guard lock(mutex);
            if (posted.empty()) return false;
            task = std::move(posted.front());
            posted.pop_front();
        }
        if (task) task();
        return true;
    }

    void drainPosted() {
        while (runOnePosted()) {
        }
    }

    // Moves virtual time forward to `to`, and a pinned wall clock with it.
    void moveVirtualTimeTo(Nanos to) {
        Nanos step = 0;
        {
            std::lock_guard lock(mutex);
            if (!virtualClock || to <= virtualNow) return;
            step = to - virtualNow;
            virtualNow = to;
        }
        advancePinnedWallClock(step);
    }

    // Fires the earliest timer due at or before `limit`, if any. With a virtual clock, loop
    // time first moves to the timer's due time.
    bool fireOneDue(Nanos limit) {
        TimerId id = 0;
        std::shared_ptr<Task> task;
        bool repeating = false;
        Nanos due = 0;
        {
            std::lock_guard lock(mutex);
            if (schedule.empty()) return false;
            auto first = schedule.begin();
            if (first->first.first > limit) return false;
            id = first->second;
            schedule.erase(first);
            const Timer& t = timers.at(id);
            task = t.task;
            repeating = t.interval > 0;
            due = t.due;
            // A repeating timer stays in `timers` while it fires, so that cancel() from its
            // own callback (or another thread) still reaches it; a one-shot one is gone.
            if (!repeating) timers.erase(id);
        }
        moveVirtualTimeTo(due);
        (*task)();
        if (repeating) {
            std::lock_guard lock(mutex);
            auto it = timers.find(id);
            if (it != timers.end()) {
                Timer& t = it->second;
                // Fires missed while the loop was busy are skipped, not bunched up.
                Nanos behind = std::max<Nanos>(0, nowLocked() - t.due);
                t.due += (behind / t.interval + 1) * t.interval;
                scheduleLocked(id, t);
            }
        }
        return true;
    }

    // Time until the next timer, for a loop that has nothing to do now; -1: none that can
    // fire by itself.
    Nanos nanosToNextTimerLocked() const {
        if (virtualClock || schedule.empty()) return -1;
        return std::max<Nanos>(0, schedule.begin()->first.first - nowLocked());
    }

    // Does one piece of work if there is any: a posted task, else a due timer (real clock).
    bool step() {
        if (runOnePosted()) return true;
        bool realClock;
        Nanos now;
        {
            std::lock_guard lock(mutex);
            realClock = !virtualClock;
            now = nowLocked();
        }
        return realClock && fireOneDue(now);
    }
};

// The loop is made while the program starts, so that the initial thread is the main thread.
namespace {
[[maybe_unused]] const bool mainLoopMadeAtStart = (RunLoop::main(), true);
}

RunLoop& RunLoop::main() {
    static RunLoop* const loop = [] {
        mainThreadId().store(std::this_thread::get_id());
        return new RunLoop();  // never destroyed: other threads may post until the very end
    }();
    return *loop;
}

bool RunLoop::isMainThread() { return mainThreadId().load() == std::this_thread::get_id(); }

RunLoop::RunLoop() : impl_(std::make_unique<Impl>()) {}
RunLoop::~RunLoop() = default;

void RunLoop::post(Task task) {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->posted.push_back(std::move(task));
        if (impl_->wakeSource) impl_->wakeSource->wakeUp();
    }
    // Woken after the lock is let go: a loop woken while the poster still holds it would only
    // block on the lock and need a second wake-up, on the way of every reply from the network.
    // The loop is never destroyed, so the condition outlives the call.
    impl_->wake.notify_all();
}

RunLoop::TimerId RunLoop::postDelayed(double seconds, Task task, const void* target) {
    return impl_->addTimer(toDelay(seconds), 0, std::move(task), target);
}

RunLoop::TimerId RunLoop::scheduleRepeating(double interval, Task task, const void* target) {
    Nanos i = std::max(kMinimumInterval, toDelay(interval));
    return impl_->addTimer(i, i, std::move(task), target);
}

void RunLoop::cancel(TimerId id) {
    std::shared_ptr<Task> dropped;
    std::lock_guard lock(impl_->mutex);
    dropped = impl_->eraseTimerLocked(id);
}

void RunLoop::cancelTarget(const void* target) {
    std::vector<std::shared_ptr<Task>> dropped;
    std::lock_guard lock(impl_->mutex);
    std::vector<TimerId> ids;
    for (const auto& [id, t] : impl_->timers)
        if (t.target == target) ids.push_back(id);
    for (TimerId id : ids) dropped.push_back(impl_->eraseTimerLocked(id));
}

double RunLoop::now() const {
    std::lock_guard lock(impl_->mutex);
    return toSeconds(impl_->nowLocked());
}

void RunLoop::setVirtualClock(bool on) {
    bool unpinWall = false;
    {
        std::lock_guard lock(impl_->mutex);
        if (impl_->virtualClock == on) return;
        if (on) {
            impl_->virtualNow = impl_->nowLocked();
            impl_->virtualClock = true;
        } else {
            impl_->realOffset = impl_->virtualNow - steadyNanos();
            impl_->virtualClock = false;
            unpinWall = impl_->pinnedWallForVirtual;
            impl_->pinnedWallForVirtual = false;
        }
    }
    if (on) {
        // Wall time follows virtual time: a real wall clock is pinned for as long as the loop
        // is virtual.
        bool pinned = pinWallClockIfReal();
        std::lock_guard lock(impl_->mutex);
        impl_->pinnedWallForVirtual = pinned;
    } else if (unpinWall) {
        Clock::reset();
    }
}

bool RunLoop::isVirtualClock() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->virtualClock;
}

void RunLoop::advance(double seconds) {
    Nanos target;
    {
        std::lock_guard lock(impl_->mutex);
        if (!impl_->virtualClock) throw std::logic_error("RunLoop::advance needs the virtual clock");
        target = impl_->virtualNow + toDelay(seconds);
    }
    // Work already posted runs at the current time; work a timer posts runs before the next
    // timer, as it would on a real loop.
    impl_->drainPosted();
    while (impl_->fireOneDue(target)) impl_->drainPosted();
    impl_->moveVirtualTimeTo(target);
}

bool RunLoop::runUntil(const std::function<bool()>& predicate, double timeoutSeconds) {
    using std::chrono::nanoseconds;
    using std::chrono::steady_clock;
    const auto deadline = steady_clock::now() + nanoseconds(toDelay(timeoutSeconds));
    for (;;) {
        if (predicate()) return true;
        if (impl_->stepNoted()) continue;
        if (impl_->source && impl_->source->dispatchReady()) continue;
        if (steady_clock::now() >= deadline) return predicate();
        impl_->noteBeforeWaiting();
        std::unique_lock lock(impl_->mutex);
        if (!impl_->posted.empty()) continue;
        Nanos wait = kPredicatePoll;
        Nanos toTimer = impl_->nanosToNextTimerLocked();
        if (toTimer >= 0) wait = std::min(wait, toTimer);
        const Nanos toDeadline = std::chrono::duration_cast<nanoseconds>(deadline - steady_clock::now()).count();
        impl_->waitForWork(lock, std::max<Nanos>(0, std::min(wait, toDeadline)));
    }
}

void RunLoop::runUntilIdle() {
    while (impl_->step()) {
    }
}

void RunLoop::run() {
    for (;;) {
        {
            std::lock_guard lock(impl_->mutex);
            if (impl_->stopRequested) {
                impl_->stopRequested = false;
                return;
            }
        }
        if (impl_->stepNoted()) continue;
        if (impl_->source && impl_->source->dispatchReady()) continue;
        impl_->noteBeforeWaiting();
        std::unique_lock lock(impl_->mutex);
        if (!impl_->posted.empty() || impl_->stopRequested) continue;
        impl_->waitForWork(lock, impl_->nanosToNextTimerLocked());
    }
}

void RunLoop::stop() {
    std::lock_guard lock(impl_->mutex);
    impl_->stopRequested = true;
    impl_->notifyLocked();
}

void RunLoop::setExternalSource(std::shared_ptr<ExternalSource> source) {
    impl_->source = source;
    std::lock_guard lock(impl_->mutex);
    impl_->wakeSource = std::move(source);
}

void RunLoop::setBeforeWaitingObserver(Task observer) { impl_->beforeWaiting = std::move(observer); }

size_t RunLoop::pendingCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->posted.size() + impl_->timers.size();
}

void RunLoop::resetForTesting() {
    std::deque<Task> dropped;
    std::unordered_map<TimerId, Impl::Timer> droppedTimers;
    {
        std::lock_guard lock(impl_->mutex);
        dropped.swap(impl_->posted);
        droppedTimers.swap(impl_->timers);
        impl_->schedule.clear();
        impl_->stopRequested = false;
        impl_->beforeWaiting = nullptr;
        impl_->ranSinceWait = false;
    }
    // Tasks are destroyed outside the lock: their captures may post or cancel.
    dropped.clear();
    droppedTimers.clear();
    setVirtualClock(false);
    Clock::reset();
}

// ---- the wall clock -------------------------------------------------------------------------

double Clock::now() {
    WallClock& c = wallClock();
    std::lock_guard lock(c.mutex);
    return c.pinned ? toSeconds(*c.pinned) : systemSeconds();
}

void Clock::setNow(double secondsSince1970) {
    WallClock& c = wallClock();
    std::lock_guard lock(c.mutex);
    c.pinned = wallNanos(secondsSince1970);
}

void Clock::advance(double seconds) {
    WallClock& c = wallClock();
    std::lock_guard lock(c.mutex);
    if (!c.pinned) c.pinned = wallNanos(systemSeconds());
    *c.pinned += wallNanos(seconds);
}

void Clock::reset() {
    WallClock& c = wallClock();
    std::lock_guard lock(c.mutex);
    c.pinned.reset();
}

// ---- the worker pool ------------------------------------------------------------------------

namespace {

class WorkerPool {
public:
    // The caller makes only the first thread; each thread makes the next before it takes work,
    // so a launch's first dispatch costs its thread one thread's making, not the whole pool's.
    explicit WorkerPool(unsigned threads) {
        // A forked process has none of the workers, only the pool's state as the fork found
        // it: a lock a worker held, conditions with the workers as their waiters. Its first task
        // would wait on either for good. So a fork waits until no worker holds the lock, and
        // the forked process starts its conditions anew, with no waiter (the old ones are not
        // destroyed: that would wait for the waiters). What it hands the pool waits there.
        forkSafe = this;
        pthread_atfork([] { forkSafe->mutex_.lock(); }, [] { forkSafe->mutex_.unlock(); },
                       [] {
                           new (&forkSafe->wake_) std::condition_variable;
                           new (&forkSafe->idle_) std::condition_variable;
                           forkSafe->mutex_.unlock();
                       });
        startWorker(threads);
    }

    void submit(Task task) {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        wake_.notify_one();
    }

    // True when no task waits or runs before the deadline.
    bool waitIdle(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(mutex_);
        return idle_.wait_until(lock, deadline, [this] { return tasks_.empty() && running_ == 0; });
    }

private:
    void startWorker(unsigned left) {
        std::thread([this, left] {
            try {
                if (left > 1) startWorker(left - 1);
            } catch (const std::system_error&) {
                // No more threads to be had: the pool works on with those it has.
            }
            work();
        }).detach();
    }

    void work() {
        for (;;) {
            Task task;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return !tasks_.empty(); });
                task = std::move(tasks_.front());
                tasks_.pop_front();
                ++running_;
            }
            if (task) task();
            task = nullptr;  // what the task held goes before it counts as done
            std::lock_guard lock(mutex_);
            if (--running_ == 0 && tasks_.empty()) idle_.notify_all();
        }
    }

    static inline WorkerPool* forkSafe = nullptr;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Task> tasks_;
    int running_ = 0;
};

WorkerPool& workerPool() {
    // Made once, thread-safely; never destroyed, since its threads run until the process ends.
    static WorkerPool* const pool = new WorkerPool(std::max(4u, std::thread::hardware_concurrency()));
    return *pool;
}

}  // namespace

// ---- serial queues ----------------------------------------------------------------------------

namespace {
// The serial queue whose work the current thread is running, to catch waits on oneself.
thread_local const void* currentSerialQueue = nullptr;

struct CurrentQueueScope {
    explicit CurrentQueueScope(const void* q) : previous(currentSerialQueue) { currentSerialQueue = q; }
    ~CurrentQueueScope() { currentSerialQueue = previous; }
    CurrentQueueScope(const CurrentQueueScope&) = delete;
    CurrentQueueScope& operator=(const CurrentQueueScope&) = delete;
    const void* previous;
};
}  // namespace

// One thread at a time runs a queue's work: a pool worker, or a thread blocked in sync(). A
// sync() caller whose queue is waiting for a worker runs the queue itself instead of waiting:
// when every worker is busy (perhaps each in a sync() of its own), a run left to the pool
// would never start.
struct SerialQueue::Impl : std::enable_shared_from_this<SerialQueue::Impl> {
    enum class State { Idle, Scheduled, Running };

    std::string label;
    std::mutex mutex;
    std::condition_variable changed;  // state changes and finished sync() work
    std::deque<Task> tasks;
    State state = State::Idle;
    // Names the one pool submission that may start a run; a run taken over by a sync() caller
    // makes the earlier submission stale.
    uint64_t ticket = 0;
    int syncCallers = 0;  // threads inside sync(); the destructor waits for them too

    void scheduleLocked() {
        state = State::Scheduled;
        uint64_t mine = ++ticket;
        workerPool().submit([self = shared_from_this(), mine] { self->runFromPool(mine); });
    }

    // Runs queued work on this thread until `until()` holds (checked under the lock before each
    // task) or none is left; then hands the queue back. Called with the state set to Running.
    template <class Until>
    void runHere(std::unique_lock<std::mutex>& lock, Until until) {
        CurrentQueueScope scope(this);
        struct HandBack {
            Impl& q;
            std::unique_lock<std::mutex>& lock;
            ~HandBack() {
                if (!lock.owns_lock()) lock.lock();
                if (q.tasks.empty()) {
                    q.state = State::Idle;
                } else {
                    q.scheduleLocked();
                }
                q.changed.notify_all();
            }
        } handBack{*this, lock};
        while (!until() && !tasks.empty()) {
            Task task = std::move(tasks.front());
            tasks.pop_front();
            lock.unlock();
            if (task) task();
            task = nullptr;
            lock.lock();
        }
    }

    void runFromPool(uint64_t mine) {
        std::unique_lock lock(mutex);
        if (state != State::Scheduled || ticket != mine) return;
        state = State::Running;
        runHere(lock, [] { return false; });
    }
};

const void* detail::runningSerialQueue() { return currentSerialQueue; }

SerialQueue::SerialQueue(std::string label) : impl_(std::make_shared<Impl>()) { impl_->label = std::move(label); }

SerialQueue::~SerialQueue() {
    // Work running on this very queue may drop the queue's owner; waiting there would never
    // end. The remaining work still runs: the running thread keeps the queue's state alive.
    if (currentSerialQueue == impl_.get()) return;
    std::unique_lock lock(impl_->mutex);
    impl_->changed.wait(lock, [this] {
        return impl_->state == Impl::State::Idle && impl_->tasks.empty() && impl_->syncCallers == 0;
    });
}

void SerialQueue::async(Task task) {
    std::lock_guard lock(impl_->mutex);
    impl_->tasks.push_back(std::move(task));
    if (impl_->state == Impl::State::Idle) impl_->scheduleLocked();
}

void SerialQueue::sync(Task task) {
    // A copy: the queue may be destroyed the moment our work has run, while we still return.
    std::shared_ptr<Impl> impl = impl_;
    if (currentSerialQueue == impl.get())
        throw std::logic_error("SerialQueue::sync called from its own queue: " + impl->label);
    std::exception_ptr failure;
    bool done = false;  // guarded by the queue's mutex
    std::unique_lock lock(impl->mutex);
    ++impl->syncCallers;
    impl->tasks.push_back([&] {
        try {
            if (task) task();
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard doneLock(impl->mutex);
        done = true;
        impl->changed.notify_all();
    });
    for (;;) {
        if (done) break;
        if (impl->state != Impl::State::Running) {
            // Idle, or waiting for a worker: run the queue here up to and including our work.
            impl->state = Impl::State::Running;
            ++impl->ticket;
            impl->runHere(lock, [&] { return done; });
            continue;
        }
        impl->changed.wait(lock);
    }
    --impl->syncCallers;
    impl->changed.notify_all();
    lock.unlock();
    if (failure) std::rethrow_exception(failure);
}

const std::string& SerialQueue::label() const { return impl_->label; }

// ---- hops ---------------------------------------------------------------------------------

void dispatchGlobal(Task task) { workerPool().submit(std::move(task)); }

bool waitForBackgroundWork(double seconds) {
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(std::max(0.0, seconds)));
    return workerPool().waitIdle(deadline);
}

void dispatchMain(Task task) { RunLoop::main().post(std::move(task)); }

void dispatchMainOrNow(Task task) {
    if (RunLoop::isMainThread()) {
        if (task) task();
    } else {
        RunLoop::main().post(std::move(task));
    }
}

}  // namespace orv

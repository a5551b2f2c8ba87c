/*
 * Runs a virtual clock for worker threads and for the test that steers them. A sleep goes from
 * WaitUntil through WaitForDeadline and the model timer to Block; an idle wait goes to
 * WaitForWake. A wait that blocks enters itself in waiters_ under a fresh ticket and sleeps on
 * changed_ until its ticket is released, the wake generation moves or its worker is woken. While
 * RunClockUntil is active, the last worker to start waiting picks, in ReleaseFirstWaiter, who goes
 * on. One non-recursive mutex guards this state, so callbacks run under it must not call the
 * clock's public methods.
 */
#include "test_clock.h"

#include <algorithm>
#include <optional>
#include <thread>
#include <tuple>
#include <utility>

TickTime TestClock::Now()
{
    std::lock_guard lock(mutex_);
    return time_;
}

// The system's one-shot timer as the waits hand it over, on the clock: a relative due time counts
// on it, an absolute one on the wall clock, which may step meanwhile.
class TestClock::ModelTimer final : public OneShotTimer {
public:
    ModelTimer(TestClock& owner, TickTime deadline, std::optional<Worker> worker)
        : owner_(owner), deadline_(deadline), worker_(worker)
    {
    }

    // Whether a wait has begun: the first one counts the sleep.
    bool Waited() const { return waited_; }

    TickTime SteadyNow() override { return owner_.Now(); }
    bool Arm(std::int64_t due) override
    {
        std::lock_guard lock(owner_.mutex_);
        // A negative due time is relative: due = -50 gives at = -5000, so with time_ = 20000 the
        // timer fires at 25000. An absolute one becomes clock time here, once, so a wall clock
        // step added later does not move a timer already armed.
        const TickTime at = TickTime{due * 100};
        fires_ = due < 0 ? owner_.time_ - at : owner_.WhenWallReaches(at, owner_.time_);
        armed_ = true;
        return true;
    }
    void AwaitFired(TickTime bound) override
    {
        TickTime ends{};
        {
            std::lock_guard lock(owner_.mutex_);
            const TickTime now = owner_.time_;
            const auto model = [this, now](TickTime due) {
                return owner_.waitModel_ ? owner_.waitModel_(due, now) : std::max(due, now);
            };
            ends = model(now + bound);
            if (armed_) {
                ends = std::min(ends, model(fires_));
            }
        }
        // One arming serves one wait. The mutex is free again by now because Block takes it
        // itself.
        armed_ = false;
        owner_.Block(ends, deadline_, worker_, !waited_);
        waited_ = true;
    }

private:
    TestClock& owner_;
    TickTime deadline_;
    std::optional<Worker> worker_;
    TickTime fires_{};
    bool armed_ = false;
    bool waited_ = false;
};

void TestClock::WaitUntil(TickTime deadline, std::optional<Worker> worker)
{
    ModelTimer timer(*this, deadline, worker);
    WaitForDeadline(timer, deadline);
    // A wait whose deadline has passed still ends only when the test lets it.
    if (!timer.Waited()) {
        timer.AwaitFired(TickTime::zero());
    }
    std::lock_guard lock(mutex_);
    if (worker) {
        tickStarts_[static_cast<int>(*worker)].push_back(time_);
    }
}

void TestClock::Block(TickTime ends, TickTime deadline, std::optional<Worker> worker, bool startsSleep)
{
    std::unique_lock lock(mutex_);
    if (startsSleep) {
        if (worker) {
            ++(*worker == Worker::Render ? counts_.renderSleeps : counts_.inputSleeps);
        }
        waitDeadlines_.push_back(deadline);
    }
    // Such a wait never enters waiters_, so AwaitSleepers does not count it.
    if (freeRunning_) {
        time_ = std::max(time_, ends);
        lock.unlock();
        std::this_thread::yield();
        return;
    }
    // Read in the same hold of the mutex that enters the waiter, so a WakeSleepers that follows is
    // not missed. Tickets start at 1, so the initial released_ of 0 matches no waiter.
    const std::uint64_t generation = wakeGeneration_;
    const std::uint64_t ticket = ++nextTicket_;
    ++sleepersSinceWake_;
    waiters_.push_back({ticket, ends, deadline, std::nullopt});
    // This waiter may be the last one the clock needs and may even release itself; the wait below
    // then returns at once.
    ReleaseFirstWaiter();
    changed_.notify_all();
    changed_.wait(lock, [this, generation, ticket] { return wakeGeneration_ != generation || released_ == ticket; });
    std::erase_if(waiters_, [ticket](const Waiter& w) { return w.ticket == ticket; });
    // The maximum keeps the clock from going back: sleepers ending at 10 and 30, woken together,
    // leave it at 30 whichever gets the mutex first.
    time_ = std::max(time_, ends);
}

bool TestClock::WaitForWake(Worker worker, TickTime deadline)
{
    std::unique_lock lock(mutex_);
    ++(worker == Worker::Render ? counts_.renderIdleWaits : counts_.inputIdleWaits);
    bool& wake = wakes_[static_cast<int>(worker)];
    const bool bounded = deadline != TickTime::max();
    // Without a deadline there is no time to jump to, so that wait blocks even in free-running
    // mode.
    if (!wake && freeRunning_ && bounded) {
        time_ = std::max(time_, deadline);
        lock.unlock();
        std::this_thread::yield();
        return false;
    }
    if (!wake) {
        const std::uint64_t generation = wakeGeneration_;
        const std::uint64_t ticket = ++nextTicket_;
        ++sleepersSinceWake_;
        waiters_.push_back({ticket, deadline, deadline, worker});
        ReleaseFirstWaiter();
        changed_.notify_all();
        changed_.wait(lock,
                      [&] { return wake || (bounded && (wakeGeneration_ != generation || released_ == ticket)); });
        std::erase_if(waiters_, [ticket](const Waiter& w) { return w.ticket == ticket; });
    }
    // A pending wake wins over a deadline reached meanwhile and leaves the clock where it is.
    // Several wakes before this point count as one.
    if (std::exchange(wake, false)) {
        return true;
    }
    time_ = std::max(time_, deadline);
    return false;
}

void TestClock::Wake(Worker worker)
{
    std::lock_guard lock(mutex_);
    WakeLocked(worker);
}

bool TestClock::WakeLocked(Worker worker)
{
    wakes_[static_cast<int>(worker)] = true;
    changed_.notify_all();
    // The woken worker runs from now on: the clock waits for it to wait again.
    return std::erase_if(waiters_, [worker](const Waiter& w) { return w.idle == worker; }) > 0;
}

TickTime TestClock::WallAt(TickTime t) const
{
    // A step counts from its own instant on: with wallAtZero_ = 1000 and a step of -20 at 50, time
    // 49 reads 1049 and time 50 reads 1030.
    TickTime wall = wallAtZero_ + t;
    for (const WallStep& step : wallSteps_) {
        if (step.at <= t) {
            wall += step.by;
        }
    }
    return wall;
}

TickTime TestClock::WhenWallReaches(TickTime wall, TickTime from) const
{
    // Between two steps the wall clock runs with the platform's; try each stretch from `from` on.
    std::vector<TickTime> starts{from};
    for (const WallStep& step : wallSteps_) {
        if (step.at > from) {
            starts.push_back(step.at);
        }
    }
    std::sort(starts.begin(), starts.end());
    for (std::size_t k = 0; k < starts.size(); ++k) {
        // With wallAtZero_ = 0, a step of +30 at 50 and wall = 70, the first stretch gives 70,
        // past its end at 50. The second starts at wall time 80, so 70 - 30 = 40 is raised to 50:
        // the step itself reaches the time.
        const TickTime reached = std::max(starts[k], wall - (WallAt(starts[k]) - starts[k]));
        if (k + 1 == starts.size() || reached < starts[k + 1]) {
            return reached;
        }
    }
    return from;
}

void TestClock::ReleaseFirstWaiter()
{
    // released_ holds a single ticket. Until the released waiter has left waiters_, choosing
    // another would overwrite it and leave the first one blocked.
    if (clockWorkers_ == 0 || static_cast<int>(waiters_.size()) < clockWorkers_ ||
        std::any_of(waiters_.begin(), waiters_.end(), [this](const Waiter& w) { return w.ticket == released_; })) {
        return;
    }
    const Waiter& first = *std::min_element(waiters_.begin(), waiters_.end(), [](const Waiter& a, const Waiter& b) {
        return std::tie(a.ends, a.deadline, a.ticket) < std::tie(b.ends, b.deadline, b.ticket);
    });
    // Happenings due before the first end come first. If one woke an idle worker, that worker must
    // wait again before anyone is chosen, and `first` may refer to an erased entry.
    if (HappenBy(std::min(first.ends, clockUntil_))) {
        return;
    }
    if (first.ends > clockUntil_) {
        clockReached_ = true;
    } else {
        released_ = first.ticket;
    }
}

bool TestClock::RunClockUntil(int workers, TickTime until)
{
    std::unique_lock lock(mutex_);
    clockWorkers_ = workers;
    clockUntil_ = until;
    clockReached_ = false;
    // The workers may all be waiting already, with none left to start the clock by a new wait.
    ReleaseFirstWaiter();
    changed_.notify_all();
    const bool reached = changed_.wait_for(lock, kWaitBound, [this] { return clockReached_; });
    // Stops the clock after a timeout too. time_ stays at the last end or happening reached and is
    // not moved on to `until`.
    clockWorkers_ = 0;
    return reached;
}

void TestClock::SetWaitModel(WaitModel model)
{
    std::lock_guard lock(mutex_);
    waitModel_ = std::move(model);
}

void TestClock::AdvanceTime(TickTime by)
{
    std::lock_guard lock(mutex_);
    time_ += by;
}

std::vector<TickTime> TestClock::TickStarts(Worker worker)
{
    std::lock_guard lock(mutex_);
    return tickStarts_[static_cast<int>(worker)];
}

void TestClock::HoldFineTimer(bool hold)
{
    std::lock_guard lock(mutex_);
    ++(hold ? counts_.fineTimerHolds : counts_.fineTimerReleases);
}

bool TestClock::IdleWaits()
{
    std::lock_guard lock(mutex_);
    return idleWaits_;
}

void TestClock::SetIdleWaits(bool idleWaits)
{
    std::lock_guard lock(mutex_);
    idleWaits_ = idleWaits;
}

std::uint32_t TestClock::CurrentTime()
{
    std::lock_guard lock(mutex_);
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(WallAt(time_)).count());
}

void TestClock::SetTime(std::uint32_t seconds)
{
    std::lock_guard lock(mutex_);
    // Shifts the base by the difference, so steps already reached cancel out and later ones still
    // apply: at 5 s with a base of 0, setting 100 makes the base 95.
    wallAtZero_ += std::chrono::seconds(seconds) - WallAt(time_);
}

void TestClock::StepWallClock(TickTime at, TickTime by)
{
    std::lock_guard lock(mutex_);
    wallSteps_.push_back({at, by});
}

bool TestClock::AwaitSleepers(int count)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kWaitBound, [this, count] { return sleepersSinceWake_ >= count; });
}

void TestClock::WakeSleepers()
{
    std::lock_guard lock(mutex_);
    // A sleeper compares this with the value it read on entry, so one that starts after the call
    // blocks again without any flag to reset.
    ++wakeGeneration_;
    sleepersSinceWake_ = 0;
    changed_.notify_all();
}

void TestClock::SetFreeRunning(bool freeRunning)
{
    std::lock_guard lock(mutex_);
    freeRunning_ = freeRunning;
    ++wakeGeneration_;
    sleepersSinceWake_ = 0;
    changed_.notify_all();
}

std::vector<TickTime> TestClock::WaitDeadlines()
{
    std::lock_guard lock(mutex_);
    return waitDeadlines_;
}

void TestClock::At(TickTime at, Happening happening)
{
    std::lock_guard lock(mutex_);
    scheduled_.push_back({at, std::move(happening)});
}

bool TestClock::HappenBy(TickTime until)
{
    // Only the front is looked at: an entry for 20 queued behind one for 50 happens after it, with
    // the clock at 50.
    while (!scheduled_.empty() && scheduled_.front().at <= until) {
        const Scheduled next = std::move(scheduled_.front());
        scheduled_.pop_front();
        time_ = std::max(time_, next.at);
        // The happening runs with mutex_ held, so it names the worker to wake instead of calling
        // Wake. After a wake that ended an idle wait, the rest stay queued until the clock is next
        // free to move.
        if (const std::optional<Worker> woken = next.happening(); woken && WakeLocked(*woken)) {
            return true;
        }
    }
    return false;
}

TestClock::Counts TestClock::GetCounts()
{
    std::lock_guard lock(mutex_);
    return counts_;
}

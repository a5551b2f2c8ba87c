#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "platform.h"

// The test platform's virtual clock, and the workers' waits and wakes on it: it moves only when a
// wait ends or the test moves it. A worker's wait blocks until the test wakes the sleepers (or
// returns at once in free-running mode), or, while the clock runs on its own, until it is the first
// to end. Every wait of the test is bounded, so a lost worker fails the test instead of hanging it.
class TestClock {
public:
    static constexpr std::chrono::seconds kWaitBound{20};

    // When a wait of the timer ends, from the time it is due (the timer's due time, or the bound
    // of the wait) and the time it began; by default then, or at once when that has passed.
    using WaitModel = std::function<TickTime(TickTime deadline, TickTime now)>;
    // What happens at a time of the clock; it returns the worker whose idle wait it wakes, if any.
    using Happening = std::function<std::optional<Worker>()>;

    struct Counts {
        int renderSleeps = 0; // waits for a tick's due time
        int inputSleeps = 0;
        int renderIdleWaits = 0; // waits for a wake
        int inputIdleWaits = 0;
        int fineTimerHolds = 0;
        int fineTimerReleases = 0;
    };

    TickTime Now();
    // A wait of the worker (nullopt: of a thread that is none) on the model of Windows' timer
    // (SetWaitModel): ends once the test wakes the sleepers, or the clock running on its own
    // reaches the timer's end, also when the deadline has passed; at once while free-running.
    void WaitUntil(TickTime deadline, std::optional<Worker> worker);
    // Ends at its deadline also when the test wakes the sleepers, or at once while free-running;
    // without a deadline only a wake ends it.
    bool WaitForWake(Worker worker, TickTime deadline);
    void Wake(Worker worker);
    // Counted, so that a test sees when the fine timer is held.
    void HoldFineTimer(bool hold);
    // What IdleWaits answers: false (the default) keeps both workers ticking while idle.
    bool IdleWaits();
    void SetIdleWaits(bool idleWaits);

    // The wall clock, in seconds: set to `seconds` now, and stepped by `by` once the clock reaches
    // `at`, as a user, the time service or a resume from sleep steps it. The waits hand their due
    // times to a timer that, like Windows' waitable timer, follows the wall clock when given an
    // absolute due time.
    std::uint32_t CurrentTime();
    void SetTime(std::uint32_t seconds);
    void StepWallClock(TickTime at, TickTime by);

    void SetWaitModel(WaitModel model);
    // Moves the clock on, as a worker's work that takes that long.
    void AdvanceTime(TickTime by);
    // Something that happens once the clock, running on its own, reaches `at`; in the order given.
    void At(TickTime at, Happening happening);
    // Lets the clock run on its own: whenever all `workers` wait, the one whose wait ends first
    // goes on (the one due first among equals), and the clock moves to that end. Returns once the
    // next wait would end after `until`, with every worker still waiting; false after the bound.
    bool RunClockUntil(int workers, TickTime until);
    // When each wait of the worker's returned, which is when its ticks began.
    std::vector<TickTime> TickStarts(Worker worker);
    // The due time of every wait, in order.
    std::vector<TickTime> WaitDeadlines();

    // Waits until `count` sleeps have begun since the last wake. False after the bound.
    bool AwaitSleepers(int count = 1);
    void WakeSleepers();
    // Sleeps return at once (after a yield) while set; setting it also wakes every sleeper.
    void SetFreeRunning(bool freeRunning);

    Counts GetCounts();

private:
    class ModelTimer;
    struct Waiter {
        std::uint64_t ticket;
        TickTime ends;
        TickTime deadline;
        std::optional<Worker> idle; // an idle wait for this worker's wake
    };
    struct Scheduled {
        TickTime at;
        Happening happening;
    };

    // A wait of the worker's for a wake or the clock to reach `ends` (modelled already), its tick
    // due at `deadline`; the first wait of a tick's sleep (`startsSleep`) counts it in the same
    // hold of the mutex, so that a wake never falls between the two.
    void Block(TickTime ends, TickTime deadline, std::optional<Worker> worker, bool startsSleep);
    // The ones below are called with mutex_.
    // While the clock runs on its own and every worker waits: lets the first one go on, or marks
    // the clock's end reached.
    void ReleaseFirstWaiter();
    // Does what happens by `until`; true when it woke an idle wait.
    bool HappenBy(TickTime until);
    // Sets the worker's wake; true when that ended an idle wait of it.
    bool WakeLocked(Worker worker);
    // The wall clock at a time of the clock, and the first time at or after `from` at which it
    // reads `wall` or later.
    TickTime WallAt(TickTime t) const;
    TickTime WhenWallReaches(TickTime wall, TickTime from) const;

    std::mutex mutex_;
    std::condition_variable changed_;
    TickTime time_{};
    WaitModel waitModel_;
    // The wall clock at 0 on the clock, before any step, and its steps.
    TickTime wallAtZero_{};
    struct WallStep {
        TickTime at;
        TickTime by;
    };
    std::vector<WallStep> wallSteps_;
    bool idleWaits_ = false;
    bool wakes_[2] = {}; // kept for each Worker until its next idle wait
    std::deque<Scheduled> scheduled_;
    std::vector<Waiter> waiters_;
    std::uint64_t nextTicket_ = 0;
    std::uint64_t released_ = 0;
    int clockWorkers_ = 0; // 0: the clock does not run on its own
    TickTime clockUntil_{};
    bool clockReached_ = false;
    std::vector<TickTime> tickStarts_[2]; // by Worker
    bool freeRunning_ = false;
    std::uint64_t wakeGeneration_ = 0;
    int sleepersSinceWake_ = 0;
    std::vector<TickTime> waitDeadlines_;
    Counts counts_;
};

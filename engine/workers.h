#pragma once

#include <chrono>

// The thread procedures; CSparkEngine starts them. Each runs its ticks (worker_ticks.h) on a state
// of its own, which lives as long as it does. At most one worker of each kind is alive: a
// start while one lives makes that one start over in place (reseed, or reset its button state and
// reread the screen size) when it next tests its run state.
void RenderWorker();
void InputWorker();

// Ends a worker's idle wait, or the next one to begin: there is work, or a run state changed.
void WakeRenderWorker();
void WakeInputWorker();

// Input ticks in a row that find the mouse at rest with nothing in the air, after which the input
// worker waits for the mouse instead of ticking; and how long it then waits at most, for a cursor
// moved by something that reports no movement (a program, a pen, a remote session).
inline constexpr int kRestTicksBeforeIdle = 8;
inline constexpr std::chrono::milliseconds kIdlePollInterval{250};

// Start a worker, or make the living one start over; each caller first writes STATE_RUNNING into
// the worker's run state. False only when no thread could be started.
bool StartRenderWorker();
bool StartInputWorker();
// The display's size changed: read it again now, for every frame from then on, whether the input
// worker runs or not.
void DisplayChanged();

bool IsRenderWorkerAlive();
bool IsInputWorkerAlive();

// Waits at most the given time for both workers to end; false when one is still alive.
bool WaitForWorkers(std::chrono::milliseconds timeout);

// Asks both workers to stop and waits for them. False when one is still alive: the input worker
// may be waiting in its message box, holding the engine lock, and must then be left to the end of
// the process with the engine's state intact.
bool StopWorkers(std::chrono::milliseconds timeout);

/*
 * Turns the interface's commands into run states and worker starts or wakes. Where both happen,
 * the state is written first, because a worker tests it before each tick and ends unless it reads
 * running.
 */
#include "spark_engine.h"

#include <mutex>

#include "workers.h"

CSparkEngine::CSparkEngine() { LoadDefaults(); }

SparkSettings CSparkEngine::GetDefaults() const { return DefaultSettings(); }

void CSparkEngine::SetSettings(SparkSettings s)
{
    std::lock_guard lock(g_engineLock);
    g_settings = s;
}

// Without the :: the method would call itself.
bool CSparkEngine::StartRenderWorker() { return ::StartRenderWorker(); }
bool CSparkEngine::StartInputWorker() { return ::StartInputWorker(); }

void CSparkEngine::StartAnimation()
{
    // Both states precede either start: the input worker ends unless both are running.
    g_renderState = STATE_RUNNING;
    g_inputState = STATE_RUNNING;
    StartRenderWorker();
    StartInputWorker();
}

void CSparkEngine::ToggleAnimation()
{
    if (AnimationRunning()) {
        g_inputState = STATE_STOPPED;
        g_renderState = STATE_STOPPED;
        WakeRenderWorker();
        WakeInputWorker();
    } else {
        StartAnimation();
    }
}

bool CSparkEngine::AnimationRunning() const { return g_renderState == STATE_RUNNING; }

void CSparkEngine::PauseNewSparks() { g_inputState = STATE_STOPPED; }

void CSparkEngine::ResumeNewSparks()
{
    g_inputState = STATE_RUNNING;
    StartInputWorker();
}

void CSparkEngine::SetMotion(bool on)
{
    if (on) {
        g_renderState = STATE_RUNNING;
        StartRenderWorker();
    } else {
        // The input worker tests this state too, so it also ends.
        g_renderState = STATE_STOPPED;
        WakeRenderWorker();
    }
}

void CSparkEngine::DisplayChanged() { ::DisplayChanged(); }

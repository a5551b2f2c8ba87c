#pragma once

#include "settings.h"

// The facade through which the user interface reaches the engine: the settings, and the run
// states of the workers, which nothing else of the interface writes.
class CSparkEngine {
public:
    CSparkEngine();

    SparkSettings GetDefaults() const;
    void SetSettings(SparkSettings s);

    // Each caller first writes STATE_RUNNING into the worker's run state. Returns false only when
    // no thread could be started.
    bool StartRenderWorker();
    bool StartInputWorker();

    // Both workers running, as at the program's start.
    void StartAnimation();
    // The tray's animation command: stops both workers while the animation runs, and otherwise
    // starts both.
    void ToggleAnimation();
    bool AnimationRunning() const;
    // No new sparks, while the settings window shows; those in flight go on. Resume makes them
    // again.
    void PauseNewSparks();
    void ResumeNewSparks();
    // The sparks' motion on or off: off ends the render worker, which takes the sparks off.
    void SetMotion(bool on);

    // The display's size changed: the screen's size is read again now, and frames from then on
    // keep to it, also while the input worker is stopped.
    void DisplayChanged();
};

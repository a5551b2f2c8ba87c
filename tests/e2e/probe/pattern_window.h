#pragma once

#include <windows.h>

// Where a pattern window lies among the others.
enum class Layer { kTopmost, kNormal, kBottom };

struct PatternWindow {
    RECT rect;
    Layer layer;
    // Whether the window takes the foreground when it shows or is clicked. The background must
    // not: a foreground window of another process that covers the screen is a fullscreen program.
    bool activates;
    bool startsHidden;
    int phase;
    int paints = 0;
};

// A window painted with a pattern in which no pixel has the spark colour and in which every pixel
// changes from one phase to the next, so that a pixel written back from an older picture shows.
// Phase 0 is the background of the trail tests. It takes the commands of probe_window.h and
// reports every paint.
int RunPattern(PatternWindow window);

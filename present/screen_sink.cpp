/*
 * Draws and hides sparks through a surface taken on first use; with no spark showing and nothing
 * owed, hiding does not take it.
 */
#include "screen_sink.h"

#include <algorithm>

#include "renderer.h"
#include "spark.h"

PixelSurface& ScreenSink::Screen()
{
    if (!screen_) {
        screen_ = take_();
    }
    return *screen_;
}

void ScreenSink::Show(FrameScratch& frame) { DrawSparks(Screen(), frame); }

void ScreenSink::TakeOff(FrameScratch& frame)
{
    if (Owes() || std::any_of(g_sparks.begin(), g_sparks.end(), [](const Spark& s) { return !s.hidden; })) {
        HideSparks(Screen(), frame);
    }
}

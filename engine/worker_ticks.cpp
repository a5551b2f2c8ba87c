// One tick of each worker's work, as its loop runs it; the loops and the workers' lives are in
// workers.cpp.
#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "emitter.h"
#include "motion.h"
#include "platform.h"
#include "renderer.h"
#include "settings.h"
#include "spark.h"
#include "workers.h"

namespace {

// A frame's order, whichever way the sparks are shown: move every spark, show them, drop the
// expired.
template <typename Show>
void Frame(Show show)
{
    StepSparks();
    show();
    RemoveExpiredSparks();
}

} // namespace

void RenderFrame(PixelSurface& screen, FrameScratch& frame)
{
    Frame([&screen, &frame] { DrawSparks(screen, frame); });
}

void TakeSparksOff(WorkerDisplay& screen)
{
    if (SparkLayer* layer = screen.Layer()) {
        layer->Hide();
        return;
    }
    if (screen.Owes() || std::any_of(g_sparks.begin(), g_sparks.end(), [](const Spark& s) { return !s.hidden; })) {
        HideSparks(screen.Get(), screen.frame);
    }
}

// With nothing in the air there is nothing to step, draw or remove: an idle tick leaves the
// screen alone. While a fullscreen program is in front the animation pauses: its sparks are taken
// off the screen and the list waits, unchanged, until the program has gone. In the tick it comes
// to the front it is still painting itself over the sparks, and the pixels put back in that
// moment could land on its picture; so the sparks come off one tick later, over what it painted.
// A layer puts nothing back and is hidden at once.
void RenderTick(WorkerDisplay& screen)
{
    if (g_sparks.empty()) {
        // Restores the screen refused are made as soon as it takes them.
        if (screen.Owes()) {
            HideSparks(screen.Get(), screen.frame);
        }
        return;
    }
    SparkLayer* layer = screen.Layer();
    if (screen.OfPlatform().FullscreenProgramInFront()) {
        if (++screen.fullscreenTicks > 1 || layer != nullptr) {
            TakeSparksOff(screen);
        }
        return;
    }
    screen.fullscreenTicks = 0;
    if (layer == nullptr) {
        RenderFrame(screen.Get(), screen.frame);
        return;
    }
    Frame([&screen, layer] {
        ComposeSparks(screen.Picture(), *layer, screen.frame);
        layer->Show(screen.Picture());
    });
}

namespace {

// No burst is thrown over a fullscreen program.
void SpawnAtCursor(WorkerDisplay& screen, std::string_view kind)
{
    if (screen.OfPlatform().FullscreenProgramInFront()) {
        return;
    }
    if (!screen.cursorColorRead && screen.Layer() == nullptr) {
        g_cursor.color = screen.Get().GetPixel(g_cursor.x, g_cursor.y);
        screen.cursorColorRead = true;
    }
    const std::size_t before = g_sparks.size();
    SpawnSparks(kind);
    if (g_sparks.size() != before) {
        WakeRenderWorker();
    }
}

} // namespace

bool InputTick(WorkerDisplay& screen, bool& buttonHeld)
{
    Platform& platform = screen.OfPlatform();
    const SparkSettings& s = g_settings;
    bool atRest = true;
    if (s.moveEnabled) {
        g_prevCursor = g_cursor;
        std::int32_t x = g_cursor.x;
        std::int32_t y = g_cursor.y;
        if (platform.GetCursorPos(x, y)) {
            atRest = x == g_prevCursor.x && y == g_prevCursor.y;
            g_cursor.x = x;
            g_cursor.y = y;
            if (x == 666 && y == 666) {
                // The box holds the lock for as long as it is open, and the program may end
                // while it is: nothing of the animation stays on the screen meanwhile.
                TakeSparksOff(screen);
                platform.ShowErrorBox(kErrorBoxCaption, kErrorBoxText);
                g_renderState = STATE_STOPPED;
                g_inputState = STATE_STOPPED;
                WakeRenderWorker();
            }
            screen.cursorColorRead = false;
            const std::int64_t dx = std::llabs(std::int64_t{g_prevCursor.x} - g_cursor.x);
            const std::int64_t dy = std::llabs(std::int64_t{g_prevCursor.y} - g_cursor.y);
            if (dx >= s.cursorSensitivity || dy >= s.cursorSensitivity) {
                SpawnAtCursor(screen, "MouseMove");
            }
        }
    }
    if (s.clickEnabled) {
        const std::uint16_t state = platform.GetLeftButtonState();
        atRest = atRest && state == 0;
        if (state == 0x8000 && !buttonHeld) {
            buttonHeld = true;
            SpawnAtCursor(screen, "MouseClick");
        } else if (state == 0x0001 && !buttonHeld) {
            // A tap: pressed and released again since the last query, within one tick. The button
            // is up, so nothing is held.
            SpawnAtCursor(screen, "MouseClick");
        } else if (platform.GetLeftButtonState() == 0) {
            buttonHeld = false;
        }
    }
    return atRest;
}

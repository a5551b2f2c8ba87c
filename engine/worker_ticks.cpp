#include "worker_ticks.h"

#include <cstdlib>
#include <optional>
#include <string_view>

#include "emitter.h"
#include "frame.h"
#include "frame_sink.h"
#include "motion.h"
#include "platform.h"
#include "renderer.h"
#include "settings.h"
#include "spark.h"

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

void TakeSparksOff(WorkerState& worker) { TakeFrameOff(worker.Sink(), worker.frame); }

// With nothing in the air there is nothing to step, draw or remove: an idle tick leaves the
// screen alone. While a fullscreen program is in front the animation pauses: its sparks are taken
// off and the list waits, unchanged, until the program has gone. In the tick it comes to the
// front it is still painting itself over the sparks, and the pixels put back in that moment could
// land on its picture; so the sparks come off the screen one tick later, over what it painted. A
// sink that puts nothing back takes them off at once.
void RenderTick(RenderWorkerState& worker)
{
    FrameSink& sink = worker.Sink();
    if (g_sparks.empty()) {
        // Restores the screen refused are made as soon as it takes them.
        if (sink.Owes()) {
            TakeSparksOff(worker);
        }
        return;
    }
    if (worker.OfPlatform().FullscreenProgramInFront()) {
        if (++worker.fullscreenTicks > 1 || sink.TakesOffAtOnce()) {
            TakeSparksOff(worker);
        }
        return;
    }
    worker.fullscreenTicks = 0;
    Frame([&sink, &worker] { ShowFrame(sink, worker.frame); });
}

namespace {

// No burst is thrown over a fullscreen program.
void SpawnAtCursor(InputWorkerState& worker, std::string_view kind, InputTickReport& report)
{
    if (worker.OfPlatform().FullscreenProgramInFront()) {
        return;
    }
    if (!worker.cursorColorRead) {
        if (const std::optional<ColorRef> color = worker.Sink().ColorAt(g_cursor.x, g_cursor.y, ScreenBounds())) {
            g_cursor.color = *color;
            worker.cursorColorRead = true;
        }
    }
    const std::size_t before = g_sparks.size();
    SpawnSparks(kind);
    if (g_sparks.size() != before) {
        report.sparksAdded = true;
    }
}

} // namespace

InputTickReport InputTick(InputWorkerState& worker)
{
    Platform& platform = worker.OfPlatform();
    const SparkSettings& s = g_settings;
    InputTickReport report;
    if (s.moveEnabled) {
        g_prevCursor = g_cursor;
        std::int32_t x = g_cursor.x;
        std::int32_t y = g_cursor.y;
        if (platform.GetCursorPos(x, y)) {
            report.atRest = x == g_prevCursor.x && y == g_prevCursor.y;
            g_cursor.x = x;
            g_cursor.y = y;
            if (x == 666 && y == 666) {
                // The box holds the lock for as long as it is open, and the program may end
                // while it is: nothing of the animation stays on the screen meanwhile.
                TakeSparksOff(worker);
                platform.ShowErrorBox(kErrorBoxCaption, kErrorBoxText);
                g_renderState = STATE_STOPPED;
                g_inputState = STATE_STOPPED;
                report.stopped = true;
            }
            worker.cursorColorRead = false;
            const std::int64_t dx = std::llabs(std::int64_t{g_prevCursor.x} - g_cursor.x);
            const std::int64_t dy = std::llabs(std::int64_t{g_prevCursor.y} - g_cursor.y);
            if (dx >= s.cursorSensitivity || dy >= s.cursorSensitivity) {
                SpawnAtCursor(worker, "MouseMove", report);
            }
        }
    }
    // Taken in every tick, so that no press made while clicks are off throws later.
    const std::optional<int> reported = platform.TakePrimaryPresses();
    if (s.clickEnabled && reported) {
        // Every press the system reported throws, once. The key state only says whether the button
        // is held: its bit of a press may have gone to another program that asked first, and a
        // press it shows may be reported before or after the tick that reads it.
        const bool held = (platform.GetPrimaryButtonState() & 0x8000) != 0;
        report.atRest = report.atRest && *reported == 0 && !held;
        for (int press = 0; press < *reported; ++press) {
            SpawnAtCursor(worker, "MouseClick", report);
        }
    } else if (s.clickEnabled) {
        const std::uint16_t state = platform.GetPrimaryButtonState();
        report.atRest = report.atRest && state == 0;
        if (state == 0x8000 && !worker.buttonHeld) {
            worker.buttonHeld = true;
            SpawnAtCursor(worker, "MouseClick", report);
        } else if (state == 0x0001 && !worker.buttonHeld) {
            // A tap: pressed and released again since the last query, within one tick. The button
            // is up, so nothing is held.
            SpawnAtCursor(worker, "MouseClick", report);
        } else if (platform.GetPrimaryButtonState() == 0) {
            worker.buttonHeld = false;
        }
    }
    return report;
}

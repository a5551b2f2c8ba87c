#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "bench_stats.h"
#include "counting_gdi_objects.h"
#include "forwarding_platform.h"
#include "frame_sinks.h"
#include "layer_windows.h"
#include "pixel_surface.h"
#include "platform.h"
#include "tick_bench.h"
#include "win32_platform.h"
#include "worker_ticks.h"

// The platforms the scenarios run the program on: the real one, with the render worker's frames
// recorded, and with the cursor and the button played from a clock. Each is also the sinks its
// workers draw through.

inline constexpr double kTickMs = 16;
inline constexpr auto kSustained = std::chrono::seconds(10);
inline constexpr auto kClickPeriod = std::chrono::milliseconds(500);
inline constexpr std::uint32_t kBurstSeed = 12345;
inline constexpr int kBurstLives = 7;

// The GDI objects that the scenarios' screens make and free, counted as they pass.
extern CountingGdiObjects g_screenObjects;

// What one frame did with the screen.
struct FrameRecord {
    double frameMs = 0; // from the frame's Prepare to the end of its Flush
    double readMs = 0;
    double writeMs = 0;
    double readToWriteMs = 0; // the longest time from an area's copy to its write-back
    // Each piece's, from the call of the look at its points to the end of the look after its
    // write, when the write is on the screen: a paint in this time is found and kept.
    std::vector<double> lookToWriteMs;
    // Each piece's, from the return of its write to the call of the look after it: a paint that
    // reaches the screen in this moment is lost.
    std::vector<double> writeToLookMs;
    int reads = 0; // copies in
    int writes = 0;
    double lookMs = 0; // of writeMs, in the looks before and after each piece's write
    int looks = 0;
    int pieces = 0;                // of the write-backs, each looked at before and after its write
    std::vector<PixelRect> looked; // each piece, in the order of their looks before the write
    int flips = 0;                 // each piece's write and take-backs
    int takenBack = 0;             // points whose write was taken back: another window painted them
    int missteps = 0;              // calls of the write-backs that were not the step they told
    std::int64_t copied = 0;
    std::vector<PixelRect> boxes; // what the frame named
    std::vector<PixelRect> areas; // the areas copied in
    // Every point the frame read or wrote, as y * 65536 + x, repeats and all: the glows' diamonds.
    std::vector<std::int64_t> points;
};

// One way of reaching the screen, as the program can be built with it.
struct Surface {
    const char* name;
    ScreenAccess access;
};
inline constexpr Surface kSurfaces[] = {{"per-pixel", ScreenAccess::PerPixel}, {"batched", ScreenAccess::Batched}};

// The real platform's screen and layer, counting the screens taken and handing each picture shown
// on the layer to `shown` as well.
class CountingDisplay final : public DisplayPrimitives, public LayerWindows {
public:
    CountingDisplay(Win32Platform& real, std::function<void(const LayerImage&)> shown)
        : real_(real), shown_(std::move(shown))
    {
    }

    std::unique_ptr<AreaScreen> TakeScreenAreas() override
    {
        ++takes_;
        return real_.TakeScreenAreas();
    }
    std::unique_ptr<PixelSurface> TakeScreenPixels() override
    {
        ++takes_;
        return real_.TakeScreenPixels();
    }
    bool DesktopComposited() override { return real_.DesktopComposited(); }
    LayerWindows* Layer() override { return real_.Layer() != nullptr ? this : nullptr; }
    void Show(const LayerImage& image) override
    {
        shown_(image);
        real_.Layer()->Show(image);
    }
    void Hide() override { real_.Layer()->Hide(); }

    int Takes() const { return takes_; }

private:
    Win32Platform& real_;
    std::function<void(const LayerImage&)> shown_;
    std::atomic<int> takes_{0};
};

// The real platform whose render worker draws through a surface of its own, per-pixel or batched,
// that records every frame while recording is on; on the real platform's layer, if it has one,
// its workers draw as the program's do.
class MeteredPlatform : public ForwardingPlatform, public FrameSinks {
public:
    MeteredPlatform(Win32Platform& inner, ScreenAccess access)
        : ForwardingPlatform(inner), real_(inner), access_(access)
    {
    }

    std::unique_ptr<FrameSink> Make() override;

    void SetRecording(bool recording) { recording_ = recording; }
    std::vector<FrameRecord> TakeFrames();

protected:
    bool Recording() const { return recording_; }
    virtual bool IsInputThread() const { return false; }

private:
    Win32Platform& real_;
    const ScreenAccess access_;
    std::atomic<bool> recording_ = true;
    std::mutex framesMutex_;
    std::vector<FrameRecord> frames_;
};

// The real platform, with the cursor and the button played from a clock: the cursor sweeps the
// screen back and forth and the button clicks every half second. The real queries are still made,
// for their cost; only their answers are replaced. The screen is the real one.
class ScriptedPlatform final : public MeteredPlatform {
public:
    ScriptedPlatform(Win32Platform& inner, ScreenAccess access, std::int32_t width, std::int32_t height);

    // The input worker's thread is told apart from the render worker's by what each says.
    void WorkerStarts(Worker worker) override;
    bool GetCursorPos(std::int32_t& x, std::int32_t& y) override;
    std::uint16_t GetPrimaryButtonState() override;
    // The played clicks come without a report of the system.
    std::optional<int> TakePrimaryPresses() override { return std::nullopt; }
    // A frame's work begins with its look for a fullscreen program, under the engine lock.
    bool FullscreenProgramInFront() override;
    // A render tick is timed from the end of one wait to the start of the next; with no idle wait,
    // every tick of the render worker ends in a wait.
    void WaitUntil(TickTime deadline) override;
    bool IdleWaits() override { return false; }

    // The input worker's waits for the engine lock, and the render worker's ticks, in ms.
    std::vector<double> LockWaits();
    std::vector<double> RenderTicks();
    const TickLog& Ticks() const { return ticks_; }

protected:
    bool IsInputThread() const override;

private:
    const std::int32_t width_;
    const std::int32_t height_;
    const bench::Clock::time_point start_;
    std::int64_t lastPress_ = -1;
    std::mutex timesMutex_;
    std::vector<double> lockWaits_;
    std::vector<double> renderTicks_;
    TickLog ticks_;
};

// Replaces the spark list with the default click burst of kBurstSeed at the centre of the screen,
// with the colour under it read as the input worker reads it. The caller holds g_engineLock.
void StartBurst(WorkerState& screen);

// The real workers on the scripted platform for the sustained time, from an empty list, then
// recording stops and the sparks in the air are drawn out. False, said under `name`, when they
// could not start or stop.
bool RunWorkersScripted(ScriptedPlatform& scripted, const char* name);

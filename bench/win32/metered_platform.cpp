#include "metered_platform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <thread>
#include <utility>

#include "batched_surface.h"
#include "emitter.h"
#include "renderer.h"
#include "settings.h"
#include "spark_engine.h"
#include "spark.h"
#include "win32_platform.h"
#include "workers.h"

CountingGdiObjects g_screenObjects;

using namespace bench;
using namespace std::chrono_literals;

namespace {

// Passes every call on to the screen it wraps and times it into the frame being recorded. A read
// is a copy in, or, in a write-back, a look: a piece is looked at, flipped, and looked at again
// at the rectangle flipped last, which a take-back flips again.
class MeteredAreas final : public AreaScreen {
public:
    MeteredAreas(std::unique_ptr<AreaScreen> inner, FrameRecord& frame) : inner_(std::move(inner)), frame_(frame) {}

    PixelRect Bounds() override { return inner_->Bounds(); }
    ScreenFormat Format() override { return inner_->Format(); }
    bool Read(const PixelRect& rect, ColorRef* pixels) override
    {
        const auto start = Clock::now();
        if (!writingBack_) {
            const bool read = inner_->Read(rect, pixels);
            const auto end = Clock::now();
            frame_.readMs += Ms(end - start);
            ++frame_.reads;
            frame_.copied += rect.Size();
            frame_.areas.push_back(rect);
            copiedAt_.push_back(end);
            return read;
        }
        const bool after = flipped_ && rect == lastFlip_;
        if (!after) {
            if (!began_) {
                began_ = true;
                for (std::size_t i = 0; i < frame_.areas.size(); ++i) {
                    if (Intersection(frame_.areas[i], rect) == rect) {
                        frame_.readToWriteMs = std::max(frame_.readToWriteMs, Ms(start - copiedAt_[i]));
                    }
                }
            }
            lookedAt_ = start;
            ++frame_.pieces;
        }
        if (wrote_) {
            frame_.writeToLookMs.push_back(Ms(start - wroteAt_));
        }
        const bool looked = inner_->Read(rect, pixels);
        const auto end = Clock::now();
        frame_.writeMs += Ms(end - start);
        frame_.lookMs += Ms(end - start);
        ++frame_.looks;
        if (wrote_) {
            frame_.lookToWriteMs.push_back(Ms(end - lookedAt_));
            wrote_ = false;
        }
        return looked;
    }
    bool Flip(const PixelRect& rect, const ColorRef* change) override
    {
        const bool takeBack = flipped_ && rect == lastFlip_;
        const auto start = Clock::now();
        const bool done = inner_->Flip(rect, change);
        const auto end = Clock::now();
        frame_.writeMs += Ms(end - start);
        ++frame_.flips;
        if (takeBack && done) {
            frame_.takenBack += static_cast<int>(
                std::count_if(change, change + rect.Size(), [](ColorRef c) { return c != 0; }));
        }
        flipped_ = true;
        lastFlip_ = rect;
        wrote_ = !takeBack && done;
        wroteAt_ = end;
        return done;
    }
    void EndWrite() override
    {
        const auto start = Clock::now();
        inner_->EndWrite();
        frame_.writeMs += Ms(Clock::now() - start);
        flipped_ = false;
        wrote_ = false;
        began_ = false;
        ++frame_.writes;
    }
    void NewFrame() { copiedAt_.clear(); }
    void WritingBack(bool writing) { writingBack_ = writing; }

private:
    std::unique_ptr<AreaScreen> inner_;
    FrameRecord& frame_;
    std::vector<Clock::time_point> copiedAt_;
    bool writingBack_ = false;
    bool began_ = false; // the write-back of an area
    bool flipped_ = false;
    PixelRect lastFlip_;
    Clock::time_point lookedAt_;
    Clock::time_point wroteAt_;
    bool wrote_ = false;
};

// A render worker's screen that records every frame drawn through it. A batched one also records
// its calls to the screen and the points the frame reads and writes.
class MeteredSurface final : public PixelSurface {
public:
    MeteredSurface(bool batched, std::function<void(FrameRecord&&)> record) : record_(std::move(record))
    {
        if (batched) {
            auto areas = std::make_unique<MeteredAreas>(TakeScreenAreas(g_screenObjects), frame_);
            areas_ = areas.get();
            inner_ = std::make_unique<BatchedSurface>(std::move(areas), ScreenCopyCost(DesktopIsComposited()));
        } else {
            inner_ = Win32Platform(ScreenAccess::PerPixel, SparkDisplay::Screen, g_screenObjects).TakeScreen();
        }
    }

    ColorRef GetPixel(int x, int y) override
    {
        Touch(x, y);
        return inner_->GetPixel(x, y);
    }
    void SetPixel(int x, int y, ColorRef color) override
    {
        Touch(x, y);
        inner_->SetPixel(x, y, color);
    }
    void Prepare(std::span<const PixelRect> areas) override
    {
        frame_ = {};
        if (areas_ != nullptr) {
            areas_->NewFrame();
        }
        frame_.boxes.assign(areas.begin(), areas.end());
        // Room for the points of most frames, so that recording them does not grow the frame.
        if (areas_ != nullptr) {
            frame_.points.reserve(4096);
        }
        start_ = Clock::now();
        inner_->Prepare(areas);
    }
    bool Owes() const override { return inner_->Owes(); }
    std::span<const RepaintedPoint> Flush() override
    {
        if (areas_ != nullptr) {
            areas_->WritingBack(true);
        }
        const std::span<const RepaintedPoint> repainted = inner_->Flush();
        if (areas_ != nullptr) {
            areas_->WritingBack(false);
        }
        frame_.frameMs = Ms(Clock::now() - start_);
        record_(std::move(frame_));
        frame_ = {};
        return repainted;
    }

private:
    void Touch(int x, int y)
    {
        if (areas_ != nullptr) {
            frame_.points.push_back(std::int64_t{y} * 65536 + x);
        }
    }

    std::function<void(FrameRecord&&)> record_;
    FrameRecord frame_;
    MeteredAreas* areas_ = nullptr;
    std::unique_ptr<PixelSurface> inner_;
    Clock::time_point start_;
};

// Whether the calling thread is the input worker's: only it asks for the cursor.
thread_local bool t_inputThread = false;
// When the calling thread's last wait for its tick returned.
thread_local std::optional<Clock::time_point> t_sleepEnded;

constexpr auto kPressLength = 100ms;

double TriangleWave(double seconds, double period)
{
    const double phase = std::fmod(seconds, period) / period;
    return phase < 0.5 ? phase * 2 : 2 - phase * 2;
}

// Waits for the spark list to empty, at most the given time.
bool WaitForNoSparks(Clock::duration timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        {
            std::lock_guard lock(g_engineLock);
            if (g_sparks.empty()) {
                return true;
            }
        }
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

} // namespace

std::unique_ptr<PixelSurface> MeteredPlatform::TakeScreen()
{
    if (IsInputThread()) {
        return inner_.TakeScreen();
    }
    return std::make_unique<MeteredSurface>(batched_, [this](FrameRecord&& frame) {
        if (recording_) {
            std::lock_guard lock(framesMutex_);
            frames_.push_back(std::move(frame));
        }
    });
}

std::vector<FrameRecord> MeteredPlatform::TakeFrames()
{
    std::lock_guard lock(framesMutex_);
    return std::exchange(frames_, {});
}

ScriptedPlatform::ScriptedPlatform(Platform& inner, bool batched, std::int32_t width, std::int32_t height)
    : MeteredPlatform(inner, batched), width_(width), height_(height), start_(Clock::now())
{
}

bool ScriptedPlatform::GetCursorPos(std::int32_t& x, std::int32_t& y)
{
    t_inputThread = true;
    const auto now = Clock::now();
    if (t_sleepEnded && Recording()) {
        std::lock_guard lock(timesMutex_);
        lockWaits_.push_back(Ms(now - *t_sleepEnded));
    }
    std::int32_t realX = 0;
    std::int32_t realY = 0;
    inner_.GetCursorPos(realX, realY);
    if (Recording()) {
        ticks_.Reading(Clock::now());
    }
    const double seconds = std::chrono::duration<double>(now - start_).count();
    constexpr int kMargin = 20;
    x = kMargin + static_cast<std::int32_t>(TriangleWave(seconds, 4.0) * (width_ - 2 * kMargin));
    y = kMargin + static_cast<std::int32_t>(TriangleWave(seconds, 2.6) * (height_ - 2 * kMargin));
    // That point opens the program's error box, which would stop the workers.
    if (x == 666 && y == 666) {
        ++x;
    }
    return true;
}

std::uint16_t ScriptedPlatform::GetLeftButtonState()
{
    inner_.GetLeftButtonState();
    const auto elapsed = Clock::now() - start_;
    const auto press = elapsed / kClickPeriod;
    if (elapsed - press * kClickPeriod >= kPressLength) {
        return 0;
    }
    // As Windows reports it: bit 0 on the first query after the press, then the down bit only.
    if (press != lastPress_) {
        lastPress_ = press;
        return 0x8001;
    }
    return 0x8000;
}

bool ScriptedPlatform::FullscreenProgramInFront()
{
    if (!t_inputThread && Recording()) {
        ticks_.FrameBegan(Clock::now());
    }
    return inner_.FullscreenProgramInFront();
}

void ScriptedPlatform::WaitUntil(TickTime deadline)
{
    if (!t_inputThread && Recording()) {
        const auto now = Clock::now();
        ticks_.FrameEnded(now);
        if (t_sleepEnded) {
            std::lock_guard lock(timesMutex_);
            renderTicks_.push_back(Ms(now - *t_sleepEnded));
        }
    }
    inner_.WaitUntil(deadline);
    t_sleepEnded = Clock::now();
}

std::vector<double> ScriptedPlatform::LockWaits()
{
    std::lock_guard lock(timesMutex_);
    return lockWaits_;
}

std::vector<double> ScriptedPlatform::RenderTicks()
{
    std::lock_guard lock(timesMutex_);
    return renderTicks_;
}

bool ScriptedPlatform::IsInputThread() const
{
    return t_inputThread;
}

void StartBurst(WorkerDisplay& screen)
{
    g_sparks.clear();
    SeedRandom(kBurstSeed);
    const std::int32_t x = g_screenSize.load().width / 2;
    const std::int32_t y = g_screenSize.load().height / 2;
    g_cursor = {x, y, screen.Layer() != nullptr ? 0 : screen.Get().GetPixel(x, y)};
    g_prevCursor = g_cursor;
    SpawnSparks("MouseClick");
}

bool RunWorkersScripted(ScriptedPlatform& scripted, const char* name)
{
    {
        std::lock_guard lock(g_engineLock);
        g_sparks.clear();
    }
    SetPlatform(scripted);
    CSparkEngine engine;
    g_renderState = STATE_RUNNING;
    g_inputState = STATE_RUNNING;
    if (!engine.StartRenderWorker() || !engine.StartInputWorker()) {
        std::printf("  %s: the workers could not start\n", name);
        StopWorkers(2s);
        return false;
    }
    std::this_thread::sleep_for(kSustained);
    scripted.SetRecording(false);
    g_inputState = STATE_STOPPED;
    const bool drained = WaitForNoSparks(5s);
    if (!StopWorkers(2s)) {
        std::printf("  %s: the workers did not stop\n", name);
        return false;
    }
    if (!drained) {
        std::printf("  %s: sparks were still in the air when the workers were stopped\n", name);
    }
    return true;
}

// The program's frames on the real screen, for each way of reaching it, one after the other in
// one run (tools/screen_bench.py runs this over a patterned screen and adds the idle figures).
//
//   emberwisp_screen_bench.exe [costs] [burst] [sustained] [layer]
//                                        (costs, burst and sustained when none is named)
//
// costs: what one copy call and one pixel cost on this screen, from square copies in and out of
// sizes 1 to 512, and the number of pixels one call is worth.
// burst: a default click burst at the centre of the screen over its whole life, frame by frame
// with the program's own RenderTick, several lives per surface; beside them the floor, one copy
// in and one copy out of the same areas, timed in the same run.
// sustained: the real workers for ten seconds while the cursor sweeps the screen and the button
// clicks every half second; frame times and the input worker's waits for the engine lock.
//
// layer: on a composited screen, the layer over it against the drawing on the screen, for the
// burst and the sustained scenario: whole render ticks, the layer's area and its time in
// UpdateLayeredWindow, and the reads of the screen, with a model of both ways on Windows.
//
// For each batched frame: the calls, the pixels copied against the pixels the frame may touch,
// where its time goes, the time from each area's copy to its write-back, and a model of the same
// frame on Windows, where each read of the composed desktop is a read-back.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "batched_surface.h"
#include "bench_stats.h"
#include "emitter.h"
#include "platform.h"
#include "renderer.h"
#include "settings.h"
#include "spark.h"
#include "tick_bench.h"
#include "win32_gdi_objects.h"
#include "win32_layer.h"
#include "win32_platform.h"
#include "workers.h"

namespace {

using namespace bench;
using namespace std::chrono_literals;

constexpr double kTickMs = 16;
// Published costs of one read of the composed desktop on Windows (see batched_surface.h).
constexpr double kReadBackMs[] = {1, 20};
// Every screen object the benchmark's screens make and free.
CountingGdiObjects g_screenObjects;

// ---- What one frame does with the screen ----

struct FrameRecord {
    double frameMs = 0; // from the frame's Prepare to the end of its Flush
    double readMs = 0;
    double writeMs = 0;
    double readToWriteMs = 0; // the longest time from an area's copy to its write-back
    std::vector<double> lookToWriteMs; // each piece's, from the look at its points to the screen
    int reads = 0;
    int writes = 0;
    int looks = 0; // one for each piece of a write-back
    int clipRects = 0;
    std::int64_t copied = 0;
    std::vector<PixelRect> boxes; // what the frame named
    std::vector<PixelRect> areas; // the areas copied in
};

// Passes every call on to the screen it wraps and times it into the frame being recorded.
class MeteredAreas final : public AreaScreen {
public:
    MeteredAreas(std::unique_ptr<AreaScreen> inner, FrameRecord& frame) : inner_(std::move(inner)), frame_(frame) {}

    PixelRect Bounds() override { return inner_->Bounds(); }
    bool ReadArea(const PixelRect& area, ColorRef* pixels) override
    {
        const auto start = Clock::now();
        const bool read = inner_->ReadArea(area, pixels);
        const auto end = Clock::now();
        frame_.readMs += Ms(end - start);
        ++frame_.reads;
        frame_.copied += area.Size();
        frame_.areas.push_back(area);
        copiedAt_.push_back(end);
        return read;
    }
    bool StageWrite(const PixelRect& area, const ColorRef* pixels, std::span<const PixelRect> written) override
    {
        const auto start = Clock::now();
        for (std::size_t i = 0; i < frame_.areas.size(); ++i) {
            if (frame_.areas[i] == area) {
                frame_.readToWriteMs = std::max(frame_.readToWriteMs, Ms(start - copiedAt_[i]));
            }
        }
        const bool staged = inner_->StageWrite(area, pixels, written);
        frame_.writeMs += Ms(Clock::now() - start);
        frame_.clipRects += static_cast<int>(written.size());
        return staged;
    }
    // Each piece's write reaches the screen at the next look, which waits for the screen, or at
    // the end of the write-back: the look-to-write time runs from a look to there.
    bool Look(const PixelRect& piece, ColorRef* pixels) override
    {
        const auto start = Clock::now();
        EndLookToWrite(start);
        lookedAt_ = start;
        looking_ = true;
        ++frame_.looks;
        const bool looked = inner_->Look(piece, pixels);
        frame_.writeMs += Ms(Clock::now() - start);
        return looked;
    }
    void Write(const PixelRect& piece, std::span<const RepaintedPoint> leftAlone) override
    {
        const auto start = Clock::now();
        inner_->Write(piece, leftAlone);
        frame_.writeMs += Ms(Clock::now() - start);
    }
    void EndWrite() override
    {
        const auto start = Clock::now();
        inner_->EndWrite();
        const auto end = Clock::now();
        frame_.writeMs += Ms(end - start);
        EndLookToWrite(end);
        ++frame_.writes;
    }
    void NewFrame() { copiedAt_.clear(); }

private:
    std::unique_ptr<AreaScreen> inner_;
    FrameRecord& frame_;
    void EndLookToWrite(Clock::time_point now)
    {
        if (looking_) {
            frame_.lookToWriteMs.push_back(Ms(now - lookedAt_));
            looking_ = false;
        }
    }

    std::vector<Clock::time_point> copiedAt_;
    Clock::time_point lookedAt_;
    bool looking_ = false;
};

// The points of the screen inside any of the boxes.
std::int64_t TouchedPoints(std::span<const PixelRect> boxes, std::int32_t width, std::int32_t height)
{
    static std::vector<std::uint8_t> marks;
    marks.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    std::int64_t touched = 0;
    for (const PixelRect& box : boxes) {
        for (std::int32_t y = std::max(box.top, 0); y < std::min(box.bottom, height); ++y) {
            for (std::int32_t x = std::max(box.left, 0); x < std::min(box.right, width); ++x) {
                std::uint8_t& mark = marks[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                           static_cast<std::size_t>(x)];
                touched += mark == 0 ? 1 : 0;
                mark = 1;
            }
        }
    }
    return touched;
}

// A render worker's screen that records every frame drawn through it.
class MeteredSurface final : public PixelSurface {
public:
    // `batched`: the surface is a BatchedSurface over areas whose calls are recorded.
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

    ColorRef GetPixel(int x, int y) override { return inner_->GetPixel(x, y); }
    void SetPixel(int x, int y, ColorRef color) override { inner_->SetPixel(x, y, color); }
    void Prepare(std::span<const PixelRect> areas) override
    {
        frame_ = {};
        if (areas_ != nullptr) {
            areas_->NewFrame();
        }
        frame_.boxes.assign(areas.begin(), areas.end());
        start_ = Clock::now();
        inner_->Prepare(areas);
    }
    std::span<const RepaintedPoint> Flush() override
    {
        const std::span<const RepaintedPoint> repainted = inner_->Flush();
        frame_.frameMs = Ms(Clock::now() - start_);
        record_(std::move(frame_));
        frame_ = {};
        return repainted;
    }

private:
    std::function<void(FrameRecord&&)> record_;
    FrameRecord frame_;
    MeteredAreas* areas_ = nullptr;
    std::unique_ptr<PixelSurface> inner_;
    Clock::time_point start_;
};

// Passes every call on to the platform it wraps.
class ForwardingPlatform : public Platform {
public:
    explicit ForwardingPlatform(Platform& inner) : inner_(inner) {}
    std::unique_ptr<PixelSurface> TakeScreen() override { return inner_.TakeScreen(); }
    std::int32_t ScreenWidth() override { return inner_.ScreenWidth(); }
    std::int32_t ScreenHeight() override { return inner_.ScreenHeight(); }
    bool GetCursorPos(std::int32_t& x, std::int32_t& y) override { return inner_.GetCursorPos(x, y); }
    bool FullscreenProgramInFront() override { return inner_.FullscreenProgramInFront(); }
    std::uint16_t GetLeftButtonState() override { return inner_.GetLeftButtonState(); }
    void ShowErrorBox(std::string_view caption, std::string_view text) override
    {
        inner_.ShowErrorBox(caption, text);
    }
    TickTime Now() override { return inner_.Now(); }
    void WaitUntil(TickTime deadline) override { inner_.WaitUntil(deadline); }
    void HoldFineTimer(bool hold) override { inner_.HoldFineTimer(hold); }
    int IdleWaitMs() override { return inner_.IdleWaitMs(); }
    std::uint32_t CurrentTime() override { return inner_.CurrentTime(); }
    SparkLayer* Layer() override { return inner_.Layer(); }

protected:
    Platform& inner_;
};

// One way of reaching the screen, as the program can be built with it.
struct Surface {
    const char* name;
    bool batched;
};
constexpr Surface kSurfaces[] = {{"per-pixel", false}, {"batched", true}};

// The real platform whose render worker draws through a metered surface.
class MeteredPlatform : public ForwardingPlatform {
public:
    MeteredPlatform(Platform& inner, bool batched) : ForwardingPlatform(inner), batched_(batched) {}

    std::unique_ptr<PixelSurface> TakeScreen() override
    {
        if (IsInputThread()) {
            return inner_.TakeScreen();
        }
        return std::make_unique<MeteredSurface>(batched_, [this](FrameRecord&& frame) {
            if (recording_) {
                std::lock_guard lock(mutex_);
                frames_.push_back(std::move(frame));
            }
        });
    }

    void SetRecording(bool recording) { recording_ = recording; }
    std::vector<FrameRecord> TakeFrames()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(frames_, {});
    }

protected:
    virtual bool IsInputThread() const { return false; }

private:
    const bool batched_;
    std::atomic<bool> recording_ = true;
    std::mutex mutex_;
    std::vector<FrameRecord> frames_;
};

template <typename Field>
std::vector<double> Column(const std::vector<FrameRecord>& frames, Field field)
{
    std::vector<double> values;
    for (const FrameRecord& frame : frames) {
        values.push_back(static_cast<double>(field(frame)));
    }
    return values;
}

// What batched frames did with the screen, and how the same frames would fare on Windows.
void PrintFrameDetails(const std::vector<FrameRecord>& frames)
{
    const auto reads = Column(frames, [](const FrameRecord& f) { return f.reads; });
    const auto writes = Column(frames, [](const FrameRecord& f) { return f.writes; });
    const auto looks = Column(frames, [](const FrameRecord& f) { return f.looks; });
    std::printf("    calls a frame: reads p50 %.0f, most %.0f; write-backs p50 %.0f, most %.0f, in pieces each looked at "
                "again: p50 %.0f, most %.0f\n",
                Median(reads), Worst(reads), Median(writes), Worst(writes), Median(looks), Worst(looks));
    const auto copied = Column(frames, [](const FrameRecord& f) { return f.copied; });
    std::vector<double> touched;
    std::vector<double> ratio;
    for (const FrameRecord& frame : frames) {
        const std::int64_t points = TouchedPoints(frame.boxes, g_screenWidth, g_screenHeight);
        touched.push_back(static_cast<double>(points));
        ratio.push_back(points > 0 ? static_cast<double>(frame.copied) / static_cast<double>(points) : 0.0);
    }
    std::printf("    pixels copied a frame: p50 %.0f, p99 %.0f; touched (spark and glow boxes): p50 %.0f, p99 %.0f; "
                "copied / touched p50 %.2f, p99 %.2f (target p99 at most 3: %s)\n",
                Median(copied), Percentile(copied, 99), Median(touched), Percentile(touched, 99), Median(ratio),
                Percentile(ratio, 99), Mark(Percentile(ratio, 99) <= 3));
    const auto read = Column(frames, [](const FrameRecord& f) { return f.readMs; });
    const auto write = Column(frames, [](const FrameRecord& f) { return f.writeMs; });
    const auto memory = Column(frames, [](const FrameRecord& f) { return f.frameMs - f.readMs - f.writeMs; });
    const auto rects = Column(frames, [](const FrameRecord& f) { return f.clipRects; });
    std::printf("    where the time goes (p50 / p99 ms): copy in %.3f / %.3f, work in memory %.3f / %.3f, write-back "
                "%.3f / %.3f; rectangles in the write-back's clip p50 %.0f, p99 %.0f\n",
                Median(read), Percentile(read, 99), Median(memory), Percentile(memory, 99), Median(write),
                Percentile(write, 99), Median(rects), Percentile(rects, 99));
    const auto readToWrite = Column(frames, [](const FrameRecord& f) { return f.readToWriteMs; });
    std::printf("    read-to-write time (the longest from an area's copy to its write-back): p50 %.3f ms, p99 %.3f ms\n",
                Median(readToWrite), Percentile(readToWrite, 99));
    std::vector<double> lookToWrite;
    for (const FrameRecord& frame : frames) {
        lookToWrite.insert(lookToWrite.end(), frame.lookToWriteMs.begin(), frame.lookToWriteMs.end());
    }
    std::printf("    look-to-write time (from the look at a piece of a write-back to its write on the screen): p50 "
                "%.3f ms, p99 %.3f ms, over %zu pieces\n",
                Median(lookToWrite), Percentile(lookToWrite, 99), lookToWrite.size());
    // On Windows the reads would cost a read-back each; the rest is taken as measured here.
    for (const double readBack : kReadBackMs) {
        const auto modelled = Column(frames, [readBack](const FrameRecord& f) {
            return f.frameMs - f.readMs + f.reads * readBack;
        });
        const auto fit = std::count_if(modelled.begin(), modelled.end(), [](double ms) { return ms <= kTickMs; });
        std::printf("    Windows model, %2.0f ms a read-back: p50 %.1f ms, worst %.1f ms; %lld of %zu frames fit the "
                    "16 ms tick\n",
                    readBack, Median(modelled), Worst(modelled), static_cast<long long>(fit), modelled.size());
    }
}

// ---- What a copy costs ----

// A straight line through the times of square copies in and out: the intercept is one call, the
// slope one pixel.
void RunCosts()
{
    const std::unique_ptr<AreaScreen> screen = TakeScreenAreas();
    constexpr int kSides[] = {1, 4, 16, 32, 64, 128, 256, 512};
    std::vector<ColorRef> pixels(512 * 512);
    std::vector<double> sizes;
    std::vector<double> times;
    std::printf("What a copy costs: a square read in and written back, median of 41 at each size\n");
    for (const int side : kSides) {
        const PixelRect area{100, 100, 100 + side, 100 + side};
        std::vector<double> runs;
        for (int run = 0; run < 41; ++run) {
            const auto start = Clock::now();
            screen->ReadArea(area, pixels.data());
            screen->WriteArea(area, pixels.data(), {&area, 1});
            runs.push_back(Ms(Clock::now() - start));
        }
        const double ms = Median(runs);
        std::printf("  %3d x %-3d  %8.3f ms\n", side, side, ms);
        sizes.push_back(static_cast<double>(area.Size()));
        times.push_back(ms);
    }
    const double n = static_cast<double>(sizes.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        sx += sizes[i];
        sy += times[i];
        sxx += sizes[i] * sizes[i];
        sxy += sizes[i] * times[i];
    }
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const double call = (sy - slope * sx) / n;
    std::printf("  one call %.1f us, one pixel %.2f ns: a call is worth %.0f pixels (the program uses %lld here)\n",
                call * 1000, slope * 1e6, call / slope, static_cast<long long>(ScreenCopyCost(DesktopIsComposited()).callInPoints));
    std::fflush(stdout);
}

// ---- The click burst ----

constexpr std::uint32_t kSeed = 12345;
constexpr int kLives = 7;

// Replaces the spark list with the default click burst at the centre of the screen, with the
// colour under it read as the input worker reads it. The caller holds g_engineLock.
void StartBurst(WorkerScreen& screen)
{
    g_sparks.clear();
    SeedRandom(kSeed);
    const std::int32_t x = g_screenWidth / 2;
    const std::int32_t y = g_screenHeight / 2;
    g_cursor = {x, y, screen.Layer() != nullptr ? 0 : screen.Get().GetPixel(x, y)};
    g_prevCursor = g_cursor;
    SpawnSparks("MouseClick");
}

// The time of every frame of one burst life, each a whole render tick.
std::vector<double> RunLife(WorkerScreen& screen)
{
    std::lock_guard lock(g_engineLock);
    StartBurst(screen);
    std::vector<double> frames;
    while (!g_sparks.empty()) {
        const auto start = Clock::now();
        RenderTick(screen);
        frames.push_back(Ms(Clock::now() - start));
    }
    return frames;
}

// One copy in and one copy out of each area, through a screen kept as the program keeps it, with
// nothing computed between: what a frame that copies those areas cannot go below.
double CopyInAndOut(AreaScreen& screen, const std::vector<PixelRect>& areas, std::vector<ColorRef>& pixels)
{
    const auto start = Clock::now();
    for (const PixelRect& area : areas) {
        if (screen.ReadArea(area, pixels.data())) {
            screen.WriteArea(area, pixels.data(), std::span(&area, 1));
        }
    }
    return Ms(Clock::now() - start);
}

// Median and worst frame of each life.
struct LifeFigures {
    std::vector<double> medians;
    std::vector<double> worsts;
    std::size_t frames = 0;

    void Add(const std::vector<double>& life)
    {
        medians.push_back(Median(life));
        worsts.push_back(Worst(life));
        frames = life.size();
    }
    double MedianFrame() const { return Median(medians); }
    double WorstFrame() const { return Median(worsts); }
};

void PrintLife(const char* name, const LifeFigures& life)
{
    std::printf("  %-10s median frame %7.3f ms   worst frame %7.3f ms   (worst per life %.3f to %.3f ms)\n", name,
                life.MedianFrame(), life.WorstFrame(), *std::min_element(life.worsts.begin(), life.worsts.end()),
                Worst(life.worsts));
}

void RunBurst()
{
    Win32Platform real;
    g_screenWidth = real.ScreenWidth();
    g_screenHeight = real.ScreenHeight();

    std::vector<std::unique_ptr<MeteredPlatform>> platforms;
    std::vector<std::unique_ptr<WorkerScreen>> screens;
    for (const Surface& surface : kSurfaces) {
        platforms.push_back(std::make_unique<MeteredPlatform>(real, surface.batched));
        screens.push_back(std::make_unique<WorkerScreen>(*platforms.back()));
    }
    // The areas each batched frame copies, from one life that is not timed: every life of the
    // same seed on the same screen makes the same frames.
    MeteredPlatform& batched = *platforms.back();
    std::size_t sparks = 0;
    {
        WorkerScreen recorder(batched);
        std::lock_guard lock(g_engineLock);
        StartBurst(recorder);
        sparks = g_sparks.size();
        batched.TakeFrames();
        while (!g_sparks.empty()) {
            RenderTick(recorder);
        }
    }
    const std::vector<FrameRecord> recorded = batched.TakeFrames();
    std::int64_t largest = 0;
    for (const FrameRecord& frame : recorded) {
        for (const PixelRect& area : frame.areas) {
            largest = std::max(largest, area.Size());
        }
    }
    std::vector<ColorRef> pixels(static_cast<std::size_t>(largest));
    const std::unique_ptr<AreaScreen> floorScreen = TakeScreenAreas();

    std::vector<LifeFigures> figures(std::size(kSurfaces));
    LifeFigures floor;
    std::vector<FrameRecord> batchedFrames;
    for (int life = 0; life < kLives; ++life) {
        for (std::size_t i = 0; i < std::size(kSurfaces); ++i) {
            figures[i].Add(RunLife(*screens[i]));
        }
        std::vector<FrameRecord> frames = batched.TakeFrames();
        batchedFrames.insert(batchedFrames.end(), frames.begin(), frames.end());
        std::vector<double> copies;
        for (const FrameRecord& frame : recorded) {
            copies.push_back(CopyInAndOut(*floorScreen, frame.areas, pixels));
        }
        floor.Add(copies);
    }

    std::printf("Click burst at (%d, %d) of a %dx%d screen: %zu sparks, %zu frames a life, %d lives each; figures "
                "are the median over the lives\n",
                g_screenWidth / 2, g_screenHeight / 2, g_screenWidth.load(), g_screenHeight.load(), sparks,
                figures.front().frames, kLives);
    for (std::size_t i = 0; i < std::size(kSurfaces); ++i) {
        PrintLife(kSurfaces[i].name, figures[i]);
    }
    PrintLife("floor", floor);
    std::printf("  (floor: one copy in and one write-back of each area a batched frame copies)\n");
    const LifeFigures& perPixel = figures.front();
    const LifeFigures& batchedLife = figures.back();
    const double speedUp = perPixel.WorstFrame() / batchedLife.WorstFrame();
    const double overFloor = batchedLife.WorstFrame() / floor.WorstFrame();
    std::printf("  worst frame, per-pixel / batched: %.1fx   (target at least 20x: %s)\n", speedUp, Mark(speedUp >= 20));
    std::printf("  worst frame, batched / floor:     %.2fx   (target at most 1.5x: %s)\n", overFloor,
                Mark(overFloor <= 1.5));
    std::printf("  batched frames, %zu over all lives:\n", batchedFrames.size());
    PrintFrameDetails(batchedFrames);
    std::fflush(stdout);
}

// ---- The sustained scenario ----

constexpr auto kSustained = 10s;
constexpr auto kClickPeriod = 500ms;
constexpr auto kPressLength = 100ms;

// Whether the calling thread is the input worker's: only it asks for the cursor.
thread_local bool t_inputThread = false;
// When the calling thread's last wait for its tick returned.
thread_local std::optional<Clock::time_point> t_sleepEnded;

double TriangleWave(double seconds, double period)
{
    const double phase = std::fmod(seconds, period) / period;
    return phase < 0.5 ? phase * 2 : 2 - phase * 2;
}

// The real platform, with the cursor and the button played from a clock: the cursor sweeps the
// screen back and forth and the button clicks every half second. The real queries are still
// made, for their cost; only their answers are replaced. The screen is the real one.
class ScriptedPlatform final : public MeteredPlatform {
public:
    ScriptedPlatform(Platform& inner, bool batched, std::int32_t width, std::int32_t height)
        : MeteredPlatform(inner, batched), width_(width), height_(height), start_(Clock::now())
    {
    }

    bool GetCursorPos(std::int32_t& x, std::int32_t& y) override
    {
        t_inputThread = true;
        const auto now = Clock::now();
        if (t_sleepEnded && recording_) {
            std::lock_guard lock(mutex_);
            lockWaits_.push_back(Ms(now - *t_sleepEnded));
        }
        std::int32_t realX = 0;
        std::int32_t realY = 0;
        inner_.GetCursorPos(realX, realY);
        if (recording_) {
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

    std::uint16_t GetLeftButtonState() override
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

    // A frame's work begins with its look for a fullscreen program, under the engine lock.
    bool FullscreenProgramInFront() override
    {
        if (!t_inputThread && recording_) {
            ticks_.FrameBegan(Clock::now());
        }
        return inner_.FullscreenProgramInFront();
    }

    // A render tick is timed from the end of one wait to the start of the next; with no idle
    // wait, every tick of the render worker ends in a wait.
    void WaitUntil(TickTime deadline) override
    {
        if (!t_inputThread && recording_) {
            const auto now = Clock::now();
            ticks_.FrameEnded(now);
            if (t_sleepEnded) {
                std::lock_guard lock(mutex_);
                renderTicks_.push_back(Ms(now - *t_sleepEnded));
            }
        }
        inner_.WaitUntil(deadline);
        t_sleepEnded = Clock::now();
    }
    int IdleWaitMs() override { return 0; }

    void StopRecording()
    {
        recording_ = false;
        SetRecording(false);
    }

    std::vector<double> LockWaits()
    {
        std::lock_guard lock(mutex_);
        return lockWaits_;
    }
    std::vector<double> RenderTicks()
    {
        std::lock_guard lock(mutex_);
        return renderTicks_;
    }
    const TickLog& Ticks() const { return ticks_; }

protected:
    bool IsInputThread() const override { return t_inputThread; }

private:
    const std::int32_t width_;
    const std::int32_t height_;
    const Clock::time_point start_;
    std::atomic<bool> recording_ = true;
    std::int64_t lastPress_ = -1;
    std::mutex mutex_;
    std::vector<double> lockWaits_;
    std::vector<double> renderTicks_;
    TickLog ticks_;
};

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

// The real workers on the scripted platform for the sustained time, from an empty list; false,
// said under `name`, when they could not start or stop.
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
        std::printf("  %-10s the workers could not start\n", name);
        StopWorkers(2s);
        return false;
    }
    std::this_thread::sleep_for(kSustained);
    scripted.StopRecording();
    // The sparks in the air are drawn out and taken off before the next run.
    g_inputState = STATE_STOPPED;
    const bool drained = WaitForNoSparks(5s);
    if (!StopWorkers(2s)) {
        std::printf("  %-10s the workers did not stop\n", name);
        return false;
    }
    if (!drained) {
        std::printf("  %-10s (sparks were still in the air when the workers were stopped)\n", name);
    }
    return true;
}

bool RunSustainedOnce(const Surface& surface)
{
    Win32Platform real;
    ScriptedPlatform scripted(real, surface.batched, real.ScreenWidth(), real.ScreenHeight());
    if (!RunWorkersScripted(scripted, surface.name)) {
        return false;
    }

    const std::vector<FrameRecord> frames = scripted.TakeFrames();
    const auto times = Column(frames, [](const FrameRecord& f) { return f.frameMs; });
    const double p50 = Percentile(times, 50);
    const double p99 = Percentile(times, 99);
    const double worst = Worst(times);
    const auto overTick = std::count_if(times.begin(), times.end(), [](double ms) { return ms > kTickMs; });
    const std::vector<double> waits = scripted.LockWaits();
    std::printf("  %-10s %zu frames   p50 %6.3f ms   p99 %6.3f ms (target under 8: %s)   worst %6.3f ms, %lld over 16 "
                "ms (target none: %s)\n",
                surface.name, frames.size(), p50, p99, Mark(p99 < 8), worst, static_cast<long long>(overTick),
                Mark(overTick == 0));
    std::printf("  %-10s input worker's wait for the lock: longest %6.3f ms, p99 %6.3f ms over %zu ticks (target p99 "
                "under 8: %s)\n",
                "", Worst(waits), Percentile(waits, 99), waits.size(), Mark(Percentile(waits, 99) < 8));
    scripted.Ticks().Print("", kSustained);
    if (surface.batched) {
        PrintFrameDetails(frames);
    }
    std::fflush(stdout);
    return true;
}

bool RunSustained()
{
    std::printf("Sustained, %lld s per surface: the cursor sweeps the whole screen, a click every %lld ms; a frame is "
                "one DrawSparks\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(kSustained).count()),
                static_cast<long long>(kClickPeriod.count()));
    std::fflush(stdout);
    bool ran = true;
    for (const Surface& surface : kSurfaces) {
        ran = RunSustainedOnce(surface) && ran;
    }
    return ran;
}


// ---- The layer on a composited screen ----

struct Display {
    const char* name;
    SparkDisplay display;
};
constexpr Display kDisplays[] = {{"screen", SparkDisplay::Screen}, {"layer", SparkDisplay::Layer}};

void PrintTicks(const char* name, const std::vector<double>& ticks, double p99Target, const char* targetText)
{
    const double p99 = Percentile(ticks, 99);
    std::printf("  %-7s %4zu ticks   p50 %6.3f ms   p99 %6.3f ms   worst %6.3f ms   (%s: %s)\n", name, ticks.size(),
                Percentile(ticks, 50), p99, Worst(ticks), targetText, Mark(p99 < p99Target));
}

// The layer's pictures frame by frame, its tiles and points, and what its thread made of them: the
// pictures shown (the newest one handed over, when it had no time for every one) and the time in
// UpdateLayeredWindow.
class LayerFigures {
public:
    void AddFrame(const LayerImage& picture)
    {
        double points = 0;
        for (const LayerTile& tile : picture.tiles) {
            points += static_cast<double>(tile.bounds.Size());
        }
        if (!picture.tiles.empty()) {
            points_.push_back(points);
            tiles_.push_back(static_cast<double>(picture.tiles.size()));
        }
    }

    void Print() const
    {
        const LayerUpdateCounts now = LayerUpdates();
        const std::int64_t calls = now.calls - start_.calls;
        if (calls == 0) {
            return;
        }
        const std::int64_t shown = now.picturesShown - start_.picturesShown;
        if (!points_.empty()) {
            std::printf("          layer picture a frame: tiles p50 %.0f, most %.0f; points p50 %.0f, p99 %.0f, most "
                        "%.0f\n",
                        Percentile(tiles_, 50), Worst(tiles_), Percentile(points_, 50), Percentile(points_, 99),
                        Worst(points_));
        }
        std::printf("          layer thread: %lld of %lld pictures shown, %lld UpdateLayeredWindow calls, %.3f ms a "
                    "call and %.3f ms a picture shown on average\n",
                    static_cast<long long>(shown), static_cast<long long>(now.picturesHanded - start_.picturesHanded),
                    static_cast<long long>(calls), static_cast<double>(now.microseconds - start_.microseconds) / 1000.0 / static_cast<double>(calls),
                    static_cast<double>(now.microseconds - start_.microseconds) / 1000.0 /
                        static_cast<double>(std::max<std::int64_t>(1, shown)));
        std::printf("          on Windows: %.1f UpdateLayeredWindow calls a picture, %.0f points each, and no read-back\n",
                    static_cast<double>(calls) / static_cast<double>(std::max<std::int64_t>(1, shown)),
                    static_cast<double>(now.points - start_.points) / static_cast<double>(calls));
    }

private:
    LayerUpdateCounts start_ = LayerUpdates();
    std::vector<double> points_;
    std::vector<double> tiles_;
};

// The reads a frame of the screen drawing makes, counted where they reach the screen.
class CountingPlatform final : public ForwardingPlatform {
public:
    using ForwardingPlatform::ForwardingPlatform;
    std::unique_ptr<PixelSurface> TakeScreen() override
    {
        ++takes_;
        return inner_.TakeScreen();
    }
    int Takes() const { return takes_; }

private:
    std::atomic<int> takes_{0};
};


// What one update of the layer costs against its points: squares of sides 1 to 512, moved on
// every update, and a straight line through the times.
void RunLayerCosts()
{
    const std::unique_ptr<Win32Layer> layer = Win32Layer::Create();
    if (layer == nullptr) {
        std::printf("  the layer could not be made\n");
        return;
    }
    std::printf("Layer update costs (UpdateLayeredWindow, moved every time), median of 15 each:\n");
    std::vector<double> xs;
    std::vector<double> ys;
    for (const int side : {1, 16, 64, 128, 256, 384, 512}) {
        LayerImage image;
        image.tiles.resize(1);
        image.tiles[0].pixels.assign(static_cast<std::size_t>(side) * side, 0x80402010);
        std::vector<double> times;
        for (int k = 0; k < 15; ++k) {
            image.tiles[0].bounds = {100 + k % 3, 100, 100 + k % 3 + side, 100 + side};
            const LayerUpdateCounts before = LayerUpdates();
            layer->Show(image);
            // The layer's thread shows it in its own time.
            LayerUpdateCounts after = LayerUpdates();
            for (int wait = 0; wait < 1000 && after.calls == before.calls; ++wait) {
                std::this_thread::sleep_for(1ms);
                after = LayerUpdates();
            }
            times.push_back(static_cast<double>(after.microseconds - before.microseconds) / 1000.0);
        }
        const double median = Median(times);
        std::printf("  %3dx%-3d  %7.3f ms\n", side, side, median);
        xs.push_back(static_cast<double>(side) * side);
        ys.push_back(median);
    }
    layer->Hide();
    double mx = 0;
    double my = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        mx += xs[i] / static_cast<double>(xs.size());
        my += ys[i] / static_cast<double>(ys.size());
    }
    double sxy = 0;
    double sxx = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        sxy += (xs[i] - mx) * (ys[i] - my);
        sxx += (xs[i] - mx) * (xs[i] - mx);
    }
    const double perPoint = sxy / sxx;
    const double perCall = my - perPoint * mx;
    std::printf("  a call %.3f ms, a point %.2f ns: a call is worth %.0f points\n", perCall, perPoint * 1e6,
                perCall / perPoint);
    std::fflush(stdout);
}

void RunLayerBurst()
{
    std::printf("Click burst at the centre, %d lives each, every frame a whole RenderTick, one a tick:\n", kLives);
    for (const Display& display : kDisplays) {
        Win32Platform real(ScreenAccess::Batched, display.display, g_screenObjects);
        if (display.display == SparkDisplay::Layer && real.Layer() == nullptr) {
            std::printf("  %-7s the layer could not be made\n", display.name);
            continue;
        }
        g_screenWidth = real.ScreenWidth();
        g_screenHeight = real.ScreenHeight();
        CountingPlatform counting(real);
        const GdiObjectCounts objects = g_screenObjects.Counts();
        std::vector<double> ticks;
        LayerFigures layer;
        {
            WorkerScreen screen(counting);
            std::lock_guard lock(g_engineLock);
            for (int life = 0; life < kLives; ++life) {
                StartBurst(screen);
                while (!g_sparks.empty()) {
                    const auto start = Clock::now();
                    RenderTick(screen);
                    ticks.push_back(Ms(Clock::now() - start));
                    layer.AddFrame(screen.Picture());
                    // One frame a tick, as the program draws: the display takes each picture in
                    // its own time, which back-to-back frames would wait for.
                    std::this_thread::sleep_until(start + std::chrono::milliseconds(static_cast<int>(kTickMs)));
                }
            }
        }
        PrintTicks(display.name, ticks, 4, "worst target under 4 ms for the layer, p99 shown against it");
        std::printf("          worst frame %s 4 ms; screen taken %d times, %d screen objects made\n",
                    Worst(ticks) < 4 ? "under" : "over", counting.Takes(), g_screenObjects.Counts().made - objects.made);
        layer.Print();
    }
    std::fflush(stdout);
}

void RunLayerSustained()
{
    std::printf("Sustained, %lld s each: the cursor sweeps the screen, a click every %lld ms; a tick is the render "
                "worker's time between two sleeps:\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(kSustained).count()),
                static_cast<long long>(kClickPeriod.count()));
    for (const Display& display : kDisplays) {
        Win32Platform real(ScreenAccess::Batched, display.display, g_screenObjects);
        if (display.display == SparkDisplay::Layer && real.Layer() == nullptr) {
            std::printf("  %-7s the layer could not be made\n", display.name);
            continue;
        }
        ScriptedPlatform scripted(real, true, real.ScreenWidth(), real.ScreenHeight());
        const GdiObjectCounts objects = g_screenObjects.Counts();
        const LayerFigures layer;
        const LayerUpdateCounts layerShownBefore = LayerUpdates();
        if (!RunWorkersScripted(scripted, display.name)) {
            continue;
        }
        const std::vector<double> ticks = scripted.RenderTicks();
        PrintTicks(display.name, ticks, 12, "p99 target under 12 ms for the layer");
        const LayerUpdateCounts shown = LayerUpdates();
        const double shownAfterMs = real.Layer() != nullptr && shown.picturesShown > layerShownBefore.picturesShown
                                        ? static_cast<double>(shown.showDelayMicroseconds - layerShownBefore.showDelayMicroseconds) /
                                              static_cast<double>(shown.picturesShown - layerShownBefore.picturesShown) / 1000
                                        : 0;
        scripted.Ticks().Print("", kSustained, shownAfterMs);
        if (real.Layer() != nullptr) {
            std::printf("          a picture handed over is shown after %.2f ms on average, %.2f ms at most (added above)\n",
                        shownAfterMs, static_cast<double>(shown.showDelayMostMicroseconds) / 1000);
        }
        const std::vector<FrameRecord> frames = scripted.TakeFrames();
        const auto reads = Column(frames, [](const FrameRecord& f) { return f.reads; });
        std::printf("          screen reads a frame: p50 %.0f, most %.0f; %d screen objects made; input worker's lock "
                    "wait p99 %.3f ms\n",
                    frames.empty() ? 0.0 : Percentile(reads, 50), frames.empty() ? 0.0 : Worst(reads),
                    g_screenObjects.Counts().made - objects.made, Percentile(scripted.LockWaits(), 99));
        if (real.Layer() != nullptr) {
            layer.Print();
        } else if (!frames.empty()) {
            // Each read of the composed desktop on Windows is a read-back, reported at 1-20 ms a call.
            const double p50 = Percentile(reads, 50);
            std::printf("          on Windows, at 1 ms and at 20 ms a read-back: about %.0f and %.0f ms of reads a "
                        "frame at the median; the layer reads none\n",
                        p50, p50 * 20);
        }
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    bool costs = argc == 1;
    bool burst = argc == 1;
    bool sustained = argc == 1;
    bool layer = false;
    for (int i = 1; i < argc; ++i) {
        const std::string command = argv[i];
        if (command == "costs") {
            costs = true;
        } else if (command == "burst") {
            burst = true;
        } else if (command == "sustained") {
            sustained = true;
        } else if (command == "layer") {
            layer = true;
        } else {
            std::fprintf(stderr, "usage: emberwisp_screen_bench [costs] [burst] [sustained] [layer]\n");
            return 2;
        }
    }
    const CSparkEngine engine; // loads the default settings
    if (costs) {
        RunCosts();
    }
    if (burst) {
        RunBurst();
    }
    if (sustained && !RunSustained()) {
        return 1;
    }
    if (sustained) {
        PrintWindowsTickModel();
    }
    if (layer) {
        RunLayerCosts();
        RunLayerBurst();
        RunLayerSustained();
    }
    return 0;
}

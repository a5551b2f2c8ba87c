// The program's frames on the real screen, for each way of reaching it, one after the other in
// one run (tools/screen_bench.py runs this over a patterned screen and adds the idle figures).
//
//   emberwisp_screen_bench.exe [burst] [sustained]     (both when none is named)
//
// burst: a default click burst at the centre of the screen over its whole life, frame by frame
// with the program's own RenderTick, several lives per surface; beside them the floor, one copy
// in and one copy out of the same areas, timed in the same run.
// sustained: the real workers for ten seconds while the cursor sweeps the screen and the button
// clicks every half second; frame times and the input worker's waits for the engine lock.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "batched_surface.h"
#include "emitter.h"
#include "platform.h"
#include "renderer.h"
#include "settings.h"
#include "spark.h"
#include "win32_platform.h"
#include "workers.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Nearest rank: the smallest value with at least `percent` of the values at or below it.
double Percentile(std::vector<double> values, double percent)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(percent / 100.0 * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

double Median(std::vector<double> values) { return Percentile(std::move(values), 50); }

double Worst(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

const char* Mark(bool met) { return met ? "met" : "missed"; }

// One way of reaching the screen, as the program can be built with it.
struct Surface {
    const char* name;
    std::function<std::unique_ptr<Platform>()> make;
};

std::vector<Surface> Surfaces()
{
    return {{"per-pixel", [] { return std::make_unique<Win32Platform>(ScreenAccess::PerPixel); }},
            {"batched", [] { return std::make_unique<Win32Platform>(ScreenAccess::Batched); }}};
}

// Passes every call on to the surface it wraps.
class ForwardingSurface : public PixelSurface {
public:
    explicit ForwardingSurface(std::unique_ptr<PixelSurface> inner) : inner_(std::move(inner)) {}
    ColorRef GetPixel(int x, int y) override { return inner_->GetPixel(x, y); }
    void SetPixel(int x, int y, ColorRef color) override { inner_->SetPixel(x, y, color); }
    bool Batches() const override { return inner_->Batches(); }
    void Prepare(std::span<const PixelRect> areas) override { inner_->Prepare(areas); }
    void Flush() override { inner_->Flush(); }

protected:
    // Gives the wrapped surface back now, for a wrapper that must see its end; no call may follow.
    void DropInner() { inner_.reset(); }

private:
    std::unique_ptr<PixelSurface> inner_;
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
    void Sleep(int milliseconds) override { inner_.Sleep(milliseconds); }
    std::uint32_t CurrentTime() override { return inner_.CurrentTime(); }

protected:
    Platform& inner_;
};

// ---- The click burst ----

constexpr std::uint32_t kSeed = 12345;
constexpr int kLives = 7;

// Passes every call on to the screen it wraps and keeps the areas copied in, one list per
// screen: the copies a batched frame makes.
class RecordingAreaScreen final : public AreaScreen {
public:
    RecordingAreaScreen(std::unique_ptr<AreaScreen> inner, std::vector<PixelRect>& reads, int& writes)
        : inner_(std::move(inner)), reads_(reads), writes_(writes)
    {
    }
    // The looks at the written part of an area before and after its write-back lie inside the
    // area's own copy; only the copies themselves are what the floor copies.
    bool ReadArea(const PixelRect& area, ColorRef* pixels) override
    {
        const auto inside = [&area](const PixelRect& copy) {
            return area.left >= copy.left && area.top >= copy.top && area.right <= copy.right &&
                   area.bottom <= copy.bottom;
        };
        if (std::none_of(reads_.begin(), reads_.end(), inside)) {
            reads_.push_back(area);
        }
        return inner_->ReadArea(area, pixels);
    }
    void WriteArea(const PixelRect& area, const ColorRef* pixels, std::span<const PixelRect> written) override
    {
        ++writes_;
        inner_->WriteArea(area, pixels, written);
    }
    void Repaint(const PixelRect& area) override { inner_->Repaint(area); }

private:
    std::unique_ptr<AreaScreen> inner_;
    std::vector<PixelRect>& reads_;
    int& writes_;
};

// The batched surface over a recording screen: what each frame copies in and writes back.
class RecordingPlatform final : public ForwardingPlatform {
public:
    struct Frame {
        std::vector<PixelRect> reads;
        int writes = 0;
    };

    using ForwardingPlatform::ForwardingPlatform;
    std::unique_ptr<PixelSurface> TakeScreen() override
    {
        Frame& frame = frames.emplace_back();
        return std::make_unique<BatchedSurface>(
            std::make_unique<RecordingAreaScreen>(TakeScreenAreas(), frame.reads, frame.writes),
            PixelRect{0, 0, inner_.ScreenWidth(), inner_.ScreenHeight()});
    }
    std::deque<Frame> frames; // a deque keeps each frame where its screen points
};

// Replaces the spark list with the default click burst at the centre of the screen, with the
// colour under it read as the input worker reads it. The caller holds g_engineLock.
void StartBurst(Platform& platform)
{
    g_sparks.clear();
    SeedRandom(kSeed);
    const std::int32_t x = g_screenWidth / 2;
    const std::int32_t y = g_screenHeight / 2;
    g_cursor = {x, y, platform.TakeScreen()->GetPixel(x, y)};
    g_prevCursor = g_cursor;
    SpawnSparks("MouseClick");
}

// The time of every frame of one burst life.
std::vector<double> RunLife(Platform& platform)
{
    std::lock_guard lock(g_engineLock);
    StartBurst(platform);
    std::vector<double> frames;
    while (!g_sparks.empty()) {
        const auto start = Clock::now();
        RenderTick(platform);
        frames.push_back(Ms(Clock::now() - start));
    }
    return frames;
}

// One copy in and one copy out of each area, through the program's own screen areas, with
// nothing computed between: what a frame that copies those areas cannot go below.
double CopyInAndOut(const std::vector<PixelRect>& areas)
{
    std::int64_t largest = 0;
    for (const PixelRect& area : areas) {
        largest = std::max(largest, area.Size());
    }
    std::vector<ColorRef> pixels(static_cast<std::size_t>(largest));
    const auto start = Clock::now();
    const std::unique_ptr<AreaScreen> screen = TakeScreenAreas();
    for (const PixelRect& area : areas) {
        if (screen->ReadArea(area, pixels.data())) {
            screen->WriteArea(area, pixels.data(), std::span(&area, 1));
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
    const std::vector<Surface> surfaces = Surfaces();
    std::vector<std::unique_ptr<Platform>> platforms;
    for (const Surface& surface : surfaces) {
        platforms.push_back(surface.make());
    }
    Platform& first = *platforms.front();
    g_screenWidth = first.ScreenWidth();
    g_screenHeight = first.ScreenHeight();

    // The areas each batched frame copies, from one life that is not timed: every life of the
    // same seed on the same screen makes the same frames.
    RecordingPlatform recorder(first);
    std::size_t sparks = 0;
    {
        std::lock_guard lock(g_engineLock);
        StartBurst(recorder);
        sparks = g_sparks.size();
        recorder.frames.clear();
        while (!g_sparks.empty()) {
            RenderTick(recorder);
        }
    }
    std::size_t mostReads = 0;
    int mostWrites = 0;
    for (const RecordingPlatform::Frame& frame : recorder.frames) {
        mostReads = std::max(mostReads, frame.reads.size());
        mostWrites = std::max(mostWrites, frame.writes);
    }

    std::vector<LifeFigures> figures(surfaces.size());
    LifeFigures floor;
    for (int life = 0; life < kLives; ++life) {
        for (std::size_t i = 0; i < surfaces.size(); ++i) {
            figures[i].Add(RunLife(*platforms[i]));
        }
        std::vector<double> copies;
        for (const RecordingPlatform::Frame& frame : recorder.frames) {
            copies.push_back(CopyInAndOut(frame.reads));
        }
        floor.Add(copies);
    }

    std::printf("Click burst at (%d, %d) of a %dx%d screen: %zu sparks, %zu frames a life, %d lives each; figures "
                "are the median over the lives\n",
                g_screenWidth / 2, g_screenHeight / 2, g_screenWidth.load(), g_screenHeight.load(), sparks,
                figures.front().frames, kLives);
    for (std::size_t i = 0; i < surfaces.size(); ++i) {
        PrintLife(surfaces[i].name, figures[i]);
    }
    PrintLife("floor", floor);
    std::printf("  (floor: one copy in and one copy out of each area a batched frame copies, at most %zu copies in "
                "and %d write-backs a frame)\n",
                mostReads, mostWrites);

    const auto find = [&surfaces, &figures](const char* name) -> const LifeFigures* {
        for (std::size_t i = 0; i < surfaces.size(); ++i) {
            if (std::strcmp(surfaces[i].name, name) == 0) {
                return &figures[i];
            }
        }
        return nullptr;
    };
    const LifeFigures* perPixel = find("per-pixel");
    const LifeFigures* batched = find("batched");
    if (perPixel != nullptr && batched != nullptr) {
        const double speedUp = perPixel->WorstFrame() / batched->WorstFrame();
        const double overFloor = batched->WorstFrame() / floor.WorstFrame();
        std::printf("  worst frame, per-pixel / batched: %.1fx   (target at least 15x: %s)\n", speedUp,
                    Mark(speedUp >= 15));
        std::printf("  worst frame, batched / floor:     %.2fx   (target at most 2x: %s)\n", overFloor,
                    Mark(overFloor <= 2));
    }
    if (perPixel != nullptr) {
        std::printf("  worst frame, per-pixel / floor:   %.1fx\n", perPixel->WorstFrame() / floor.WorstFrame());
    }
    std::fflush(stdout);
}

// ---- The sustained scenario ----

constexpr auto kSustained = 10s;
constexpr auto kClickPeriod = 500ms;
constexpr auto kPressLength = 100ms;
constexpr double kTickMs = 16;

// Whether the calling thread is the input worker's: only it asks for the cursor.
thread_local bool t_inputThread = false;
// When the calling thread's last Sleep returned.
thread_local std::optional<Clock::time_point> t_sleepEnded;

double TriangleWave(double seconds, double period)
{
    const double phase = std::fmod(seconds, period) / period;
    return phase < 0.5 ? phase * 2 : 2 - phase * 2;
}

class ScriptedPlatform;

// Times one render frame: from the screen taken to the surface given back. Keeps the areas the
// frame names, so that the copies a batched surface plans for them can be counted after the time
// is taken.
class TimedSurface final : public ForwardingSurface {
public:
    TimedSurface(std::unique_ptr<PixelSurface> inner, ScriptedPlatform& owner, Clock::time_point taken)
        : ForwardingSurface(std::move(inner)), owner_(owner), taken_(taken)
    {
    }
    ~TimedSurface() override;
    TimedSurface(const TimedSurface&) = delete;
    TimedSurface& operator=(const TimedSurface&) = delete;

    void Prepare(std::span<const PixelRect> areas) override
    {
        areas_.assign(areas.begin(), areas.end());
        ForwardingSurface::Prepare(areas);
    }

private:
    ScriptedPlatform& owner_;
    Clock::time_point taken_;
    std::vector<PixelRect> areas_;
};

// The real platform, with the cursor and the button played from a clock: the cursor sweeps the
// screen back and forth and the button clicks every half second. The real queries are still
// made, for their cost; only their answers are replaced. The screen is the real one.
class ScriptedPlatform final : public ForwardingPlatform {
public:
    ScriptedPlatform(Platform& inner, std::int32_t width, std::int32_t height)
        : ForwardingPlatform(inner), width_(width), height_(height), start_(Clock::now())
    {
    }

    std::unique_ptr<PixelSurface> TakeScreen() override
    {
        const auto taken = Clock::now();
        std::unique_ptr<PixelSurface> screen = inner_.TakeScreen();
        if (t_inputThread || !recording_) {
            return screen;
        }
        // The render worker holds the engine lock here.
        maxSparks_ = std::max(maxSparks_, g_sparks.size());
        return std::make_unique<TimedSurface>(std::move(screen), *this, taken);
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

    void Sleep(int milliseconds) override
    {
        inner_.Sleep(milliseconds);
        t_sleepEnded = Clock::now();
    }

    void StopRecording() { recording_ = false; }

    void RecordFrame(double ms, std::span<const PixelRect> areas)
    {
        std::vector<PixelRect> plan;
        if (!areas.empty()) {
            plan = PlanAreas(areas, {0, 0, width_, height_});
        }
        std::int64_t pixels = 0;
        for (const PixelRect& area : plan) {
            pixels += area.Size();
        }
        std::lock_guard lock(mutex_);
        frames_.push_back(ms);
        copies_.push_back(static_cast<double>(plan.size()));
        copiedPixels_.push_back(static_cast<double>(pixels));
    }

    std::vector<double> Frames()
    {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    // The copies planned for each frame, for a batched surface; 0 for one that names no areas.
    std::vector<double> Copies()
    {
        std::lock_guard lock(mutex_);
        return copies_;
    }
    std::vector<double> CopiedPixels()
    {
        std::lock_guard lock(mutex_);
        return copiedPixels_;
    }
    std::vector<double> LockWaits()
    {
        std::lock_guard lock(mutex_);
        return lockWaits_;
    }
    std::size_t MaxSparks() const { return maxSparks_; }

private:
    const std::int32_t width_;
    const std::int32_t height_;
    const Clock::time_point start_;
    std::atomic<bool> recording_ = true;
    std::int64_t lastPress_ = -1;
    std::size_t maxSparks_ = 0;
    std::mutex mutex_;
    std::vector<double> frames_;
    std::vector<double> copies_;
    std::vector<double> copiedPixels_;
    std::vector<double> lockWaits_;
};

TimedSurface::~TimedSurface()
{
    DropInner(); // a batched surface writes back and releases the screen as it ends
    owner_.RecordFrame(Ms(Clock::now() - taken_), areas_);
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

bool RunSustainedOnce(const Surface& surface)
{
    const std::unique_ptr<Platform> real = surface.make();
    ScriptedPlatform scripted(*real, real->ScreenWidth(), real->ScreenHeight());
    {
        std::lock_guard lock(g_engineLock);
        g_sparks.clear();
    }
    SetPlatform(scripted);
    CSparkEngine engine;
    g_renderState = STATE_RUNNING;
    g_inputState = STATE_RUNNING;
    if (!engine.StartRenderWorker() || !engine.StartInputWorker()) {
        std::printf("  %-10s the workers could not start\n", surface.name);
        StopWorkers(2s);
        return false;
    }
    std::this_thread::sleep_for(kSustained);
    scripted.StopRecording();
    // The sparks in the air are drawn out and restored before the next surface runs.
    g_inputState = STATE_STOPPED;
    const bool drained = WaitForNoSparks(5s);
    if (!StopWorkers(2s)) {
        std::printf("  %-10s the workers did not stop\n", surface.name);
        return false;
    }
    if (!drained) {
        std::printf("  %-10s (sparks were still in the air when the workers were stopped)\n", surface.name);
    }

    const std::vector<double> frames = scripted.Frames();
    const double p50 = Percentile(frames, 50);
    const double p99 = Percentile(frames, 99);
    const double worst = Worst(frames);
    const auto overTick = std::count_if(frames.begin(), frames.end(), [](double ms) { return ms > kTickMs; });
    const std::vector<double> waits = scripted.LockWaits();
    std::printf("  %-10s %zu frames with sparks (up to %zu)   p50 %6.3f ms   p99 %6.3f ms (target under 4: %s)   worst "
                "%6.3f ms, %lld over 16 ms (target none: %s)\n",
                surface.name, frames.size(), scripted.MaxSparks(), p50, p99, Mark(p99 < 4), worst,
                static_cast<long long>(overTick), Mark(overTick == 0));
    std::printf("  %-10s input worker's wait for the lock: longest %6.3f ms, p99 %6.3f ms over %zu ticks\n", "",
                Worst(waits), Percentile(waits, 99), waits.size());
    const std::vector<double> copies = scripted.Copies();
    if (Worst(copies) > 0) {
        const std::vector<double> pixels = scripted.CopiedPixels();
        std::printf("  %-10s copies in a frame as planned: median %.0f, p99 %.0f, most %.0f; pixels in them: median "
                    "%.0f, most %.0f\n",
                    "", Median(copies), Percentile(copies, 99), Worst(copies), Median(pixels), Worst(pixels));
    }
    std::fflush(stdout);
    return true;
}

bool RunSustained()
{
    std::printf("Sustained, %lld s per surface: the cursor sweeps the whole screen, a click every %lld ms\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(kSustained).count()),
                static_cast<long long>(kClickPeriod.count()));
    std::fflush(stdout);
    bool ran = true;
    for (const Surface& surface : Surfaces()) {
        ran = RunSustainedOnce(surface) && ran;
    }
    return ran;
}

} // namespace

int main(int argc, char** argv)
{
    bool burst = argc == 1;
    bool sustained = argc == 1;
    for (int i = 1; i < argc; ++i) {
        const std::string command = argv[i];
        if (command == "burst") {
            burst = true;
        } else if (command == "sustained") {
            sustained = true;
        } else {
            std::fprintf(stderr, "usage: emberwisp_screen_bench [burst] [sustained]\n");
            return 2;
        }
    }
    const CSparkEngine engine; // loads the default settings
    if (burst) {
        RunBurst();
    }
    if (sustained && !RunSustained()) {
        return 1;
    }
    return 0;
}

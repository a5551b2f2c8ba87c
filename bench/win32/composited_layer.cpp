#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "layer_counter.h"
#include "layer_image.h"
#include "metered_platform.h"
#include "renderer.h"
#include "scenarios.h"
#include "settings.h"
#include "spark.h"
#include "win32_layer.h"
#include "win32_platform.h"
#include "worker_ticks.h"

using namespace bench;
using namespace std::chrono_literals;

namespace {

struct Display {
    const char* name;
    SparkDisplay display;
};
constexpr Display kDisplays[] = {{"screen", SparkDisplay::Screen}, {"layer", SparkDisplay::Layer}};

// False, said in the table, when the platform was asked for a layer and could not make one.
bool CanShow(Table& table, const Display& display, Win32Platform& platform)
{
    if (display.display == SparkDisplay::Layer && platform.Layer() == nullptr) {
        table.Add("the layer could not be made", "");
        return false;
    }
    return true;
}

void AddTicks(Table& table, const std::vector<double>& ticks, double p99Target, const char* why)
{
    const double p99 = Percentile(ticks, 99);
    table.Add(Format("render tick (from a wait's end to the next), %zu ticks", ticks.size()),
              Format("p50 %.3f, p99 %.3f ms", Median(ticks), p99), Format("p99 under %.0f ms", p99Target), why,
              p99 < p99Target);
    table.Add("worst render tick", Format("%.3f ms", Worst(ticks)));
}

// The layer's pictures frame by frame, its tiles and points, and what its thread made of them: the
// pictures shown (the newest one handed over, when it had no time for every one) and the time in
// UpdateLayeredWindow. It outlives the layer it observes.
class LayerFigures {
public:
    void Observe(Win32Layer* layer)
    {
        if (layer != nullptr) {
            layer->Observe(&counter_);
        }
    }

    LayerCounts Counts() const { return counter_.Counts(); }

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

    void AddTo(Table& table) const
    {
        const LayerCounts now = counter_.Counts();
        const std::int64_t calls = now.calls;
        if (calls == 0) {
            return;
        }
        const std::int64_t shown = now.picturesShown;
        const double callMs = static_cast<double>(now.microseconds) / 1000.0;
        if (!points_.empty()) {
            table.Add("layer tiles a frame", Format("p50 %.0f, most %.0f", Median(tiles_), Worst(tiles_)));
            table.Add("layer points a frame", Format("p50 %.0f, p99 %.0f, most %.0f", Median(points_),
                                                     Percentile(points_, 99), Worst(points_)));
        }
        table.Add("layer pictures shown of those handed",
                  Format("%lld of %lld", static_cast<long long>(shown), static_cast<long long>(now.picturesHanded)));
        table.Add("UpdateLayeredWindow calls", Format("%lld", static_cast<long long>(calls)));
        table.Add("UpdateLayeredWindow, a call on average", Format("%.3f ms", callMs / static_cast<double>(calls)));
        table.Add("UpdateLayeredWindow, a picture shown on average",
                  Format("%.3f ms", callMs / static_cast<double>(std::max<std::int64_t>(1, shown))));
        table.Add("on Windows: UpdateLayeredWindow calls a picture, and no read-back",
                  Format("%.1f", static_cast<double>(calls) / static_cast<double>(std::max<std::int64_t>(1, shown))));
        table.Add("on Windows: points a call",
                  Format("%.0f", static_cast<double>(now.points) / static_cast<double>(calls)));
    }

private:
    LayerCounter counter_;
    std::vector<double> points_;
    std::vector<double> tiles_;
};

// What one update of the layer costs against its points: squares of sides 1 to 512, moved on every
// update, and a straight line through the times.
void RunLayerCosts(Table& table)
{
    table.Section("layer costs");
    LayerCounter counter;
    const std::unique_ptr<Win32Layer> layer = Win32Layer::Create();
    if (layer == nullptr) {
        table.Add("the layer could not be made", "");
        return;
    }
    layer->Observe(&counter);
    std::vector<double> xs;
    std::vector<double> ys;
    for (const int side : {1, 16, 64, 128, 256, 384, 512}) {
        LayerImage image;
        image.tiles.resize(1);
        image.tiles[0].pixels.assign(static_cast<std::size_t>(side) * side, 0x80402010);
        std::vector<double> times;
        for (int k = 0; k < 15; ++k) {
            image.tiles[0].bounds = {100 + k % 3, 100, 100 + k % 3 + side, 100 + side};
            const LayerCounts before = counter.Counts();
            layer->Show(image);
            // The layer's thread shows it in its own time.
            LayerCounts after = counter.Counts();
            for (int wait = 0; wait < 1000 && after.calls == before.calls; ++wait) {
                std::this_thread::sleep_for(1ms);
                after = counter.Counts();
            }
            times.push_back(static_cast<double>(after.microseconds - before.microseconds) / 1000.0);
        }
        table.Add(Format("%d x %d by UpdateLayeredWindow, moved, median of 15", side, side),
                  Format("%.3f ms", Median(times)));
        xs.push_back(static_cast<double>(side) * side);
        ys.push_back(Median(times));
    }
    layer->Hide();
    const Line line = FitLine(xs, ys);
    table.Add("one call", Format("%.3f ms", line.intercept));
    table.Add("one point", Format("%.2f ns", line.slope * 1e6));
    table.AddConstant("a call in points", line.intercept / line.slope, "kLayerTileCost",
                      static_cast<double>(kLayerTileCost.callInPoints),
                      "a point's cost moves 3x with the machine's load, more than one run can retune; the "
                      "layer's time rows below judge the tiles");
}

void RunLayerBurst(Table& table)
{
    for (const Display& display : kDisplays) {
        // On this screen the layer is judged; drawing on the screen is there to compare with.
        table.Section(Format("layer's burst, %s", display.name), display.display == SparkDisplay::Screen);
        LayerFigures layer;
        Win32Platform real(display.display, g_screenObjects);
        if (!CanShow(table, display, real)) {
            continue;
        }
        layer.Observe(real.Layer());
        g_screenSize = {real.ScreenWidth(), real.ScreenHeight()};
        CountingDisplay counting(real, [&layer](const LayerImage& picture) { layer.AddFrame(picture); });
        PresentSinks sinks(counting, ScreenAccess::Batched);
        const GdiObjectCounts objects = g_screenObjects.Counts();
        std::vector<double> ticks;
        {
            RenderWorkerState screen(real, sinks);
            std::lock_guard lock(g_engineLock);
            for (int life = 0; life < kBurstLives; ++life) {
                StartBurst(screen);
                while (!g_sparks.empty()) {
                    const auto start = Clock::now();
                    RenderTick(screen);
                    ticks.push_back(Ms(Clock::now() - start));
                    // One frame a tick, as the program draws: the display takes each picture in its
                    // own time, which back-to-back frames would wait for.
                    std::this_thread::sleep_until(start + std::chrono::milliseconds(static_cast<int>(kTickMs)));
                }
            }
        }
        table.Add("lives, a whole RenderTick a frame, one frame a tick", Format("%d", kBurstLives));
        AddTicks(table, ticks, 4, "a quarter of the tick, as the layer only hands over");
        table.Add("worst render tick under 4 ms", Worst(ticks) < 4 ? "yes" : "no", "yes",
                  "no tick of the burst stalls on the layer", Worst(ticks) < 4);
        table.Add("screen taken", Format("%d times", counting.Takes()));
        table.Add("screen objects made", Format("%d", g_screenObjects.Counts().made - objects.made));
        layer.AddTo(table);
    }
}

// The drags the layer's pictures are timed over, and what each must show: a picture every period,
// none long after its hand-over, no gap a user would see as a stall.
constexpr int kPictureDrags = 5;
constexpr double kPeriodMs = 1000.0 / 60;
constexpr double kLeastPicturesASecond = 59;
constexpr double kMostGapMs = 50;
constexpr double kShownWithinMs = 2 * kPeriodMs;

// One picture the layer showed: when it was handed over and when its showing ended.
struct Showing {
    Clock::time_point handedAt;
    Clock::time_point shownAt;
};

// Keeps each picture the layer it observes shows; it outlives that layer.
class ShowingsKept final : public LayerObserver {
public:
    void PictureHanded() override {}
    void WindowUpdated(std::int64_t, std::chrono::microseconds) override {}
    void PictureShown(std::chrono::microseconds delay) override
    {
        const Clock::time_point now = Clock::now();
        std::lock_guard lock(mutex_);
        showings_.push_back({now - delay, now});
    }

    // Those kept so far, which it then forgets.
    std::vector<Showing> Take()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(showings_, {});
    }

private:
    std::mutex mutex_;
    std::vector<Showing> showings_;
};

// The layer's pictures over one drag, from the pictures it showed that were handed over in the
// drag, from `from` to `until` (a drag begins as the last one's sparks are taken off): how many a
// second from the first, the gaps between the ends of their showings, and the time from each
// hand-over to the end of its showing.
struct PictureFigures {
    double perSecond = 0;
    std::vector<double> gaps;
    std::vector<double> shownAfter;
};

PictureFigures FiguresOf(const std::vector<Showing>& showings, Clock::time_point from, Clock::time_point until)
{
    PictureFigures figures;
    Clock::time_point first;
    Clock::time_point last;
    for (const Showing& showing : showings) {
        if (showing.handedAt < from) {
            continue;
        }
        if (showing.handedAt >= until) {
            break;
        }
        if (figures.shownAfter.empty()) {
            first = showing.handedAt;
        } else {
            figures.gaps.push_back(Ms(showing.shownAt - last));
        }
        last = showing.shownAt;
        figures.shownAfter.push_back(Ms(showing.shownAt - showing.handedAt));
    }
    if (until > first) {
        const double seconds = Ms(until - first) / 1000;
        figures.perSecond = static_cast<double>(figures.shownAfter.size()) / seconds;
    }
    return figures;
}

// Each drag's figures as rows, and whether all of them met their targets.
bool AddPictures(Table& table, const char* drag, const PictureFigures& figures)
{
    const double gapP99 = Percentile(figures.gaps, 99);
    const double gapMost = Worst(figures.gaps);
    const double shownP99 = Percentile(figures.shownAfter, 99);
    table.Add(Format("%s: pictures shown a second", drag), Format("%.1f", figures.perSecond),
              Format("at least %.0f", kLeastPicturesASecond), "a picture each display period",
              figures.perSecond >= kLeastPicturesASecond);
    table.Add(Format("%s: between two pictures shown", drag),
              Format("p50 %.2f, p99 %.2f, most %.2f ms", Median(figures.gaps), gapP99, gapMost),
              Format("most at most %.0f ms", kMostGapMs), "a longer gap shows as a stall", gapMost <= kMostGapMs);
    table.Add(Format("%s: hand-over to showing's end", drag),
              Format("p50 %.2f, p99 %.2f, most %.2f ms", Median(figures.shownAfter), shownP99,
                     Worst(figures.shownAfter)),
              Format("p99 within two periods, %.1f ms", kShownWithinMs), "the sparks stay on the cursor",
              shownP99 <= kShownWithinMs);
    return figures.perSecond >= kLeastPicturesASecond && gapMost <= kMostGapMs && shownP99 <= kShownWithinMs;
}

// The real workers on the layer, drag after drag, timed by what the layer's thread showed.
void RunLayerPictures(Table& table)
{
    table.Section(Format("layer's pictures over %d drags", kPictureDrags));
    ShowingsKept showings;
    Win32Platform real(SparkDisplay::Layer, g_screenObjects);
    if (real.Layer() == nullptr) {
        table.Add("the layer could not be made", "");
        return;
    }
    real.Layer()->Observe(&showings);
    int met = 0;
    double least = 0;
    double mostGap = 0;
    double mostShownP99 = 0;
    for (int drag = 1; drag <= kPictureDrags; ++drag) {
        ScriptedPlatform scripted(real, ScreenAccess::Batched, real.ScreenWidth(), real.ScreenHeight());
        showings.Take();
        const Clock::time_point from = Clock::now();
        const Clock::time_point until = from + kSustained;
        if (!RunWorkersScripted(scripted, "layer")) {
            return;
        }
        const PictureFigures figures = FiguresOf(showings.Take(), from, until);
        met += AddPictures(table, Format("drag %d", drag).c_str(), figures) ? 1 : 0;
        least = drag == 1 ? figures.perSecond : std::min(least, figures.perSecond);
        mostGap = std::max(mostGap, Worst(figures.gaps));
        mostShownP99 = std::max(mostShownP99, Percentile(figures.shownAfter, 99));
    }
    table.Add("drags that met every target", Format("%d of %d", met, kPictureDrags),
              Format("%d of %d", kPictureDrags, kPictureDrags), "every drag, not only on average",
              met == kPictureDrags);
    table.Add("fewest pictures a second, longest gap, longest p99 to showing's end",
              Format("%.1f, %.2f ms, %.2f ms", least, mostGap, mostShownP99));
}

void RunLayerSustained(Table& table)
{
    for (const Display& display : kDisplays) {
        table.Section(Format("layer's drag, %s", display.name), display.display == SparkDisplay::Screen);
        LayerFigures layer;
        Win32Platform real(display.display, g_screenObjects);
        if (!CanShow(table, display, real)) {
            continue;
        }
        layer.Observe(real.Layer());
        ScriptedPlatform scripted(real, ScreenAccess::Batched, real.ScreenWidth(), real.ScreenHeight());
        const GdiObjectCounts objects = g_screenObjects.Counts();
        if (!RunWorkersScripted(scripted, display.name)) {
            continue;
        }
        AddTicks(table, scripted.RenderTicks(), 12, "within the tick, with room to spare");
        const LayerCounts shown = layer.Counts();
        const std::int64_t pictures = shown.picturesShown;
        const double shownAfterMs = real.Layer() != nullptr && pictures > 0
                                        ? static_cast<double>(shown.showDelayMicroseconds) /
                                              static_cast<double>(pictures) / 1000
                                        : 0;
        scripted.Ticks().AddTo(table, kSustained, shownAfterMs);
        if (real.Layer() != nullptr) {
            table.Add("a picture handed over is shown after (added above)",
                      Format("%.2f ms on average, %.2f at most", shownAfterMs,
                             static_cast<double>(shown.showDelayMostMicroseconds) / 1000));
        }
        const std::vector<FrameRecord> frames = scripted.TakeFrames();
        const auto reads = Column(frames, [](const FrameRecord& f) { return f.reads; });
        table.Add("screen reads a frame", Format("p50 %.0f, most %.0f", Median(reads), Worst(reads)));
        table.Add("screen objects made", Format("%d", g_screenObjects.Counts().made - objects.made));
        table.Add("input worker's wait for the lock", Format("p99 %.3f ms", Percentile(scripted.LockWaits(), 99)));
        if (real.Layer() != nullptr) {
            layer.AddTo(table);
        } else if (!frames.empty()) {
            // Each read of the composed desktop on Windows is a read-back, reported at 1-20 ms a
            // call.
            const double p50 = Median(reads);
            table.Add("on Windows, p50 reads' time at 1 and 20 ms a read-back",
                      Format("%.0f and %.0f ms", p50, p50 * 20));
        }
    }
}

} // namespace

void RunCompositedLayer(Table& table)
{
    std::printf("the layer on a composited screen...\n");
    std::fflush(stdout);
    RunLayerCosts(table);
    table.Print();
    RunLayerBurst(table);
    table.Print();
    RunLayerSustained(table);
    table.Print();
    RunLayerPictures(table);
}

/*
 * Turns the records of a run's frames into table rows: counts of screen calls, points copied
 * against points needed, the time of each stage, and a model of the same frames on a composited
 * Windows desktop. Most rows take one column of the records and reduce it to percentiles. The two
 * point counters clip to g_screenSize, so it must still hold the size the frames were drawn at
 * when the rows are made.
 */
#include "frame_figures.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <span>

#include "renderer.h"
#include "screen_sink.h"
#include "win32_screen.h"

using namespace bench;

namespace {

// Published costs of one read of the composed desktop on Windows (see batched_surface.h).
constexpr double kReadBackMs[] = {1, 20};

// The points of the screen inside any of the boxes.
std::int64_t PointsInBoxes(std::span<const PixelRect> boxes, std::int32_t width, std::int32_t height)
{
    // Static so that its memory is kept from frame to frame; assign clears the marks on each call.
    // The shared buffer means two calls must not run at once.
    static std::vector<std::uint8_t> marks;
    marks.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    std::int64_t points = 0;
    for (const PixelRect& box : boxes) {
        // Right and bottom are exclusive, and a box is clipped to the screen: one wholly outside
        // gives an empty loop and adds nothing.
        for (std::int32_t y = std::max(box.top, 0); y < std::min(box.bottom, height); ++y) {
            for (std::int32_t x = std::max(box.left, 0); x < std::min(box.right, width); ++x) {
                std::uint8_t& mark =
                    marks[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
                // Only the first box to reach a point counts it: two 10 x 10 boxes that share 5
                // columns give 100 + 50 = 150 points, not 200.
                points += mark == 0 ? 1 : 0;
                mark = 1;
            }
        }
    }
    return points;
}

// The points of the screen the frame read or wrote, each once: the diamonds of the glows it took
// off and painted, with their centres.
std::int64_t PointsTouched(std::vector<std::int64_t> points, std::int32_t width, std::int32_t height)
{
    // unique drops only neighbouring duplicates, so the sort has to come first. The vector is
    // taken by value, which leaves the record's own order alone.
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return std::count_if(points.begin(), points.end(), [&](std::int64_t point) {
        // A point is packed as y * 65536 + x: 196613 comes apart as y = 3, x = 5. An x of -1 on
        // row 3 comes apart as row 2, x = 65535, which the width test then drops on any narrower
        // screen.
        const std::int64_t y = point / 65536;
        const std::int64_t x = point - y * 65536;
        return x >= 0 && x < width && y >= 0 && y < height;
    });
}

std::string P50AndMost(const std::vector<double>& values)
{
    return Format("p50 %.0f, most %.0f", Median(values), Worst(values));
}

// The format is used once for each figure, so it must hold exactly one conversion, for a double.
std::string P50AndP99(const std::vector<double>& values, const char* format = "%.0f")
{
    return "p50 " + Format(format, Median(values)) + ", p99 " + Format(format, Percentile(values, 99));
}

} // namespace

// With no frames the percentiles come out as 0 and the sums as 0, so the rows are still added and
// the targets count as met.
void AddFrameFigures(Table& table, const std::vector<FrameRecord>& frames)
{
    table.Add("copies in a frame", P50AndMost(Column(frames, [](const FrameRecord& f) { return f.reads; })));
    table.Add("write-backs a frame", P50AndMost(Column(frames, [](const FrameRecord& f) { return f.writes; })));
    table.Add("write-back pieces a frame, each looked at before and after its write",
              P50AndMost(Column(frames, [](const FrameRecord& f) { return f.pieces; })));
    table.Add("screen reads a frame (copies in and looks)",
              P50AndMost(Column(frames, [](const FrameRecord& f) { return f.reads + f.looks; })));
    table.Add("flips a frame (writes and take-backs)",
              P50AndMost(Column(frames, [](const FrameRecord& f) { return f.flips; })));
    table.Add("points copied a frame", P50AndP99(Column(frames, [](const FrameRecord& f) { return f.copied; })));

    std::vector<double> touched;
    std::vector<double> inBoxes;
    std::vector<double> overTouched;
    std::vector<double> overBoxes;
    for (const FrameRecord& frame : frames) {
        const auto copied = static_cast<double>(frame.copied);
        const auto diamonds = static_cast<double>(
            PointsTouched(frame.points, g_screenSize.load().width, g_screenSize.load().height));
        const auto boxes = static_cast<double>(
            PointsInBoxes(frame.boxes, g_screenSize.load().width, g_screenSize.load().height));
        touched.push_back(diamonds);
        inBoxes.push_back(boxes);
        // A frame with nothing to divide by gets a ratio of 0 rather than infinity or NaN. It
        // still counts as a frame in the percentiles, and pulls them down.
        overTouched.push_back(diamonds > 0 ? copied / diamonds : 0.0);
        overBoxes.push_back(boxes > 0 ? copied / boxes : 0.0);
    }
    table.Add("points touched a frame (read or written: the glows' diamonds)", P50AndP99(touched));
    // Copies join while the points a join adds cost less than the call it saves.
    const std::string joined = Format("copies join while a join adds fewer points than a call is worth (%lld), "
                                      "so scattered boxes share a wide copy; the frame times judge it",
                                      static_cast<long long>(ScreenCopyCost(DesktopIsComposited()).callInPoints));
    // A frame that copies 900 points to touch 400 has a ratio of 2.25. By nearest rank, p99 of 150
    // frames is the 149th smallest, so one frame may go over 3 without a miss. The joined text
    // goes in as the known reason, so a miss here is marked known.
    table.Add("copied / touched", P50AndP99(overTouched, "%.2f"), "p99 at most 3",
              "the copies stay near what the sparks touch", Percentile(overTouched, 99) <= 3, joined);
    table.Add("points in the boxes the frame names (squares)", P50AndP99(inBoxes));
    table.Add("copied / points in the boxes", P50AndP99(overBoxes, "%.2f"), "p99 at most 3",
              "the copies stay near the boxes drawn in", Percentile(overBoxes, 99) <= 3, joined);

    const auto read = Column(frames, [](const FrameRecord& f) { return f.readMs; });
    // What is left of the frame once copy in and write-back are taken off: 3.0 ms with 0.8 and 1.2
    // leaves 1.0. It is worked out frame by frame, so the medians of the three rows need not add
    // up to a median frame.
    const auto memory = Column(frames, [](const FrameRecord& f) { return f.frameMs - f.readMs - f.writeMs; });
    const auto write = Column(frames, [](const FrameRecord& f) { return f.writeMs; });
    table.Add("copy in", P50AndP99(read, "%.3f") + " ms");
    table.Add("work in memory", P50AndP99(memory, "%.3f") + " ms");
    table.Add("write-back", P50AndP99(write, "%.3f") + " ms");
    table.Add("read-to-write (longest from an area's copy to its write-back)",
              P50AndP99(Column(frames, [](const FrameRecord& f) { return f.readToWriteMs; }), "%.3f") + " ms");
    // These times are kept per piece, so the frames' lists are run together and the percentiles
    // are over pieces: a frame with many pieces weighs more than one with few.
    std::vector<double> lookToWrite;
    std::vector<double> writeToLook;
    for (const FrameRecord& frame : frames) {
        lookToWrite.insert(lookToWrite.end(), frame.lookToWriteMs.begin(), frame.lookToWriteMs.end());
        writeToLook.insert(writeToLook.end(), frame.writeToLookMs.begin(), frame.writeToLookMs.end());
    }
    table.Add(Format("look to write on the screen (a paint in it is kept), %zu pieces", lookToWrite.size()),
              P50AndP99(lookToWrite, "%.3f") + " ms");
    table.Add("write to the look after it (a paint in it is lost), client side",
              P50AndP99(writeToLook, "%.4f") + " ms");
    // The sum starts from 0LL because accumulate keeps its total in the type of the start value; a
    // plain 0 would squeeze it into an int at each step.
    table.Add("points whose write was taken back",
              Format("%lld", static_cast<long long>(std::accumulate(frames.begin(), frames.end(), 0LL,
                                                                    [](long long sum, const FrameRecord& f) {
                                                                        return sum + f.takenBack;
                                                                    }))));
    // Summed over the whole run with a target of zero, so a single misstep in one frame misses it.
    const auto missteps = std::accumulate(frames.begin(), frames.end(), 0LL,
                                          [](long long sum, const FrameRecord& f) { return sum + f.missteps; });
    table.Add("write-back calls not the step it told", Format("%lld", missteps), "none",
              "each look and flip is counted as the step it is", missteps == 0);
    // On a composited Windows desktop the copies and the looks would cost a read-back each; the
    // rest is taken as measured here.
    for (const double readBack : kReadBackMs) {
        // The measured read and look times are swapped for a fixed price per call. A 3.0 ms frame
        // with 0.8 ms in 2 reads and 0.4 ms in 6 looks becomes 1.8 + 8 = 9.8 ms at 1 ms a
        // read-back, and 161.8 ms at 20.
        const auto modelled = Column(frames, [readBack](const FrameRecord& f) {
            return f.frameMs - f.readMs - f.lookMs + (f.reads + f.looks) * readBack;
        });
        // A frame that takes exactly kTickMs still fits.
        const auto fit = std::count_if(modelled.begin(), modelled.end(), [](double ms) { return ms <= kTickMs; });
        table.Add(Format("Windows model, %.0f ms a read-back: frame", readBack),
                  Format("p50 %.1f, worst %.1f ms", Median(modelled), Worst(modelled)));
        table.Add(Format("Windows model, %.0f ms a read-back: frames that fit the tick", readBack),
                  Format("%lld of %zu", static_cast<long long>(fit), modelled.size()));
    }
}

/*
 * Times a read, a flip and an EndWrite together on screen squares of growing size, and takes the
 * median time for each size. FitLine turns those medians into a cost per call and a cost per
 * pixel. Their ratio, a call's worth in pixels, is set beside the constant the copy planning uses.
 * The rows go into the caller's table, under one section.
 */
#include <cstdio>
#include <memory>
#include <vector>

#include "scenarios.h"
#include "screen_sink.h"
#include "win32_screen.h"

using namespace bench;

// A straight line through the times of square copies in and out: the intercept is one call, the
// slope one pixel.
void RunCopyCosts(Table& table)
{
    std::printf("copy costs...\n");
    std::fflush(stdout);
    table.Section("costs");
    const std::unique_ptr<AreaScreen> screen = TakeScreenAreas();
    constexpr int kSides[] = {1, 4, 16, 32, 64, 128, 256, 512};
    // Sized for the largest side in kSides, since one buffer serves each read; a larger side needs
    // a larger buffer here.
    std::vector<ColorRef> pixels(512 * 512);
    // A write-back flips what changed; a change of nothing costs what any other does.
    const std::vector<ColorRef> unchanged(pixels.size(), 0);
    std::vector<double> sizes;
    std::vector<double> times;
    for (const int side : kSides) {
        const PixelRect area{100, 100, 100 + side, 100 + side};
        std::vector<double> runs;
        // With 41 runs the nearest rank is ceil(20.5) = 21, the true middle, so a few runs slowed
        // by other work don't move the figure.
        for (int run = 0; run < 41; ++run) {
            const auto start = Clock::now();
            screen->Read(area, pixels.data());
            screen->Flip(area, unchanged.data());
            screen->EndWrite();
            runs.push_back(Ms(Clock::now() - start));
        }
        table.Add(Format("%d x %d read in and written back, median of 41", side, side),
                  Format("%.3f ms", Median(runs)));
        sizes.push_back(static_cast<double>(area.Size()));
        times.push_back(Median(runs));
    }
    const Line line = FitLine(sizes, times);
    table.Add("one call", Format("%.1f us", line.intercept * 1000));
    table.Add("one pixel", Format("%.2f ns", line.slope * 1e6));
    // Intercept over slope: 0.05 ms a call and 0.00001 ms a pixel would make a call worth 5,000
    // pixels.
    table.AddConstant("a call in pixels", line.intercept / line.slope, "kScreenCopyCost",
                      static_cast<double>(kScreenCopyCost.callInPoints),
                      "a pixel's cost moves about 2x with the machine's load; kept, as it also sizes the "
                      "write-back's pieces near the 4,000 points that go to the X server with their look");
    table.Add("a call in pixels, composited Windows (published)",
              Format("kCompositedScreenCopyCost %lld", static_cast<long long>(kCompositedScreenCopyCost.callInPoints)));
    table.Add("a call in pixels, as this desktop plans",
              Format("%lld", static_cast<long long>(ScreenCopyCost(DesktopIsComposited()).callInPoints)));
}

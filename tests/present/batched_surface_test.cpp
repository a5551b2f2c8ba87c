#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <random>
#include <vector>

#include "batched_surface.h"
#include "memory_surface.h"
#include "screen_sink.h"

namespace {

constexpr PixelRect kBounds{0, 0, 400, 300};
constexpr ColorRef kBackground = 0x00101010;

using Step = MemoryAreaScreen::Step;

class BatchedSurfaceTest : public ::testing::Test {
protected:
    BatchedSurfaceTest() : picture_(kBounds.right, kBounds.bottom, kBackground)
    {
        auto areas = std::make_unique<MemoryAreaScreen>(picture_);
        areas_ = areas.get();
        batch_ = std::make_unique<BatchedSurface>(std::move(areas), kScreenCopyCost);
    }

    // A frame over one small area that writes the points given.
    void FrameWrites(std::initializer_list<RepaintedPoint> points)
    {
        const PixelRect area{100, 100, 110, 110};
        batch_->Prepare({&area, 1}, kBounds);
        for (const RepaintedPoint& p : points) {
            batch_->SetPixel(p.x, p.y, p.color);
        }
    }

    // Every call was the step the write-back told for it.
    void TearDown() override { EXPECT_EQ(areas_->Missteps(), 0); }

    // Runs `paint` before the n-th call of the step (counted from 1) from now on.
    void PaintBefore(WriteStep kind, int n, std::function<void()> paint)
    {
        areas_->beforeCall = [kind, n, paint = std::move(paint), seen = 0](Step step, const PixelRect&) mutable {
            if (step == kind && ++seen == n) {
                paint();
            }
        };
    }

    MemorySurface picture_;
    MemoryAreaScreen* areas_ = nullptr;
    std::unique_ptr<BatchedSurface> batch_;
};

// Another window repaints under the sparks while the frame runs: every pixel it changed keeps its
// colour, those the frame writes too included, and Flush names the written ones with what they
// show. One copy in and a look at the written pixels; with all of them painted, no flip.
TEST_F(BatchedSurfaceTest, PixelsAnotherPainterChangesDuringTheFrameSurviveAndAreNamed)
{
    const PixelRect area{100, 100, 110, 110};
    batch_->Prepare({&area, 1}, kBounds);
    EXPECT_EQ(batch_->GetPixel(105, 105), 0x00101010u);
    picture_.SetPixel(105, 105, 0x00AA0000); // read by the frame, not written
    picture_.SetPixel(101, 101, 0x00BB0000); // neither read nor written
    picture_.SetPixel(108, 108, 0x00CC0000); // written by the frame afterwards
    batch_->SetPixel(108, 108, 0x00000001);
    batch_->SetPixel(102, 103, 0x00000002);
    batch_->SetPixel(102, 103, 0x00000003);
    EXPECT_EQ(batch_->GetPixel(102, 103), 0x00000003u) << "a read after a write sees the write";
    EXPECT_EQ(batch_->GetPixel(105, 105), 0x00101010u) << "a frame reads its copy";
    // Painted just before the write-back's look: the last moment the look can see.
    PaintBefore(WriteStep::LookBefore, 1, [this] {
        picture_.SetPixel(103, 103, 0x00DD0000); // beside a written pixel
        picture_.SetPixel(102, 103, 0x00EE0000); // written by the frame
    });
    const std::span<const RepaintedPoint> repainted = batch_->Flush();

    EXPECT_EQ(picture_.GetPixel(105, 105), 0x00AA0000u);
    EXPECT_EQ(picture_.GetPixel(101, 101), 0x00BB0000u);
    EXPECT_EQ(picture_.GetPixel(108, 108), 0x00CC0000u);
    EXPECT_EQ(picture_.GetPixel(103, 103), 0x00DD0000u);
    EXPECT_EQ(picture_.GetPixel(102, 103), 0x00EE0000u);
    const std::vector<RepaintedPoint> expected{{102, 103, 0x00EE0000}, {108, 108, 0x00CC0000}};
    EXPECT_EQ(std::vector(repainted.begin(), repainted.end()), expected);
    EXPECT_EQ(areas_->reads, 2) << "the copy and one look, which left nothing to write";
    EXPECT_EQ(areas_->flips, 0);
    EXPECT_TRUE(batch_->Flush().empty()) << "a Flush names only its own frame's points";
}

// A write-back goes out in pieces near its written points, each looked at just before it is
// written, not as the bounds of all of them: two corners of a large area are two small pieces,
// and the point painted since the copy is left as painted.
TEST_F(BatchedSurfaceTest, AWriteBackIsLookedAtAndWrittenPieceByPieceNearItsPoints)
{
    const PixelRect area{0, 0, 300, 200};
    batch_->Prepare({&area, 1}, kBounds);
    batch_->SetPixel(1, 1, 0x00000001);
    batch_->SetPixel(2, 1, 0x00000002);
    batch_->SetPixel(298, 198, 0x00000003);
    picture_.SetPixel(298, 198, 0x00EE0000);
    const int copied = areas_->reads;
    const std::int64_t pixelsCopied = areas_->pixelsRead;
    const std::span<const RepaintedPoint> repainted = batch_->Flush();
    EXPECT_EQ(areas_->reads - copied, 3) << "a look before and after the first piece's flip, one before the second's";
    EXPECT_LE(areas_->pixelsRead - pixelsCopied, 32);
    EXPECT_EQ(areas_->flips, 1);
    EXPECT_EQ(areas_->writes, 1);
    EXPECT_EQ(picture_.GetPixel(1, 1), 0x00000001u);
    EXPECT_EQ(picture_.GetPixel(2, 1), 0x00000002u);
    EXPECT_EQ(picture_.GetPixel(298, 198), 0x00EE0000u);
    EXPECT_EQ(std::vector(repainted.begin(), repainted.end()), (std::vector<RepaintedPoint>{{298, 198, 0x00EE0000}}));
}

// Another window paints between a piece's look and its write, where the frame writes and beside:
// the write flips the frame's change onto the new colours, the look after it sees that, and the
// write is taken back there, so every painted point keeps its colour, the frame's own colour
// included, and Flush names the written ones.
TEST_F(BatchedSurfaceTest, APaintBetweenALookAndItsWriteIsTakenBackAndNamed)
{
    FrameWrites({{102, 103, 0x00000001}, {105, 105, 0x00000002}, {107, 107, 0x00000003}});
    PaintBefore(WriteStep::Flip, 1, [this] {
        picture_.SetPixel(102, 103, 0x00EE0000);
        picture_.SetPixel(104, 104, 0x00DD0000);
        picture_.SetPixel(107, 107, 0x00000003);
    });
    const int copied = areas_->reads;
    const std::span<const RepaintedPoint> repainted = batch_->Flush();

    EXPECT_EQ(picture_.GetPixel(102, 103), 0x00EE0000u);
    EXPECT_EQ(picture_.GetPixel(104, 104), 0x00DD0000u);
    EXPECT_EQ(picture_.GetPixel(105, 105), 0x00000002u);
    EXPECT_EQ(picture_.GetPixel(107, 107), 0x00000003u);
    const std::vector<RepaintedPoint> expected{{102, 103, 0x00EE0000}, {107, 107, 0x00000003}};
    EXPECT_EQ(std::vector(repainted.begin(), repainted.end()), expected);
    EXPECT_EQ(areas_->flips, 2) << "the write and one take-back";
    EXPECT_EQ(areas_->pointsFlipped, 3 + 2);
    EXPECT_EQ(areas_->reads - copied, 3) << "one before the write, one after it and one after the take-back";
}

// A window that paints again in the moment before a take-back, the point taken back or another
// the frame wrote: the next look sees it, and every point ends in its last paint.
TEST_F(BatchedSurfaceTest, APaintJustBeforeATakeBackIsSeenByTheNextLook)
{
    FrameWrites({{102, 103, 0x00000001}, {105, 105, 0x00000002}, {107, 107, 0x00000003}});
    int takeBacks = 0;
    const int copied = areas_->reads;
    areas_->beforeCall = [&](Step step, const PixelRect&) {
        if (step == WriteStep::Flip) {
            picture_.SetPixel(102, 103, 0x00EE0000);
        } else if (step == WriteStep::TakeBack && ++takeBacks == 1) {
            picture_.SetPixel(102, 103, 0x00DD0000);
            picture_.SetPixel(105, 105, 0x00CC0000);
        }
    };
    const std::span<const RepaintedPoint> repainted = batch_->Flush();

    EXPECT_EQ(picture_.GetPixel(102, 103), 0x00DD0000u);
    EXPECT_EQ(picture_.GetPixel(105, 105), 0x00CC0000u);
    EXPECT_EQ(picture_.GetPixel(107, 107), 0x00000003u);
    const std::vector<RepaintedPoint> expected{{102, 103, 0x00DD0000}, {105, 105, 0x00CC0000}};
    EXPECT_EQ(std::vector(repainted.begin(), repainted.end()), expected);
    EXPECT_EQ(takeBacks, 2);
    EXPECT_EQ(areas_->pointsFlipped, 3 + 1 + 1) << "(105, 105), painted after its flip, is left as it shows";
    EXPECT_EQ(areas_->reads - copied, 4) << "one before the write, one after it and one after each take-back";
}

// A call of the write-back that fails leaves the frame's points owed, not lost: the screen shows
// what it showed before the write, a point painted meanwhile keeps its paint, and the next frame
// that can read the screen writes the rest, even with nothing of its own to draw.
TEST_F(BatchedSurfaceTest, AWriteBackThatFailsIsOwedAndMadeAtTheNextFrame)
{
    struct Case {
        const char* name;
        WriteStep fails;
        int nth;
    };
    const Case cases[] = {
        {"the look before", WriteStep::LookBefore, 1},
        {"the flip", WriteStep::Flip, 1},
        {"the look after the flip", WriteStep::LookAfter, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::fill(picture_.Pixels().begin(), picture_.Pixels().end(), kBackground);
        FrameWrites({{102, 103, 0x00000001}, {105, 105, 0x00000002}, {107, 107, 0x00000003}});
        picture_.SetPixel(102, 103, 0x00EE0000);
        areas_->beforeCall = [this, painted = false](Step step, const PixelRect&) mutable {
            if (step == WriteStep::Flip && !painted) {
                painted = true;
                picture_.SetPixel(107, 107, 0x00DD0000);
            }
        };
        areas_->fails = [&c, seen = 0](Step step, const PixelRect&) mutable {
            return step == c.fails && ++seen == c.nth;
        };
        batch_->Flush();
        areas_->fails = nullptr;
        EXPECT_EQ(picture_.GetPixel(105, 105), kBackground);
        EXPECT_TRUE(batch_->Owes());

        batch_->Prepare({}, kBounds);
        EXPECT_EQ(batch_->GetPixel(105, 105), 0x00000002u) << "the frame sees what it owes";
        batch_->Flush();
        EXPECT_EQ(picture_.GetPixel(102, 103), 0x00EE0000u);
        EXPECT_EQ(picture_.GetPixel(105, 105), 0x00000002u);
        EXPECT_EQ(picture_.GetPixel(107, 107), 0x00DD0000u);
        EXPECT_FALSE(batch_->Owes());
    }
}

// A take-back that fails leaves its point showing its paint flipped by the frame's change, neither
// the paint nor the frame's colour: Flush names the point with its paint, and the next frame that
// reaches the screen flips it back to that paint, unless another program has painted it again.
TEST_F(BatchedSurfaceTest, ATakeBackThatFailsIsNamedWithItsPaintAndMadeAtTheNextFrame)
{
    for (const bool paintedAgain : {false, true}) {
        SCOPED_TRACE(paintedAgain ? "painted again before the next frame" : "left as painted");
        std::fill(picture_.Pixels().begin(), picture_.Pixels().end(), kBackground);
        FrameWrites({{105, 105, 0x00000002}, {107, 107, 0x00000003}});
        PaintBefore(WriteStep::Flip, 1, [this] { picture_.SetPixel(107, 107, 0x00DD0000); });
        areas_->fails = [](Step step, const PixelRect&) { return step == WriteStep::TakeBack; };
        const std::span<const RepaintedPoint> repainted = batch_->Flush();
        EXPECT_EQ(std::vector(repainted.begin(), repainted.end()),
                  (std::vector<RepaintedPoint>{{107, 107, 0x00DD0000}}));
        EXPECT_EQ(picture_.GetPixel(107, 107), 0x00CD1013u) << "the paint XOR the background XOR the frame's colour";
        EXPECT_TRUE(batch_->Owes());

        areas_->fails = nullptr;
        const ColorRef last = paintedAgain ? 0x00CC0000 : 0x00DD0000;
        if (paintedAgain) {
            picture_.SetPixel(107, 107, last);
        }
        batch_->Prepare({}, kBounds);
        EXPECT_EQ(batch_->GetPixel(107, 107), last) << "the frame sees the paint";
        batch_->Flush();
        EXPECT_EQ(picture_.GetPixel(105, 105), 0x00000002u);
        EXPECT_EQ(picture_.GetPixel(107, 107), last);
        EXPECT_FALSE(batch_->Owes());
    }
}

// While the screen cannot be read at all, a frame sees what the last frames left at the points
// they wrote, and the restores it makes there are owed; nothing else is read or written. Once the
// screen can be read again they are made, but where another program painted meanwhile.
TEST_F(BatchedSurfaceTest, WhileTheScreenCannotBeReadTheRestoresAreOwed)
{
    FrameWrites({{102, 103, 0x00000001}, {105, 105, 0x00000002}});
    batch_->Flush();
    bool failing = true;
    areas_->fails = [&failing](Step, const PixelRect&) { return failing; };
    for (int frame = 0; frame < 3; ++frame) {
        const PixelRect area{100, 100, 110, 110};
        batch_->Prepare({&area, 1}, kBounds);
        EXPECT_EQ(batch_->GetPixel(102, 103), frame == 0 ? 0x00000001u : kBackground);
        EXPECT_EQ(batch_->GetPixel(107, 107), kInvalidColor);
        batch_->SetPixel(102, 103, kBackground);
        batch_->SetPixel(105, 105, kBackground);
        batch_->SetPixel(107, 107, 0x00000003);
        batch_->Flush();
        EXPECT_TRUE(batch_->Owes());
    }
    picture_.SetPixel(105, 105, 0x00CC0000);
    failing = false;
    batch_->Prepare({}, kBounds);
    batch_->Flush();
    EXPECT_EQ(picture_.GetPixel(102, 103), kBackground);
    EXPECT_EQ(picture_.GetPixel(105, 105), 0x00CC0000u);
    EXPECT_EQ(picture_.GetPixel(107, 107), kBackground);
    EXPECT_FALSE(batch_->Owes());
}

// On a screen of 16 bits a point, a colour reads back with its low bits changed. The write-back
// sees its own colour in what the screen stores, and the next frame sees the colour it wrote
// there, so that its restores match; a colour the screen stores differently is still a paint.
TEST_F(BatchedSurfaceTest, AScreenOfFewerBitsShowsTheFramesColoursAsItStoresThem)
{
    for (const ScreenFormat format : {kHighColor565, kHighColor555}) {
        SCOPED_TRACE(testing::Message() << format.greenBits << " bits of green");
        std::fill(picture_.Pixels().begin(), picture_.Pixels().end(), format.Stored(kBackground));
        auto areas = std::make_unique<MemoryAreaScreen>(picture_, format);
        areas_ = areas.get();
        batch_ = std::make_unique<BatchedSurface>(std::move(areas), kScreenCopyCost);
        const ColorRef glow = 0x00639DF1; // no channel stored exactly
        FrameWrites({{102, 103, glow}, {105, 105, glow}});
        EXPECT_TRUE(batch_->Flush().empty()) << "its own colours are no paint";
        EXPECT_EQ(picture_.GetPixel(102, 103), format.Stored(glow));

        picture_.SetPixel(105, 105, format.Stored(0x00EE0000));
        FrameWrites({});
        EXPECT_EQ(batch_->GetPixel(102, 103), glow) << "a frame sees the colour it wrote";
        EXPECT_EQ(batch_->GetPixel(105, 105), format.Stored(0x00EE0000));
        batch_->SetPixel(102, 103, format.Stored(kBackground));
        batch_->Flush();
        EXPECT_EQ(picture_.GetPixel(102, 103), format.Stored(kBackground));
        EXPECT_FALSE(batch_->Owes());
    }
}

// A screen whose format is not known (a palette) is neither read nor written.
TEST_F(BatchedSurfaceTest, AScreenOfAnUnknownFormatIsNeitherReadNorWritten)
{
    auto areas = std::make_unique<MemoryAreaScreen>(picture_, ScreenFormat{});
    areas_ = areas.get();
    batch_ = std::make_unique<BatchedSurface>(std::move(areas), kScreenCopyCost);
    FrameWrites({{102, 103, 0x00000001}});
    EXPECT_EQ(batch_->GetPixel(104, 104), kInvalidColor);
    batch_->Flush();
    EXPECT_EQ(batch_->GetPixel(104, 104), kInvalidColor);
    EXPECT_EQ(areas_->reads + areas_->flips, 0);
    EXPECT_FALSE(batch_->Owes());
}

// Each area is copied in once and, if the frame wrote in it, put back once; a Flush with nothing
// written puts nothing back, and a new frame copies anew.
TEST_F(BatchedSurfaceTest, OneCopyAndAtMostOneWriteBackForEachArea)
{
    const PixelRect areas[] = {{0, 0, 5, 5}, {200, 100, 210, 110}, {395, 295, 400, 300}};
    batch_->Prepare(areas, kBounds);
    EXPECT_EQ(areas_->reads, 3);
    for (int k = 0; k < 20; ++k) {
        batch_->SetPixel(k % 5, k / 5, 0x00000007);
        batch_->SetPixel(399, 299, 0x00000008 + static_cast<ColorRef>(k));
    }
    EXPECT_EQ(areas_->reads, 3);
    batch_->Flush();
    EXPECT_EQ(areas_->writes, 2);
    EXPECT_EQ(areas_->pointsFlipped, 21);
    batch_->Flush();
    EXPECT_EQ(areas_->writes, 2) << "nothing is put back twice";

    picture_.SetPixel(2, 2, 0x00000009);
    const int reads = areas_->reads;
    batch_->Prepare(areas, kBounds);
    EXPECT_EQ(batch_->GetPixel(2, 2), 0x00000009u) << "a new frame reads the screen anew";
    EXPECT_EQ(areas_->reads - reads, 3);
}

// Points no area holds: outside the screen they read kInvalidColor at no cost. Within a frame a
// point inside the screen is copied in on its own and kept to the end of the frame; between
// frames (the input worker's read under the cursor) each read looks at the screen as it is then,
// and a write copies its point in and puts it back at once.
TEST_F(BatchedSurfaceTest, APointOutsideEveryAreaIsCopiedAloneAndOutsideTheScreenIsInvalid)
{
    EXPECT_EQ(batch_->ColorAt(-1, 5, kBounds), kInvalidColor);
    EXPECT_EQ(batch_->ColorAt(400, 5, kBounds), kInvalidColor);
    batch_->SetPixel(5, 300, 0x00000001);
    EXPECT_EQ(areas_->reads, 0);

    picture_.SetPixel(50, 60, 0x00123456);
    EXPECT_EQ(batch_->ColorAt(50, 60, kBounds), 0x00123456u);
    picture_.SetPixel(50, 60, 0x00654321);
    EXPECT_EQ(batch_->ColorAt(50, 60, kBounds), 0x00654321u);
    EXPECT_EQ(areas_->reads, 2);
    EXPECT_EQ(areas_->pixelsRead, 2);
    batch_->SetPixel(51, 60, 0x00000005);
    EXPECT_EQ(picture_.GetPixel(51, 60), 0x00000005u);
    EXPECT_EQ(areas_->writes, 1);

    const int reads = areas_->reads;
    batch_->Prepare({}, kBounds);
    EXPECT_EQ(batch_->GetPixel(50, 60), 0x00654321u);
    picture_.SetPixel(50, 60, 0x00000000);
    EXPECT_EQ(batch_->GetPixel(50, 60), 0x00654321u) << "within a frame the copy serves";
    EXPECT_EQ(areas_->reads - reads, 1);
    batch_->Flush();
    EXPECT_EQ(areas_->writes, 1);
}

// A copy that fails is neither read nor written: nothing reaches the screen that was not read.
TEST_F(BatchedSurfaceTest, AnAreaThatCannotBeCopiedReadsInvalidAndPutsNothingBack)
{
    areas_->fails = [](Step, const PixelRect&) { return true; };
    const PixelRect area{10, 10, 20, 20};
    batch_->Prepare({&area, 1}, kBounds);
    EXPECT_EQ(batch_->GetPixel(12, 12), kInvalidColor);
    batch_->SetPixel(12, 12, 0x00FFFFFF);
    batch_->Flush();
    EXPECT_EQ(areas_->flips, 0);
    EXPECT_FALSE(batch_->Owes());
    EXPECT_EQ(picture_.GetPixel(12, 12), 0x00101010u);
}

// The write-back's rectangles hold exactly the written pixels, however they are scattered, and
// whatever colours the frame writes, its points' own among them.
TEST_F(BatchedSurfaceTest, TheWriteBackCoversExactlyTheWrittenPixels)
{
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
        std::mt19937 rng(seed);
        for (int round = 0; round < 25; ++round) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", round " << round);
            const PixelRect area{20, 30, 60, 70};
            batch_->Prepare({&area, 1}, kBounds);
            std::vector<ColorRef> expected = picture_.Pixels();
            std::vector<bool> written(expected.size(), false);
            const int writes = std::uniform_int_distribution<int>(1, 400)(rng);
            for (int k = 0; k < writes; ++k) {
                const int x = std::uniform_int_distribution<int>(20, 59)(rng);
                const int y = std::uniform_int_distribution<int>(30, 69)(rng);
                const std::size_t i = static_cast<std::size_t>(y) * kBounds.right + static_cast<std::size_t>(x);
                // Now and then the colour the point shows already.
                const auto color = k % 7 == 0 ? expected[i] : static_cast<ColorRef>(rng() & 0x00FFFFFF);
                batch_->SetPixel(x, y, color);
                expected[i] = color;
                written[i] = true;
            }
            // Every other point under the area changes behind the frame's back; only a write of
            // the frame's own may undo that.
            for (int y = 30; y < 70; ++y) {
                for (int x = 20; x < 60; ++x) {
                    const std::size_t i = static_cast<std::size_t>(y) * kBounds.right + static_cast<std::size_t>(x);
                    if (!written[i]) {
                        picture_.Pixels()[i] = expected[i] = 0x00ABABAB + static_cast<ColorRef>(round);
                    }
                }
            }
            batch_->Flush();
            ASSERT_EQ(picture_.Pixels(), expected);
        }
    }
}

} // namespace

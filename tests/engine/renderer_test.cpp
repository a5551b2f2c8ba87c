/*
 * Checks how a frame of sparks goes onto a surface and comes off again, down to the order of
 * single pixel reads and writes. Sparks are mostly placed in g_sparks by hand; DrawSparks then
 * undoes the previous images and paints the new ones, and the test compares the recorded calls,
 * the spark's flags and the picture. What a spark needs for its own undo travels with it from one
 * frame to the next: hidden, underColor, paintedColor and savedGlow. A second DrawSparks after
 * ExpireAll therefore has to bring back the starting picture. The colour and the screen size come
 * from the globals g_settings and g_screenSize, so a test changes them before it draws.
 */
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <random>
#include <utility>

#include "engine_fixture.h"
#include "motion.h"
#include "spark_look.h"

namespace {

// Red is the low byte, green the next, blue the third: 0xFF = 255, 0xCB = 203, 0x63 = 99.
constexpr ColorRef kSparkColor = 0x0063CBFF; // the default colour (255, 203, 99)
constexpr ColorRef kBlack = 0;
constexpr ColorRef kWhite = 0x00FFFFFF;

using RendererTest = EngineTest;

// A picture in which every pixel has its own colour, so that a pixel put back in the wrong place
// shows.
void PaintGradient(MemorySurface& picture)
{
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            // One step right adds 7 and one step down adds 0x0500, so (5, 5) gets 0x00103050 + 35
            // + 0x1900 = 0x00104973. The colours stay distinct while 7 * x is below 0x0500, that
            // is up to a width of 183.
            picture.SetPixel(x, y, 0x00103050u + static_cast<ColorRef>(x * 7 + y * 0x0500));
        }
    }
}

// The sparks a motion step would leave: each one where it was, about to expire.
void ExpireAll()
{
    // Equal current and previous positions mark a spark as resting and zero ticks mark it as
    // expired, so the next DrawSparks takes its image off and paints nothing in its place. The
    // sparks stay in the list with their flags, which lets a test look at them afterwards.
    for (Spark& s : g_sparks) {
        s.prevX = s.x;
        s.prevY = s.y;
        s.ticksLeft = 0;
    }
}

// The colour is the one the read returned, so an expected Get also pins what the pixel showed at
// that moment.
PixelCall Get(int x, int y, ColorRef c) { return {PixelCall::Get, x, y, c}; }
PixelCall Set(int x, int y, ColorRef c) { return {PixelCall::Set, x, y, c}; }

// The glow of radius 3 in painting order, column by column, each column top to bottom.
constexpr std::pair<int, int> kRadius3Order[] = {
    {-3, 0},                                               //
    {-2, -1}, {-2, 0},  {-2, 1},                           //
    {-1, -2}, {-1, -1}, {-1, 0}, {-1, 1}, {-1, 2},         //
    {0, -3},  {0, -2},  {0, -1}, {0, 1},  {0, 2},  {0, 3}, //
    {1, -2},  {1, -1},  {1, 0},  {1, 1},  {1, 2},          //
    {2, -1},  {2, 0},   {2, 1},                            //
    {3, 0},
};

// A glow of radius 1 blends its four pixels with an intensity equal to its brightness.
TEST_F(RendererTest, BlendMovesEachChannelTowardTheColourAndWraps)
{
    // Each channel becomes background + (target - background) * intensity / 100, with the division
    // cutting toward zero. For blue on white at 48 that is -156 * 48 / 100 = -74.88, cut to -74,
    // which gives 181. At -48 the sign turns and 255 + 74 = 329 wraps to 73.
    const struct {
        ColorRef background;
        std::int32_t intensity;
        ColorRef blended;
    } cases[] = {
        {kWhite, 48, 0x00B5E7FF},  // 255, 231, 181: blue -74, not -75
        {kBlack, 48, 0x002F617A},  // 122, 97, 47
        {kBlack, 150, 0x0094307E}, // 126, 48, 148: each channel modulo 256
        {kWhite, -48, 0x004917FF}, // 255, 23, 73
        {0x00808080, 100, kSparkColor}, {0x00123456, 0, 0x00123456},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "background 0x" << std::hex << c.background << std::dec << ", intensity "
                                        << c.intensity);
        // Three by three is just large enough for the centre (1, 1) and its four glow pixels. The
        // corner (0, 0) is at distance 2, outside radius 1, and has to keep the background.
        MemorySurface picture(3, 3, c.background);
        g_sparks = {MovedSpark(1, 1, 0, 1, 1, c.intensity)};
        DrawSparks(picture, frame_);
        EXPECT_EQ(picture.GetPixel(2, 1), c.blended);
        EXPECT_EQ(picture.GetPixel(0, 0), c.background);
        EXPECT_EQ(g_sparks[0].savedGlow, std::vector<ColorRef>(4, c.background));
    }
}

TEST_F(RendererTest, BlendOutsideTheScreenSavesTheFailedReadAndChangesNothing)
{
    // The centre sits in the top right corner, so it is itself on the screen while two of its glow
    // pixels are not.
    RecordingSurface screen(kWidth, kHeight, kBlack);
    g_sparks = {MovedSpark(kWidth - 1, 0, 0, 0, 1, 48)};
    DrawSparks(screen, frame_);
    // Glow order: (x-1, y), (x, y-1), (x, y+1), (x+1, y); the second and the last are outside.
    EXPECT_EQ(g_sparks[0].savedGlow, (std::vector<ColorRef>{kBlack, kInvalidColor, kBlack, kInvalidColor}));
    // An unreadable pixel blends as white.
    EXPECT_EQ(screen.calls[5], Set(kWidth - 1, -1, 0x00B5E7FF));
    // Calls 0 and 1 belong to the centre, and glow pixel k, counted from 0, has its read at 2 + 2k
    // and its write at 3 + 2k. The two outside pixels are k = 1 and k = 3, hence the writes 5 and
    // 9.
    EXPECT_EQ(screen.calls[9], Set(kWidth, 0, 0x00B5E7FF));

    ExpireAll();
    DrawSparks(screen, frame_);
    EXPECT_EQ(screen.picture.Pixels(), MemorySurface(kWidth, kHeight, kBlack).Pixels());
}

TEST_F(RendererTest, RadiusOnePaintsCentreThenGlowAndRestoresGlowThenCentre)
{
    RecordingSurface screen(kWidth, kHeight, kBlack);
    // Brightness 40 at radius 1 gives intensity 40. On black that is 255 * 40 / 100 = 102, 203 *
    // 40 / 100 = 81 and 99 * 40 / 100 = 39.
    g_sparks = {MovedSpark(5, 5, 4, 5, 1, 40)};
    constexpr ColorRef kGlow40 = 0x00275166; // 102, 81, 39

    DrawSparks(screen, frame_);

    const std::vector<PixelCall> painted = {
        Get(5, 5, kBlack), Set(5, 5, kSparkColor), //
        Get(4, 5, kBlack), Set(4, 5, kGlow40),     //
        Get(5, 4, kBlack), Set(5, 4, kGlow40),     //
        Get(5, 6, kBlack), Set(5, 6, kGlow40),     //
        Get(6, 5, kBlack), Set(6, 5, kGlow40),
    };
    EXPECT_EQ(screen.calls, painted);
    EXPECT_FALSE(g_sparks[0].hidden);
    EXPECT_EQ(g_sparks[0].underColor, kBlack);
    EXPECT_EQ(g_sparks[0].savedGlow, std::vector<ColorRef>(4, kBlack));

    // The recorder keeps adding to its list, so it is emptied here to leave the undo calls alone
    // in it.
    screen.calls.clear();
    ExpireAll();
    DrawSparks(screen, frame_);

    // Each glow pixel is read first: it goes back only while it still shows the glow.
    const std::vector<PixelCall> undone = {
        Get(5, 5, kSparkColor),                    //
        Get(4, 5, kGlow40),     Set(4, 5, kBlack), //
        Get(5, 4, kGlow40),     Set(5, 4, kBlack), //
        Get(5, 6, kGlow40),     Set(5, 6, kBlack), //
        Get(6, 5, kGlow40),     Set(6, 5, kBlack), //
        Set(5, 5, kBlack),
    };
    // The centre is read first but written last, after the glow. That is the reverse of painting,
    // where the centre was saved and written before the glow.
    EXPECT_EQ(screen.calls, undone);
    EXPECT_TRUE(g_sparks[0].savedGlow.empty());
    // An expired spark keeps its flags until it is removed.
    EXPECT_FALSE(g_sparks[0].hidden);
    EXPECT_EQ(screen.picture.Pixels(), MemorySurface(kWidth, kHeight, kBlack).Pixels());
}

TEST_F(RendererTest, RadiusThreeIntensityDividesBeforeItMultiplies)
{
    // A grey target on black makes every channel equal to the intensity, modulo 256.
    g_settings.colorRed = g_settings.colorGreen = g_settings.colorBlue = 100;
    // The packed colour and the three channel fields describe the same colour and have to change
    // together: 100 is 0x64. With a target of 100 on black, 100 * intensity / 100 is the intensity
    // itself, so the written channel shows it directly.
    g_settings.sparkColor = 0x00646464;
    const struct {
        std::int32_t brightness;
        int byDistance[3];
    } cases[] = {
        {50, {48, 32, 16}}, {20, {18, 12, 6}},      {100, {99, 66, 33}},
        {2, {0, 0, 0}},     {-50, {208, 224, 240}}, // -48, -32, -16
    };
    // The intensity is brightness / 3 in whole numbers, times 4 - distance. Brightness 50 gives
    // 16, then 48, 32 and 16 at distances 1, 2 and 3; multiplying first would give 50 at distance
    // 1. Brightness 2 gives 0, so the glow pixels are written but stay black. Brightness -50 gives
    // -16, and -48 wraps to 208.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "brightness " << c.brightness);
        RecordingSurface screen(kWidth, kHeight, kBlack);
        g_sparks = {MovedSpark(8, 6, 7, 6, 3, c.brightness)};

        DrawSparks(screen, frame_);

        // A glow of radius r has 2 * r * (r + 1) pixels, 24 for radius 3. With a read and a write
        // for each, and two calls for the centre, that makes 50.
        ASSERT_EQ(screen.calls.size(), 2u + 2u * 24u);
        EXPECT_EQ(screen.calls[1], Set(8, 6, 0x00646464));
        for (std::size_t k = 0; k < 24; ++k) {
            const auto [i, j] = kRadius3Order[k];
            // The glow is a diamond, so distance counts steps along the axes: (-2, 1) is at
            // distance 3 and takes the weakest intensity.
            const int distance = std::abs(i) + std::abs(j);
            const auto channel = static_cast<ColorRef>(c.byDistance[distance - 1]);
            EXPECT_EQ(screen.calls[2 + 2 * k], Get(8 + i, 6 + j, kBlack)) << "glow pixel " << k;
            // The factor copies the channel into all three bytes: 48 is 0x30 and gives 0x00303030.
            // Channels stay below 256, so nothing carries into the next byte.
            EXPECT_EQ(screen.calls[3 + 2 * k], Set(8 + i, 6 + j, channel * 0x010101u)) << "glow pixel " << k;
        }
        EXPECT_EQ(g_sparks[0].savedGlow.size(), 24u);
    }
}

TEST_F(RendererTest, SparksWithoutGlowAreOnePixel)
{
    const struct {
        const char* name;
        std::int32_t radius;
        bool dark;
    } cases[] = {{"radius 0", 0, false}, {"radius below 0", -5, false}, {"dark with radius 2", 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSurface screen(kWidth, kHeight, kBlack);
        Spark s = MovedSpark(5, 5, 4, 5, c.radius, 50);
        // A dark spark keeps its radius of 2, so here the flag and not the radius has to suppress
        // the glow.
        s.extinguished = c.dark;
        g_sparks = {s};

        DrawSparks(screen, frame_);

        EXPECT_EQ(screen.calls, (std::vector<PixelCall>{Get(5, 5, kBlack), Set(5, 5, kSparkColor)}));
        EXPECT_FALSE(g_sparks[0].hidden);
        EXPECT_TRUE(g_sparks[0].savedGlow.empty());

        screen.calls.clear();
        ExpireAll();
        DrawSparks(screen, frame_);
        EXPECT_EQ(screen.calls, (std::vector<PixelCall>{Get(5, 5, kSparkColor), Set(5, 5, kBlack)}));
    }
}

TEST_F(RendererTest, UndoRunsFirstToLastAndPaintRunsLastToFirst)
{
    RecordingSurface screen(kWidth, kHeight, kBlack);
    // Three separate points make the list order readable from the calls. The two passes run in
    // opposite directions so that overlapping images come off like a stack: the first spark in the
    // list is painted last, on top, and has to be undone first.
    g_sparks = {MovedSpark(2, 2, 1, 2), MovedSpark(4, 2, 3, 2), MovedSpark(6, 2, 5, 2)};

    DrawSparks(screen, frame_);
    EXPECT_EQ(screen.calls,
              (std::vector<PixelCall>{Get(6, 2, kBlack), Set(6, 2, kSparkColor), Get(4, 2, kBlack),
                                      Set(4, 2, kSparkColor), Get(2, 2, kBlack), Set(2, 2, kSparkColor)}));

    screen.calls.clear();
    ExpireAll();
    DrawSparks(screen, frame_);
    EXPECT_EQ(screen.calls, (std::vector<PixelCall>{Get(2, 2, kSparkColor), Set(2, 2, kBlack), Get(4, 2, kSparkColor),
                                                    Set(4, 2, kBlack), Get(6, 2, kSparkColor), Set(6, 2, kBlack)}));
}

TEST_F(RendererTest, OfTwoSparksOnOnePointTheLaterIsPainted)
{
    RecordingSurface screen(kWidth, kHeight);
    PaintGradient(screen.picture);
    const std::vector<ColorRef> original = screen.picture.Pixels();
    const ColorRef under = screen.picture.GetPixel(5, 5);
    g_sparks = {MovedSpark(5, 5, 4, 5), MovedSpark(5, 5, 5, 4)};

    DrawSparks(screen, frame_);

    // The later spark is painted first and saves the true background. The earlier one then reads
    // the spark colour and stays hidden. Had it saved that colour as its background, undoing it
    // could leave a spark-coloured pixel behind.
    EXPECT_EQ(screen.calls, (std::vector<PixelCall>{Get(5, 5, under), Set(5, 5, kSparkColor), Get(5, 5, kSparkColor)}));
    EXPECT_TRUE(g_sparks[0].hidden);
    EXPECT_FALSE(g_sparks[1].hidden);

    ExpireAll();
    DrawSparks(screen, frame_);
    EXPECT_EQ(screen.picture.Pixels(), original);
}

TEST_F(RendererTest, GlowOverAnotherSparksCentreIsUndoneExactly)
{
    // A glow of radius 2 at (5, 5) covers the centre (6, 5) of a plain spark, whichever of the two
    // is painted first.
    for (const bool glowFirstInList : {true, false}) {
        SCOPED_TRACE(glowFirstInList ? "glowing spark first in the list" : "glowing spark last in the list");
        RecordingSurface screen(kWidth, kHeight);
        PaintGradient(screen.picture);
        const std::vector<ColorRef> original = screen.picture.Pixels();
        const Spark glowing = MovedSpark(5, 5, 4, 5, 2, 50);
        const Spark plain = MovedSpark(6, 5, 6, 4);
        // List order decides paint order, so swapping the two sparks covers both ways of
        // overlapping.
        g_sparks = glowFirstInList ? std::vector<Spark>{glowing, plain} : std::vector<Spark>{plain, glowing};

        DrawSparks(screen, frame_);
        const Spark& paintedGlow = g_sparks[glowFirstInList ? 0 : 1];
        const Spark& paintedPlain = g_sparks[glowFirstInList ? 1 : 0];
        ASSERT_FALSE(paintedGlow.hidden);
        ASSERT_FALSE(paintedPlain.hidden);
        // Blending the spark colour toward itself changes nothing, so a glow laid over the plain
        // centre leaves that pixel in the spark colour, yet still saves it.
        if (glowFirstInList) {
            // The plain spark was painted first: the glow saved its centre.
            EXPECT_EQ(std::count(paintedGlow.savedGlow.begin(), paintedGlow.savedGlow.end(), kSparkColor), 1);
        } else {
            // The glow was painted first: the plain spark saved the blended pixel.
            EXPECT_NE(paintedPlain.underColor, original[5 * kWidth + 6]);
        }

        // With the glow first in the list, its undo puts the spark colour back at (6, 5), and the
        // plain spark then finds its own colour there and restores the background. The other way
        // round, the plain spark gives back the blended pixel, which the glow recognises as its
        // own and replaces with the original.
        ExpireAll();
        DrawSparks(screen, frame_);
        EXPECT_EQ(screen.picture.Pixels(), original);
    }
}

TEST_F(RendererTest, APixelAlreadyInTheSparkColourHidesTheSpark)
{
    RecordingSurface screen(kWidth, kHeight, kBlack);
    screen.picture.SetPixel(5, 5, kSparkColor);
    const std::vector<ColorRef> original = screen.picture.Pixels();
    g_sparks = {MovedSpark(5, 5, 4, 5, 2, 50)};

    DrawSparks(screen, frame_);

    // A single read and no write: a spark that finds its colour already at its centre gives up its
    // glow as well, despite radius 2.
    EXPECT_EQ(screen.calls, (std::vector<PixelCall>{Get(5, 5, kSparkColor)}));
    EXPECT_TRUE(g_sparks[0].hidden);
    EXPECT_TRUE(g_sparks[0].savedGlow.empty());
    EXPECT_EQ(screen.picture.Pixels(), original);
}

TEST_F(RendererTest, ARestingSparkIsHiddenUntilItMovesAgain)
{
    RecordingSurface screen(kWidth, kHeight);
    PaintGradient(screen.picture);
    const std::vector<ColorRef> original = screen.picture.Pixels();

    // New and resting: no pixel is touched.
    g_sparks = {MovedSpark(5, 5, 5, 5, 1, 40)};
    DrawSparks(screen, frame_);
    EXPECT_TRUE(screen.calls.empty());
    EXPECT_TRUE(g_sparks[0].hidden);

    // Painted, then resting: its image goes and nothing replaces it.
    g_sparks[0].prevX = 4;
    // The previous position now differs from the current one, which is what makes DrawSparks treat
    // the spark as moving.
    DrawSparks(screen, frame_);
    ASSERT_FALSE(g_sparks[0].hidden);
    g_sparks[0].prevX = 5;
    // This frame undoes the image at (5, 5) but paints none, since both positions are equal again.
    DrawSparks(screen, frame_);
    EXPECT_TRUE(g_sparks[0].hidden);
    EXPECT_TRUE(g_sparks[0].savedGlow.empty());
    EXPECT_EQ(screen.picture.Pixels(), original);

    // Moving again: shown again.
    g_sparks[0].x = 6;
    g_sparks[0].posX = 6.0f;
    DrawSparks(screen, frame_);
    EXPECT_FALSE(g_sparks[0].hidden);
    EXPECT_EQ(screen.picture.GetPixel(6, 5), kSparkColor);
}

TEST_F(RendererTest, GlowAtTheRightEdgeSavesFailedReadsAndRestoresThePicture)
{
    RecordingSurface screen(kWidth, kHeight);
    PaintGradient(screen.picture);
    const std::vector<ColorRef> original = screen.picture.Pixels();
    // Of the glow's columns, x-3 to x hold 1 + 3 + 5 + 6 = 15 pixels and x+1 to x+3 hold 5 + 3 + 1
    // = 9. The centre's own column counts 6 because the centre is not part of the glow.
    g_sparks = {MovedSpark(kWidth - 1, 6, kWidth - 2, 6, 3, 50)};

    DrawSparks(screen, frame_);

    // The first 15 glow points (columns x-3 to x) are on the screen, the last 9 beyond its edge.
    const std::vector<ColorRef>& saved = g_sparks[0].savedGlow;
    ASSERT_EQ(saved.size(), 24u);
    for (std::size_t k = 0; k < 24; ++k) {
        const auto [i, j] = kRadius3Order[k];
        if (k < 15) {
            // Pixels are stored row by row, so (x, y) is at y * kWidth + x, here with x = kWidth -
            // 1 + i and y = 6 + j.
            EXPECT_EQ(saved[k], original[static_cast<std::size_t>((6 + j) * kWidth + kWidth - 1 + i)]) << k;
        } else {
            EXPECT_EQ(saved[k], kInvalidColor) << k;
        }
    }
    int changed = 0;
    for (std::size_t p = 0; p < original.size(); ++p) {
        changed += screen.picture.Pixels()[p] != original[p] ? 1 : 0;
    }
    EXPECT_EQ(changed, 16); // the centre and the glow pixels on the screen

    ExpireAll();
    DrawSparks(screen, frame_);
    EXPECT_EQ(screen.picture.Pixels(), original);
}

TEST_F(RendererTest, ACentreOffTheScreenIsHiddenWithoutAPixelCall)
{
    const struct {
        std::int32_t x, y, width, height;
    } cases[] = {
        {-1, 5, kWidth, kHeight},
        {kWidth, 5, kWidth, kHeight},
        {5, -1, kWidth, kHeight},
        {5, kHeight, kWidth, kHeight},
        {INT_MIN, INT_MIN, kWidth, kHeight},
        {INT_MAX, INT_MAX, kWidth, kHeight},
        {0, 0, 0, 0},
        {5, 5, 0, kHeight},
        {5, 5, kWidth, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "spark at (" << c.x << ", " << c.y << ") on a screen of " << c.width << " x "
                                        << c.height);
        // The limits under test come from g_screenSize, while the surface keeps its full size. In
        // the last three cases the centre would exist on the surface, and hiding it has to follow
        // from the zero width or height.
        g_screenSize = {c.width, c.height};
        RecordingSurface screen(kWidth, kHeight, kBlack);
        // Painted dark at (3, 3) in the previous frame.
        Spark s = MovedSpark(c.x, c.y, 3, 3);
        // These fields stand in for a painted frame: a visible spark without glow whose old centre
        // shows paintedColor. The old image has to come off although the new centre cannot be
        // painted.
        s.hidden = false;
        s.extinguished = true;
        s.paintedColor = kSparkColor;
        g_sparks = {s};
        screen.picture.SetPixel(3, 3, kSparkColor);

        DrawSparks(screen, frame_);

        // The two calls are the undo of the old centre at (3, 3). There is no call at the new
        // centre, not even a read that would fail.
        EXPECT_EQ(screen.calls, (std::vector<PixelCall>{Get(3, 3, kSparkColor), Set(3, 3, s.underColor)}));
        EXPECT_TRUE(g_sparks[0].hidden);
    }
}

// A spark painted before the colour changed is still taken off by its own colours.
TEST_F(RendererTest, ANewSparkColourStillTakesTheOldImageOff)
{
    RecordingSurface screen(kWidth, kHeight, kBlack);
    g_sparks = {MovedSpark(5, 5, 4, 5, 1, 40)};
    DrawSparks(screen, frame_);

    // The colour changes while the spark is on the screen. The undo has to compare with the
    // colours it was painted in; measured against the new white, the old pixels would look
    // repainted by someone else and stay behind.
    g_settings.colorRed = g_settings.colorGreen = g_settings.colorBlue = 255;
    g_settings.sparkColor = kWhite;
    Spark& s = g_sparks[0];
    s.prevX = 5;
    s.x = 10;
    screen.calls.clear();
    DrawSparks(screen, frame_);

    EXPECT_EQ(screen.calls.front(), Get(5, 5, kSparkColor));
    EXPECT_EQ(screen.picture.GetPixel(5, 5), kBlack);
    EXPECT_EQ(screen.picture.GetPixel(4, 5), kBlack);
    EXPECT_EQ(screen.picture.GetPixel(10, 5), kWhite);
    // The new glow already uses the new target: 255 * 40 / 100 = 102, or 0x66, in each channel.
    EXPECT_EQ(screen.picture.GetPixel(9, 5), 0x00666666u);

    ExpireAll();
    DrawSparks(screen, frame_);
    EXPECT_EQ(screen.picture.Pixels(), MemorySurface(kWidth, kHeight, kBlack).Pixels());
}

// Another window repaints some of a painted spark's pixels between two frames: those keep the
// new colour, and every pixel still showing what the spark painted goes back.
TEST_F(RendererTest, OnlyPixelsThatStillShowWhatTheSparkPaintedGoBack)
{
    // This has to differ from everything the spark paints here, because the undo tells a foreign
    // pixel by its colour alone.
    constexpr ColorRef kOther = 0x00010203;
    const struct {
        const char* name;
        std::vector<std::pair<int, int>> repainted; // offsets from the centre
    } cases[] = {
        {"nothing", {}},
        {"the centre only", {{0, 0}}},
        {"part of the glow", {{-1, 0}, {0, 2}}},
        {"the centre and part of the glow", {{0, 0}, {1, 1}, {3, 0}}},
        {"all of it", {{0, 0},  {-3, 0}, {-2, -1}, {-2, 0}, {-2, 1}, {-1, -2}, {-1, -1}, {-1, 0}, {-1, 1},
                       {-1, 2}, {0, -3}, {0, -2},  {0, -1}, {0, 1},  {0, 2},   {0, 3},   {1, -2}, {1, -1},
                       {1, 0},  {1, 1},  {1, 2},   {2, -1}, {2, 0},  {2, 1},   {3, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySurface screen(kWidth, kHeight);
        PaintGradient(screen);
        // The expected picture starts from the background before the spark is painted and then
        // takes the same repaints as the screen.
        std::vector<ColorRef> truth = screen.Pixels();
        g_sparks = {MovedSpark(7, 6, 6, 6, 3, 50)};
        DrawSparks(screen, frame_);
        for (const auto& [i, j] : c.repainted) {
            screen.SetPixel(7 + i, 6 + j, kOther);
            truth[static_cast<std::size_t>((6 + j) * kWidth + 7 + i)] = kOther;
        }
        ExpireAll();
        DrawSparks(screen, frame_);
        EXPECT_EQ(screen.Pixels(), truth);
    }
}

TEST_F(RendererTest, HidingTakesEveryPaintedSparkOffAndLeavesTheListAsIfNoneWasPainted)
{
    MemorySurface screen(kWidth, kHeight);
    PaintGradient(screen);
    const std::vector<ColorRef> original = screen.Pixels();
    // The second spark's centre (8, 6) lies under the glow of the first, so the two have to come
    // off in the right order. The third is resting and has no image to remove.
    g_sparks = {MovedSpark(7, 6, 6, 6, 3, 50), MovedSpark(8, 6, 7, 6, 1, 40), MovedSpark(2, 2, 2, 2)};
    g_sparks[1].extinguished = true;
    DrawSparks(screen, frame_);
    ASSERT_NE(screen.Pixels(), original);

    // Unlike an undo after ExpireAll, this leaves the sparks hidden and with no saved glow.
    // Without that reset the next frame would undo images that are already gone.
    HideSparks(screen, frame_);
    EXPECT_EQ(screen.Pixels(), original);
    ASSERT_EQ(g_sparks.size(), 3u);
    for (const Spark& s : g_sparks) {
        EXPECT_TRUE(s.hidden);
        EXPECT_TRUE(s.savedGlow.empty());
    }
    EXPECT_EQ(g_sparks[0].x, 7) << "the sparks keep their places";

    // The next frame writes nothing back for them and paints them where they move.
    g_sparks[0].prevX = 7;
    g_sparks[0].x = 9;
    // The second spark still has prevX 7 against x 7 + 1, so it counts as moving and is painted
    // again along with the first.
    DrawSparks(screen, frame_);
    EXPECT_EQ(screen.GetPixel(9, 6), kSparkColor);
    ExpireAll();
    DrawSparks(screen, frame_);
    EXPECT_EQ(screen.Pixels(), original);
}

// Whatever the sparks, their radii and their places on and off the screen, a frame reads and
// writes only points of its footprint, planned before it: the screen's copies and the layer's
// tiles are planned from the footprint alone.
TEST_F(RendererTest, AFrameTouchesOnlyItsFootprint)
{
    const auto inDiamonds = [](const std::vector<GlowDiamond>& diamonds, int x, int y) {
        return std::any_of(diamonds.begin(), diamonds.end(),
                           [x, y](const GlowDiamond& d) { return std::abs(x - d.x) + std::abs(y - d.y) <= d.reach; });
    };
    // Counts the calls that lie in neither the undone nor the painted diamonds. Off-screen points
    // count too, since the sparks' reads and writes there are recorded like others.
    const auto outside = [&](const FrameFootprint& footprint, const RecordingSurface& screen) {
        return std::count_if(screen.calls.begin(), screen.calls.end(), [&](const PixelCall& c) {
            return !inDiamonds(footprint.undone, c.x, c.y) && !inDiamonds(footprint.painted, c.x, c.y);
        });
    };
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        const auto between = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        LoadDefaults();
        // Up to beyond the largest glow drawn, and resting sparks among moving ones.
        g_settings.radiusMin = between(0, 4);
        // Every tenth seed pushes the upper radius at least 8 beyond kMaxGlowRadius, so the plan
        // and the drawing have to agree on the limit as well.
        g_settings.radiusMax = g_settings.radiusMin + (seed % 10 == 0 ? kMaxGlowRadius + 8 : between(0, 3));
        g_settings.clickSpeedMin = between(0, 2);
        g_sparks.clear();
        SeedRandom(seed);
        MemorySurface picture(kWidth, kHeight, kBlack);
        PaintGradient(picture);
        for (int burst = 0; burst < 2; ++burst) {
            g_cursor = {between(-3, kWidth + 3), between(-3, kHeight + 3), 0};
            SpawnSparks("MouseClick");
        }
        FramePlan plan;
        for (int frame = 0; frame < 40 && !g_sparks.empty(); ++frame) {
            StepSparks();
            // The plan has to follow the step, which sets the new positions, and precede the
            // drawing, which replaces the images that the undone part describes. Expired sparks
            // are removed after the drawing, because that frame still has to take their images
            // off.
            PlanFrame(plan, true);
            RecordingSurface screen(picture);
            DrawSparks(screen, frame_);
            ASSERT_EQ(outside(plan.footprint, screen), 0) << "frame " << frame;
            RemoveExpiredSparks();
        }
        // With false the plan covers taking images off and nothing else, so its painted part is
        // empty even if sparks are left after 40 frames.
        PlanFrame(plan, false);
        EXPECT_TRUE(plan.footprint.painted.empty());
        RecordingSurface screen(picture);
        HideSparks(screen, frame_);
        EXPECT_EQ(outside(plan.footprint, screen), 0) << "taking the sparks off";
    }
}

TEST_F(RendererTest, AnEmptyListMakesNoPixelCall)
{
    // The list is not cleared here: the test relies on the fixture to start with no sparks.
    RecordingSurface screen(kWidth, kHeight, kBlack);
    DrawSparks(screen, frame_);
    EXPECT_TRUE(screen.calls.empty());
}

} // namespace

// The screen's format, on the usual screen of 24 bits and on one of fewer.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "area_screen.h"
#include "color.h"
#include "win32_screen.h"
#include "win32_screen_layout.h"
#include "win32_test_support.h"

namespace {

// The screen's format keeps no bit that the screen does not: every colour written reads back as
// the same colour in it, or a point the program wrote would look painted by another program. On
// the usual screen of 24 bits it is true colour.
TEST(Win32ScreenFormat, KeepsNoBitTheScreenDoesNotAndIsTrueColourAt24Bits)
{
    const char* depth = std::getenv("WINE_SESSION_DEPTH");
    ASSERT_NE(depth, nullptr) << "run the tests under tools/wine_session.sh";
    const std::unique_ptr<AreaScreen> screen = TakeScreenAreas();
    const ScreenFormat format = screen->Format();
    SCOPED_TRACE("depth " + std::string(depth) + ", format " + std::to_string(format.redBits) + "-" +
                 std::to_string(format.greenBits) + "-" + std::to_string(format.blueBits));
    ASSERT_TRUE(format.Known());
    if (std::string(depth) == "24") {
        EXPECT_EQ(format, kTrueColor);
    }
    const PixelRect area{40, 40, 56, 56};
    std::vector<ColorRef> original(static_cast<std::size_t>(area.Size()));
    ASSERT_TRUE(screen->Read(area, original.data()));
    std::vector<ColorRef> written;
    for (int i = 0; i < area.Size(); ++i) {
        written.push_back(MakeColor(i * 37 + 1, i * 91 + 2, i * 53 + 3));
    }
    PutOnScreen(*screen, area, written.data());
    std::vector<ColorRef> shown(written.size());
    ASSERT_TRUE(screen->Read(area, shown.data()));
    PutOnScreen(*screen, area, original.data());
    for (std::size_t i = 0; i < written.size(); ++i) {
        EXPECT_TRUE(format.Same(written[i], shown[i])) << std::hex << "0x" << written[i] << " reads 0x" << shown[i];
    }
}

// The formats the write-back keeps track of, as GDI reports them; under Wine only where a flip
// survived, and 16 bits as 5-5-5 whatever the masks, since Wine gives 5-5-5 masks at X depths 15
// and 16 alike. A palette is drawn in nowhere.
TEST(Win32ScreenFormat, IsDrawableWhereTheWriteBackKeepsTrackAndTheFlipSurvives)
{
    constexpr std::uint32_t k888[3] = {0xFF0000, 0xFF00, 0xFF};
    constexpr std::uint32_t k565[3] = {0xF800, 0x07E0, 0x001F};
    constexpr std::uint32_t k555[3] = {0x7C00, 0x03E0, 0x001F};
    const auto layout = [](int bits, bool palette, const std::uint32_t(&masks)[3], bool wine, bool survived) {
        return ScreenLayout{bits, palette, {masks[0], masks[1], masks[2]}, wine, survived};
    };
    constexpr std::uint32_t kNoMasks[3] = {};
    struct Case {
        const char* screen;
        ScreenLayout layout;
        ScreenFormat drawable;
    };
    const Case cases[] = {
        {"Windows, 32 bits", layout(32, false, k888, false, false), kTrueColor},
        {"Windows, 32 bits, no masks", layout(32, false, kNoMasks, false, false), kTrueColor},
        {"Windows, 24 bits", layout(24, false, kNoMasks, false, false), kTrueColor},
        {"Windows, 32 bits, 10 a channel", layout(32, false, {0x3FF00000, 0xFFC00, 0x3FF}, false, false), {}},
        {"Windows, 16 bits, 5-6-5", layout(16, false, k565, false, false), kHighColor565},
        {"Windows, 16 bits, 5-5-5", layout(16, false, k555, false, false), kHighColor555},
        {"Windows, 16 bits, no masks", layout(16, false, kNoMasks, false, false), kHighColor555},
        {"Windows, 16 bits, other masks", layout(16, false, {0xF000, 0x0F00, 0x00F0}, false, false), {}},
        {"Windows, 8 bits, palette", layout(8, true, kNoMasks, false, false), {}},
        {"Windows, not learnt", layout(0, false, kNoMasks, false, false), {}},
        {"Wine, 32 bits, flip survived", layout(32, false, k888, true, true), kTrueColor},
        {"Wine, 32 bits, flip died", layout(32, false, k888, true, false), {}},
        {"Wine, 16 bits, flip survived", layout(16, false, k555, true, true), kHighColor555},
        {"Wine, 16 bits as 5-6-5, flip survived", layout(16, false, k565, true, true), kHighColor555},
        {"Wine, 16 bits, flip died", layout(16, false, k555, true, false), {}},
        {"Wine, 8 bits, flip survived", layout(8, true, kNoMasks, true, true), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DrawableFormat(c.layout), c.drawable) << c.screen;
    }
}

} // namespace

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

} // namespace

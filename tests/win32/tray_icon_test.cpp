// The tray icon as the program loads it, at the DPI the test's Wine prefix is set to.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tray_icon.h"

namespace {

TEST(TrayIcon, IsLoadedAtTheSmallIconSizeOfTheSystemDpi)
{
    const char* dpi = std::getenv("EMBERWISP_EXPECTED_DPI");
    ASSERT_NE(dpi, nullptr) << "EMBERWISP_EXPECTED_DPI is not set";
    // 16 pixels at 96 DPI, scaled: 144 gives 16 * 144 / 96 = 24. Multiplying first keeps the
    // fraction that 144 / 96 would lose.
    const int expected = 16 * std::stoi(dpi) / 96;
    // Checked before the icon, so that a wrongly set prefix is not taken for a wrong load.
    ASSERT_EQ(GetSystemMetrics(SM_CXSMICON), expected) << "the prefix does not run at " << dpi << " DPI";
    ASSERT_EQ(GetSystemMetrics(SM_CYSMICON), expected);

    const HICON icon = LoadTrayIcon();
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP colour{};
    ASSERT_NE(info.hbmColor, nullptr) << "a colour icon";
    ASSERT_EQ(GetObjectW(info.hbmColor, sizeof colour, &colour), static_cast<int>(sizeof colour));
    EXPECT_EQ(colour.bmWidth, expected);
    EXPECT_EQ(colour.bmHeight, expected);
    // GetIconInfo hands out bitmaps of its own, which DestroyIcon does not free.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
}

} // namespace

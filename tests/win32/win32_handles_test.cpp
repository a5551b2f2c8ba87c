// The owners of the handle kit: each handle is released once, with what its release needs.

#include <windows.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "win32_handles.h"

namespace {

// What was released, as (context, handle's value), in order.
std::vector<std::pair<int, int>> g_released;

void Record(int context, int* handle) { g_released.emplace_back(context, *handle); }

using Owner = UniqueHandle<int*, &Record, int>;

// A moved owner releases nothing; one assigned to releases what it held with its own context first;
// a reset keeps the context for the handle it takes.
TEST(Win32Handles, EachHandleIsReleasedOnceWithTheContextItCameWith)
{
    int handles[] = {1, 2, 3};
    g_released.clear();
    {
        Owner a(10, &handles[0]);
        Owner b(20, &handles[1]);
        Owner moved(std::move(a));
        EXPECT_FALSE(a);
        b = std::move(moved);
        EXPECT_FALSE(moved);
        EXPECT_EQ(g_released, (std::vector<std::pair<int, int>>{{20, 2}}));
        b.Reset(&handles[2]);
        EXPECT_EQ(b.Get(), &handles[2]);
    }
    EXPECT_EQ(g_released, (std::vector<std::pair<int, int>>{{20, 2}, {10, 1}, {10, 3}}));
}

// A selection puts back what the DC held, so that the object can then be deleted.
TEST(Win32Handles, ASelectionPutsTheDcsOwnObjectBack)
{
    const HDC dc = ::CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    const HGDIOBJ own = ::GetCurrentObject(dc, OBJ_BRUSH);
    {
        const UniqueGdiObject<HBRUSH> brush(::CreateSolidBrush(RGB(1, 2, 3)));
        ASSERT_TRUE(brush);
        const Selection selected = Select(dc, brush.Get());
        ASSERT_TRUE(selected);
        EXPECT_EQ(::GetCurrentObject(dc, OBJ_BRUSH), brush.Get());
    }
    EXPECT_EQ(::GetCurrentObject(dc, OBJ_BRUSH), own);
    ::DeleteDC(dc);
}

} // namespace

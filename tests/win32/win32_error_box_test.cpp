// The error box: its texts in Unicode, and the call that shows it returning once it is closed.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "win32_platform.h"
#include "win32_test_support.h"

namespace {

std::wstring WindowText(HWND window)
{
    // The reported length leaves out the terminating null, so a 5-character text needs a buffer of
    // 6, and an empty one still gets 1.
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    const int length = ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

struct SeenBox {
    HWND window = nullptr;
    std::wstring caption;
    std::vector<std::wstring> texts;
};

// The box is a dialog of the thread that shows it; it is complete once it is visible.
BOOL CALLBACK FindVisibleDialog(HWND window, LPARAM found)
{
    WCHAR className[16] = {};
    ::GetClassNameW(window, className, 16);
    // #32770 is the system's window class for dialogs; a longer class name is cut to 15 characters
    // and cannot match it.
    if (std::wstring(className) == L"#32770" && ::IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK CollectText(HWND child, LPARAM texts)
{
    reinterpret_cast<std::vector<std::wstring>*>(texts)->push_back(WindowText(child));
    return TRUE;
}

// Runs on the closing thread while the box holds threadId's thread; if the polls run out, window
// stays null and the texts empty.
SeenBox WaitForDialogOf(DWORD threadId)
{
    SeenBox box;
    PollUntil([&] {
        ::EnumThreadWindows(threadId, FindVisibleDialog, reinterpret_cast<LPARAM>(&box.window));
        return box.window != nullptr;
    });
    if (box.window != nullptr) {
        box.caption = WindowText(box.window);
        ::EnumChildWindows(box.window, CollectText, reinterpret_cast<LPARAM>(&box.texts));
    }
    return box;
}

TEST(Win32ErrorBox, ShowsUtf8TextsAsUnicodeAndReturnsWhenClosed)
{
    Win32Platform platform;
    SeenBox box;
    const DWORD threadId = ::GetCurrentThreadId();
    // Started first, because ShowErrorBox keeps this thread until the box is closed.
    std::thread closer([&] {
        box = WaitForDialogOf(threadId);
        if (box.window != nullptr) {
            ::PostMessageW(box.window, WM_COMMAND, IDOK, 0);
        }
    });
    platform.ShowErrorBox("Критическая ошибка!", "\"Ждём\"\r\n\t\t\tМракослов\r\n\r\nЁ ё €");
    // The closer fills box without a lock, so it is read only after the join.
    closer.join();

    ASSERT_NE(box.window, nullptr);
    EXPECT_EQ(box.caption, L"Критическая ошибка!");
    const std::wstring text = L"\"Ждём\"\r\n\t\t\tМракослов\r\n\r\nЁ ё €";
    // The children include the button as well as the message, so the text is looked for at any
    // position.
    EXPECT_NE(std::find(box.texts.begin(), box.texts.end(), text), box.texts.end());
}

} // namespace

// The floor of a polling design at rest: nothing but the two queries the input worker needs, the
// cursor and the left button, every 16 ms (60 times a second). The idle benchmark measures the
// program's processor time against this one's.
//
//   emberwisp_idle_floor.exe SECONDS

#include <windows.h>

#include <cwchar>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int)
{
    const long seconds = std::wcstol(commandLine, nullptr, 10);
    if (seconds <= 0) {
        return 2;
    }
    const ULONGLONG end = ::GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000;
    while (::GetTickCount64() < end) {
        POINT cursor{};
        ::GetCursorPos(&cursor);
        ::GetAsyncKeyState(VK_LBUTTON);
        ::Sleep(16);
    }
    return 0;
}

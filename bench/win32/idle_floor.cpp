// The floor of a program at rest: a thread that waits for a message that never comes, and so
// never wakes. The idle benchmark measures the program's processor time and its wakes against
// this one's; the benchmark ends it.
//
//   emberwisp_idle_floor.exe

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    MSG message{};
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::DispatchMessageW(&message);
    }
    return 0;
}

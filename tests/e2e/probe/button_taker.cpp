/*
 * Polls the left button on the calling thread while a second thread drains standard input and sets
 * the shared atomic flag that ends the polling.
 */
#include "button_taker.h"

#include <windows.h>

#include <atomic>

#include "json_line.h"

namespace {

std::atomic<bool> g_inputEnded{false};

DWORD WINAPI AwaitEndOfInput(void*)
{
    char buffer[64];
    DWORD read = 0;
    while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &read, nullptr) && read) {
    }
    g_inputEnded = true;
    return 0;
}

} // namespace

int RunButtonTaker()
{
    ::CloseHandle(::CreateThread(nullptr, 0, AwaitEndOfInput, nullptr, 0, nullptr));
    ::GetAsyncKeyState(VK_LBUTTON);
    // The call just before discards a press made earlier, so counting starts here.
    Json().Bool("asking", true).Print();
    int taken = 0;
    while (!g_inputEnded) {
        if ((::GetAsyncKeyState(VK_LBUTTON) & 1) != 0) {
            Json().Int("taken", ++taken).Print();
        }
        ::Sleep(1);
    }
    return 0;
}

/*
 * Ends other programs from outside, by a thread message or by the logoff messages, and reports how
 * far that got.
 */
#include "program_end.h"

#include "json_line.h"

int PostQuitToOwner(HWND hwnd, WPARAM code)
{
    const DWORD thread = ::GetWindowThreadProcessId(hwnd, nullptr);
    // An invalid window gives thread 0, and nothing is posted.
    const bool posted = thread != 0 && ::PostThreadMessageW(thread, WM_QUIT, code, 0);
    Json().Bool("posted", posted).Print();
    return posted ? 0 : 1;
}

int EndSession(HWND hwnd)
{
    DWORD_PTR agreed = 0;
    const bool asked = ::SendMessageTimeoutW(hwnd, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 5000,
                                             &agreed) != 0;
    DWORD_PTR ignored = 0;
    // Sent only after a yes within 5 seconds; a timeout leaves agreed at 0.
    const bool told = asked && agreed &&
                      ::SendMessageTimeoutW(hwnd, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 5000,
                                            &ignored) != 0;
    Json().Bool("asked", asked).Bool("agreed", agreed != 0).Bool("told", told).Print();
    return told ? 0 : 1;
}

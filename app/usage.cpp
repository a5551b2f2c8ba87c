#include "usage.h"

#include <shellapi.h>

#include "version.h"

bool AsksForUsage(const wchar_t* commandLine)
{
    static constexpr const wchar_t* kAsks[] = {L"/?", L"-?", L"/help", L"-h", L"--help"};
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(commandLine, &count);
    if (arguments == nullptr) {
        return false;
    }
    bool asks = false;
    // The first one is the program's own name.
    for (int k = 1; k < count && !asks; ++k) {
        for (const wchar_t* ask : kAsks) {
            asks = asks || lstrcmpiW(arguments[k], ask) == 0;
        }
    }
    LocalFree(arguments);
    return asks;
}

void ShowUsage()
{
    // The box wraps a line wider than its text's room (about 260 points under Wine) back to the
    // left margin: every line here is short enough, and a description goes on after a tab.
    MessageBoxW(nullptr,
                L"emberwisp.exe [/screen | /overlay]\n\n"
                L"/screen\tискры рисуются прямо на экране\n"
                L"/overlay\tискры показываются на прозрачном\n"
                L"\tслое поверх всех окон\n\n"
                L"Без них: слой, если рабочий стол\n"
                L"композитный, иначе экран.\n"
                L"Если даны оба, действует последний.",
                L"" EMBERWISP_PRODUCT_NAME, MB_OK | MB_ICONINFORMATION);
}

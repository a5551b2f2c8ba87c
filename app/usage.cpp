#include "usage.h"

#include "version.h"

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

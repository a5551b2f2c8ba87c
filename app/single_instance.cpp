#include "single_instance.h"

#include <sddl.h>

#include <string>
#include <vector>

namespace {

// The user's SID as text; empty when the process cannot read its own token.
std::wstring UserSid()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return {};
    }
    const UniqueHandle<HANDLE, &CloseHandle> owner(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    wchar_t* text = nullptr;
    if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size) ||
        !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
        return {};
    }
    std::wstring sid(text);
    LocalFree(text);
    return sid;
}

std::wstring ObjectName(HANDLE object)
{
    wchar_t name[256] = {};
    if (!GetUserObjectInformationW(object, UOI_NAME, name, sizeof name - sizeof name[0], nullptr)) {
        return {};
    }
    return name;
}

} // namespace

// A program draws on the screen of its desktop: another desktop of the same session (one made
// by a desktop switcher, or a secure desktop) is another screen, where a second program
// disturbs nobody. So the name holds the window station and the desktop, and the user's SID,
// since Local\, the namespace of the session, is shared by every user who runs a program in
// it. Neither name contains a backslash, which would make a path of the name.
CSingleInstance::CSingleInstance()
{
    const std::wstring name = L"Local\\Emberwisp." + UserSid() + L"." + ObjectName(GetProcessWindowStation()) + L"." +
                              ObjectName(GetThreadDesktop(GetCurrentThreadId()));
    const HANDLE mark = CreateMutexW(nullptr, FALSE, name.c_str());
    const DWORD error = GetLastError();
    m_mark.Reset(mark);
    // Without a mark (an object of another kind took the name) the program runs unguarded.
    m_anotherIsRunning = mark && error == ERROR_ALREADY_EXISTS;
}

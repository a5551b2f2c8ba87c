#pragma once

#include <windows.h>

#include <string>

class CWnd;

// The program's one application object. The entry point calls its InitInstance, which holds the
// program's whole user interface; when it returns, the program ends with the code of the last
// quit message (0 when none was posted).
class CWinApp {
public:
    CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;
    virtual ~CWinApp();

    virtual BOOL InitInstance();

    // Kept for the program's profile; nothing reads or writes a registry value.
    void SetRegistryKey(const wchar_t* key);

    static CWinApp* Current();

    // The end of this window, however it comes, posts the quit message with code 0 and resets
    // the pointer; the end of the object resets it too.
    CWnd* m_pMainWnd = nullptr;

private:
    std::wstring m_registryKey;
};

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
    const std::wstring& RegistryKey() const { return m_registryKey; }

    static CWinApp* Current();

    // Destroying this window posts the quit message with code 0 and resets the pointer.
    CWnd* m_pMainWnd = nullptr;

private:
    std::wstring m_registryKey;
};

#pragma once

#include <windows.h>

#include "gdi.h"

// The mark of a running program: a mutex named after the user and the desktop the program
// draws on. The first start on a desktop takes it and holds it for as long as the object lives;
// a start that finds it taken leaves the screen to the one that holds it.
class CSingleInstance {
public:
    CSingleInstance();

    // True when another start for this user on this desktop holds the mark.
    bool AnotherIsRunning() const { return m_anotherIsRunning; }

private:
    UniqueHandle<HANDLE, &CloseHandle> m_mark;
    bool m_anotherIsRunning = false;
};

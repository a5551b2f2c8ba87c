/*
 * Runs a procedure on a detached thread; destroying a joinable std::thread would terminate the
 * program.
 */
#include "thread_start.h"

#include <system_error>
#include <thread>

bool BeginThread(void (*procedure)())
{
    try {
        std::thread(procedure).detach();
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

#pragma once

// Runs the procedure on a new thread of its own, which ends when the procedure returns; nothing
// keeps a handle to it. False when no thread could be made.
bool BeginThread(void (*procedure)());

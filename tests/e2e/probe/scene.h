#pragma once

// The desktop of a recording: a landscape under everything, a text editor and a file list over
// it. Prints {"scene":true} once all are shown and ends when its standard input closes.
int RunScene();

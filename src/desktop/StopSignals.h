// SIGTERM and SIGINT end a headless run between two frames instead of killing it, so that what
// the game saved reaches the file as at any other end. (The window's signals come to it from
// SDL as a quit event.) A second signal of either kind ends the process at once.
#pragma once

namespace desktop {

void catchStopSignals();
int stopSignal();              // the signal that asked for the end, 0 if none
const char* stopSignalName();  // "SIGTERM", "SIGINT", or "" if none

}  // namespace desktop

// Start-up marks for measuring the desktop game from outside. When QUORRIN_STARTUP_TRACE names
// a file, the window host appends one line per mark to it: the mark's name and the seconds since
// the process began. The origin is QUORRIN_STARTUP_T0 (wall-clock nanoseconds since the epoch,
// taken by the launcher just before it started the game) when it is set, else the start time
// the kernel keeps for the process (to a hundredth of a second). Without the variable nothing
// is read and nothing is written.
#pragma once

namespace desktop {

// Records `what` once: later marks of the same name are ignored. Any thread may mark.
void startupMark(const char* what);

// When QUORRIN_FRAME_TRACE names a file, one line per drawn frame: the seconds of a monotonic
// clock, followed by " same" for a frame that was not presented because it equals the last one
// (written a second's worth at a time). Without the variable nothing is written.
void frameDrawn(bool presented);

}  // namespace desktop

// The desktop host in a window: it plays the part of the phone's host application. It owns the
// window, launches the game with the window's pixel size, gives the GL view the new frame size
// and the design resolution again after a resize, runs frames of 1/60 s with a capped
// catch-up, turns the mouse into one touch and Escape or Backspace into the back key, and
// treats minimising as going to the background.
#pragma once

#include "desktop/Options.h"

namespace desktop {

// Fixed 1/60 s steps from the elapsed wall time, at most kMaxSteps per call; a longer backlog
// (the machine was busy, the window was dragged) is dropped instead of fast-forwarded.
class FrameClock {
public:
    static constexpr double kStep = 1.0 / 60;
    static constexpr int kMaxSteps = 5;
    int advance(double elapsedSeconds);            // how many frames to run now
    double pending() const { return m_pending; }
    double untilNextStep() const { return kStep - m_pending; }

private:
    double m_pending = 0;
};

// Plays in a window until it is closed or the game ends. Returns the exit status; without a
// display, prints how to play headless or under xvfb-run and returns non-zero.
int runWindow(const Options& options);

}  // namespace desktop

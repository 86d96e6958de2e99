// Fixed frame steps of 1/60 s from elapsed wall time, for the hosts' frame loops (the
// window's event loop, the page's animation frames).
#pragma once

namespace host {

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

}  // namespace host

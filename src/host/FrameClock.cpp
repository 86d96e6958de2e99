#include "host/FrameClock.h"

namespace host {

int FrameClock::advance(double elapsedSeconds) {
    if (!(elapsedSeconds > 0)) return 0;   // also NaN
    m_pending += elapsedSeconds;
    int steps = 0;
    while (m_pending >= kStep && steps < kMaxSteps) {
        m_pending -= kStep;
        ++steps;
    }
    if (m_pending >= kStep) m_pending = 0;   // too far behind: drop the rest
    return steps;
}

}  // namespace host

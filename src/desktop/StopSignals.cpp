/*
 * The signal handler only stores the signal's number; ordinary code asks for it later through the
 * two getters.
 */
#include "desktop/StopSignals.h"

#include <signal.h>

namespace desktop {

namespace {

// The handler can interrupt any instruction, so this must be a type written in one piece; 0 is no
// signal's number.
volatile sig_atomic_t s_signal = 0;

void onStop(int signal) {
    s_signal = signal;
}

}  // namespace

void catchStopSignals() {
    struct sigaction action {};
    action.sa_handler = onStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;  // the next one takes its default course
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

int stopSignal() {
    return s_signal;
}

const char* stopSignalName() {
    switch (s_signal) {
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT";
        default:
            return "";
    }
}

}  // namespace desktop

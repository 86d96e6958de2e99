// When a program's window first shows something, seen from outside by the X server: starts the
// program, watches the root window for the windows it creates, and reports the time from just
// before the start to the first change of a window's contents that leaves it not all black
// (the X Damage extension tells when a window's contents change; the window is read back then).
// The program is ended once it has drawn. Used by bench/startup.sh for the game and for the
// floor program, one after the other, on the same display.
//
//   bench_first_draw [--timeout MS] -- PROGRAM [ARGS...]
//   prints "mapped MS first-drawing MS"
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

double nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// A window that shows anything but black. A window not yet mapped or already gone is empty.
bool showsSomething(Display* display, Window window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return false;
    XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes,
                              ZPixmap);
    if (!image) return false;
    bool found = false;
    for (int y = 0; y < image->height && !found; y += 4)
        for (int x = 0; x < image->width && !found; x += 4)
            if ((XGetPixel(image, x, y) & 0xffffff) != 0) found = true;
    XDestroyImage(image);
    return found;
}

int ignoreErrors(Display*, XErrorEvent*) { return 0; }  // a window may go while we look at it

}  // namespace

int main(int argc, char** argv) {
    int timeoutMs = 10000;
    int first = 1;
    if (first + 1 < argc && std::strcmp(argv[first], "--timeout") == 0) {
        timeoutMs = std::atoi(argv[first + 1]);
        first += 2;
    }
    if (first >= argc || std::strcmp(argv[first], "--") != 0 || first + 1 >= argc || timeoutMs <= 0) {
        std::fprintf(stderr, "usage: %s [--timeout MS] -- PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "first_draw: cannot open the display\n");
        return 1;
    }
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "first_draw: the X server has no Damage extension\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const double start = nowMs();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("first_draw: fork");
        return 1;
    }
    if (child == 0) {
        // The game's own start-up marks count from here too (src/desktop/StartupTrace.cpp).
        timespec wall{};
        clock_gettime(CLOCK_REALTIME, &wall);
        char origin[32];
        std::snprintf(origin, sizeof origin, "%lld", (long long)wall.tv_sec * 1000000000LL + wall.tv_nsec);
        setenv("QUORRIN_STARTUP_T0", origin, 1);
        execvp(argv[first + 1], argv + first + 1);
        std::perror("first_draw: exec");
        _exit(127);
    }

    std::vector<Window> windows;
    double mapped = -1, drawn = -1;
    const int fd = ConnectionNumber(display);
    while (drawn < 0 && nowMs() - start < timeoutMs) {
        if (!XPending(display)) {
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, 20);
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child) {
                std::fprintf(stderr, "first_draw: the program ended before it drew\n");
                return 1;
            }
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        const double at = nowMs() - start;
        if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
            // Watched from its creation on, so no drawing is missed between its map and our look.
            XDamageCreate(display, event.xcreatewindow.window, XDamageReportNonEmpty);
            windows.push_back(event.xcreatewindow.window);
        } else if (event.type == MapNotify && event.xmap.event == root && mapped < 0) {
            mapped = at;
        } else if (event.type == damageEvent + XDamageNotify) {
            const auto* damage = reinterpret_cast<XDamageNotifyEvent*>(&event);
            XDamageSubtract(display, damage->damage, None, None);
            if (showsSomething(display, damage->drawable)) drawn = at;
        }
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    if (drawn < 0) {
        std::fprintf(stderr, "first_draw: nothing drawn within %d ms\n", timeoutMs);
        return 1;
    }
    std::printf("mapped %.1f first-drawing %.1f\n", mapped, drawn);
    return 0;
}

#include "desktop/StartupTrace.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <string>

namespace desktop {

namespace {

double nowSeconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Seconds since the process began, by the launcher's stamp or by the kernel's start time.
double sinceStart() {
    if (const char* t0 = std::getenv("QUORRIN_STARTUP_T0")) {
        char* end = nullptr;
        const long long ns = std::strtoll(t0, &end, 10);
        if (end != t0 && *end == '\0' && ns > 0) return nowSeconds(CLOCK_REALTIME) - double(ns) / 1e9;
    }
    // Field 22 of /proc/self/stat: start time in clock ticks after boot.
    if (FILE* f = std::fopen("/proc/self/stat", "r")) {
        char buf[1024];
        const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
        std::fclose(f);
        buf[n] = '\0';
        // After the name in parentheses come fields 3, 4, ...: skip 19 of them.
        if (const char* p = std::strrchr(buf, ')')) {
            int field = 2;
            for (++p; *p && field < 22; ++p)
                if (*p == ' ') ++field;
            const unsigned long long start = std::strtoull(p, nullptr, 10);
            if (field == 22 && start > 0)
                return nowSeconds(CLOCK_BOOTTIME) - double(start) / double(sysconf(_SC_CLK_TCK));
        }
    }
    return -1;
}

}  // namespace

void startupMark(const char* what) {
    static const char* const file = std::getenv("QUORRIN_STARTUP_TRACE");
    if (!file || !*file) return;
    static std::mutex mutex;                       // the first screen is made on a thread of its own
    std::lock_guard<std::mutex> lock(mutex);
    static std::set<std::string> done;
    if (!done.insert(what).second) return;
    const double t = sinceStart();
    if (FILE* out = std::fopen(file, "a")) {
        std::fprintf(out, "%s %.4f\n", what, t);
        std::fclose(out);
    }
}

void frameDrawn(bool presented) {
    static FILE* const out = [] {
        const char* file = std::getenv("QUORRIN_FRAME_TRACE");
        return file && *file ? std::fopen(file, "w") : nullptr;
    }();
    if (!out) return;
    static int lines = 0;
    std::fprintf(out, presented ? "%.6f\n" : "%.6f same\n", nowSeconds(CLOCK_MONOTONIC));
    if (++lines % 60 == 0) std::fflush(out);
}

}  // namespace desktop

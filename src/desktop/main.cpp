// The desktop game: parses the command line, then plays in a window or runs a script headless.
#include <cstdio>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "desktop/AutoPlayer.h"
#include "desktop/DesktopHostCalls.h"
#include "desktop/InstalledAssets.h"
#include "desktop/ReplayFiles.h"
#include "host/Options.h"
#include "desktop/ScriptRunner.h"
#include "desktop/StopSignals.h"
#include "desktop/WindowHost.h"
#include "platform/HostCalls.h"
#include "platform/ReplayTable.h"
#include "platform/UserDefault.h"
#include "replay/Recorder.h"

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // Pictures come and go (decoded, made into device textures, let go when not drawn): large
    // blocks always get pages of their own, returned when freed, instead of glibc raising the
    // threshold after the first free and keeping them in a heap that only grows.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    host::OptionsResult parsed = host::parseOptions(argc, argv);
    if (!parsed.ok) {
        std::fprintf(stderr, "quorrin: %s\nTry 'quorrin --help'.\n", parsed.error.c_str());
        return 2;
    }
    const host::Options& options = parsed.options;
    if (options.help) {
        std::fputs(host::usage().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(host::versionText().c_str(), stdout);
        return 0;
    }
    desktop::useInstalledAssets();
    host::applyOptions(options);
    desktop::DesktopHostCalls hostCalls(!options.headless);
    stage::HostCalls::install(&hostCalls);
    if (options.headless) desktop::catchStopSignals();
    int status;
    if (!options.exportFile.empty())
        status = desktop::runExport(options);
    else if (!options.link.empty())
        status = desktop::runLink(options);
    else if (options.headless && !options.verify.empty())
        status = desktop::runVerify(options);
    else if (options.headless && !options.autoplay.empty())
        status = desktop::runAutoplay(options);
    else
        status = options.headless ? desktop::runHeadless(options) : desktop::runWindow(options);
    // The game has ended (exit popup, window closed, script done): the store is closed, with
    // everything it was given on disk. The game on screen is kept as it ended or was left. A
    // run whose changes could not be saved fails (the store has said which file and how many).
    replay::finishRecording();
    stage::ReplayTable::destroyInstance();
    if (stage::UserDefault::destroyInstance() > 0 && status == 0) status = 1;
    stage::HostCalls::install(nullptr);
    return status;
}

// The desktop game: parses the command line, then plays in a window or runs a script headless.
#include <cstdio>

#include "desktop/AutoPlayer.h"
#include "desktop/InstalledAssets.h"
#include "desktop/Options.h"
#include "desktop/ScriptRunner.h"
#include "desktop/WindowHost.h"

int main(int argc, char** argv) {
    desktop::OptionsResult parsed = desktop::parseOptions(argc, argv);
    if (!parsed.ok) {
        std::fprintf(stderr, "quorrin: %s\nTry 'quorrin --help'.\n", parsed.error.c_str());
        return 2;
    }
    const desktop::Options& options = parsed.options;
    if (options.help) {
        std::fputs(desktop::usage().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(desktop::versionText().c_str(), stdout);
        return 0;
    }
    desktop::useInstalledAssets();
    desktop::applyOptions(options);
    if (options.headless && !options.autoplay.empty())
        return desktop::runAutoplay(options);
    return options.headless ? desktop::runHeadless(options) : desktop::runWindow(options);
}

// The browser game: the page's query arrives as the command line (?seed=N as --seed N,
// ?start=classic as --start classic; ?watch= is a replay link, see ReplayLinks.h); the settings folder is /data, which the page's start-up
// has already read from IndexedDB. main() returns at once: the browser's animation frames run
// the game from there.
#include <cstdio>

#include "host/Options.h"
#include "web/ReplayLinks.h"
#include "web/WebHost.h"
#include "web/WebHostCalls.h"
#include "web/WebStore.h"

namespace {

web::WebHostCalls s_hostCalls;

}  // namespace

int main(int argc, char** argv) {
    host::OptionsResult parsed = host::parseOptions(argc, argv);
    if (!parsed.ok) {
        // A bad query is not worth a blank page: the game starts as without one.
        std::fprintf(stderr, "quorrin: %s (ignored)\n", parsed.error.c_str());
        parsed.options = host::Options();
    }
    // The only folder the page keeps is the one on IndexedDB.
    parsed.options.dataDir = web::kStoreFolder;
    host::applyOptions(parsed.options);
    web::startStoreWrites();
    stage::HostCalls::install(&s_hostCalls);
    static web::WebHost host;
    if (!host.open()) return 1;
    web::readLinkOfPage();                         // ?watch=: the game of a replay link
    host.start();
    return 0;
}

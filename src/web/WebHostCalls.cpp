#include "web/WebHostCalls.h"

#include <emscripten.h>

#include "screens/AppEntry.h"

namespace web {

namespace {

// A new tab that cannot reach back into the game's page.
EM_JS(void, openInNewTab, (const char* url), { window.open(UTF8ToString(url), '_blank', 'noopener'); });

}  // namespace

void WebHostCalls::openURL(const char* url) {
    if (url && *url) openInNewTab(url);
}

// The game ends at its next frame; the host then asks the page to leave (Module.onExitGame).
void WebHostCalls::exitConfirmed() { hostExitGame(); }

}  // namespace web

// What carries WebRequest's requests: one implementation per kind of host, chosen at build
// time (WebRequestNative.cpp, WebRequestBrowser.cpp).
#pragma once

#include "platform/WebRequest.h"

namespace stage::webtransport {

// Sends it; answered() is called with its number once the answer (or the failure) is in, on
// any thread, and never from inside start().
void start(unsigned number, WebRequestParams request);
// Abandons whatever is in flight and stops; a later start() starts again.
void stop();
// Hands an answer to the game's thread.
void answered(unsigned number, WebAnswer answer);

}  // namespace stage::webtransport

// Replay links in the page (see ReplayLinks.cpp): sharing a kept game, watching the page's own.
#pragma once

#include <cstdint>
#include <vector>

namespace web {

// Starts reading the page address's ?watch= link, if it has one.
void readLinkOfPage();
// Plays the page's link (or says why it cannot be) once it is read and the game's files are
// in; until then, and after, nothing.
void watchLinkWhenReady();
// The host's share call: the page makes the link and hands it on.
void shareReplayLink(const std::vector<uint8_t>& replay);

}  // namespace web

// Replays as links: <page address>?watch=<the replay's bytes, raw deflate, base64url>. The page
// makes and reads them with the browser's own (de)compression; this is the same format on the
// desktop, so that a link can be verified, and made from a replay file, here.
//
// A link is refused, with a one-line reason, when its text is longer than replay::kMaxBytes,
// holds no watch= text, is not base64url, does not unpack (damaged or cut short), unpacks to
// more than replay::kMaxBytes, or unpacks to bytes replay::decode refuses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "replay/Replay.h"

namespace desktop {

// The longest link (or watch= text) read, in characters.
inline constexpr size_t kMaxLinkChars = replay::kMaxBytes;

// The watch= text of a replay's bytes (replay::encode), and the whole link for a page address
// ("https://host/path").
std::string watchTextOf(const std::vector<uint8_t>& replayBytes);
std::string replayLink(const std::string& pageAddress, const std::vector<uint8_t>& replayBytes);

// The replay's bytes from a link, a ?watch= query or a bare watch= text (host::isReplayLink); false with the reason.
bool unpackLink(const std::string& link, std::vector<uint8_t>& replayBytes, std::string& why);
// unpackLink, then replay::decode.
bool decodeLink(const std::string& link, replay::Replay& out, std::string& why);

}  // namespace desktop

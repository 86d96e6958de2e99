// Replay files and links fed random bytes: decoding either refuses with a reason or gives a
// replay that passes its own checks and codes back to bytes that decode to the same replay.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "replay/Replay.h"

namespace {

void roundTrip(const replay::Replay& r) {
    if (!replay::validate(r).empty()) __builtin_trap();
    const std::vector<uint8_t> bytes = replay::encode(r);
    replay::Replay again;
    std::string why;
    if (!replay::decode(bytes, again, why)) __builtin_trap();
    if (replay::encode(again) != bytes) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    replay::Replay r;
    std::string why;
    if (replay::decode(data, size, r, why)) {
        roundTrip(r);
    } else if (why.empty() || why.size() > 200 || why.find('\n') != std::string::npos) {
        __builtin_trap();                          // one clear line
    }
    // The same bytes as a link's text.
    std::vector<uint8_t> linked;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (replay::fromBase64Url(text, linked)) {
        if (replay::toBase64Url(linked) != text) __builtin_trap();
        replay::Replay fromLink;
        if (replay::decode(linked, fromLink, why)) roundTrip(fromLink);
    }
    return 0;
}

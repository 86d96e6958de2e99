// Replay links fed random text: reading one either refuses it with one short line or gives a
// replay that passes its own checks, whose own link reads back to the same bytes. The input is
// tried as a bare watch= text (so the fuzzer reaches the unpacking at once) and as it is.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "desktop/ReplayLink.h"

namespace {

void check(const std::string& link) {
    replay::Replay r;
    std::string why;
    if (!desktop::decodeLink(link, r, why)) {
        if (why.empty() || why.size() > 200 || why.find('\n') != std::string::npos) __builtin_trap();
        return;
    }
    if (!replay::validate(r).empty()) __builtin_trap();
    const std::vector<uint8_t> bytes = replay::encode(r);
    std::vector<uint8_t> again;
    if (!desktop::unpackLink("watch=" + desktop::watchTextOf(bytes), again, why) || again != bytes) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    check("watch=" + text);
    check(text);
    return 0;
}

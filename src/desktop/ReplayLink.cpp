// Replay links: zlib's raw deflate (the browser's "deflate-raw") under base64url.
#include "desktop/ReplayLink.h"

#include <zlib.h>


namespace desktop {

namespace {

// rfind from position 0 can match only at the very start, so the rest of a long text is not
// searched.
bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The value of the query's watch parameter; false when there is none.
bool watchValue(const std::string& link, std::string& value) {
    size_t start;
    if (startsWith(link, "watch=")) {
        start = 6;
    } else {
        const size_t query = link.find('?');
        if (query == std::string::npos) return false;
        start = std::string::npos;
        for (size_t at = query + 1; at < link.size();) {
            const size_t next = link.find_first_of("&#", at);
            if (link.compare(at, 6, "watch=") == 0) {
                start = at + 6;
                break;
            }
            // A watch= behind the # belongs to the fragment and is not looked at.
            if (next == std::string::npos || link[next] == '#') break;
            at = next + 1;
        }
        if (start == std::string::npos) return false;
    }
    const size_t end = link.find_first_of("&#", start);
    value = link.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return true;
}

}  // namespace

std::string watchTextOf(const std::vector<uint8_t>& replayBytes) {
    z_stream z{};
    // Raw deflate (negative window bits): no zlib header or checksum, as "deflate-raw" reads.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // deflateBound gives room for the worst case, so a single deflate call with Z_FINISH is
    // enough; any status but Z_STREAM_END is a failure and gives an empty text.
    std::vector<uint8_t> packed(deflateBound(&z, uLong(replayBytes.size())));
    z.next_in = const_cast<Bytef*>(replayBytes.data());
    z.avail_in = uInt(replayBytes.size());
    z.next_out = packed.data();
    z.avail_out = uInt(packed.size());
    const int status = deflate(&z, Z_FINISH);
    packed.resize(z.total_out);
    deflateEnd(&z);
    if (status != Z_STREAM_END) return {};
    return replay::toBase64Url(packed);
}

std::string replayLink(const std::string& pageAddress, const std::vector<uint8_t>& replayBytes) {
    // "https://host" gets its path, "/".
    std::string base = pageAddress;
    const size_t host = base.find("//");
    if (base.find('/', host == std::string::npos ? 0 : host + 2) == std::string::npos) base += '/';
    return base + "?watch=" + watchTextOf(replayBytes);
}

bool unpackLink(const std::string& link, std::vector<uint8_t>& replayBytes, std::string& why) {
    // Checked first, so an overlong text is neither decoded nor unpacked.
    if (link.size() > kMaxLinkChars) {
        why = "replay link too long: " + std::to_string(link.size()) + " characters, at most " +
              std::to_string(kMaxLinkChars);
        return false;
    }
    std::string text;
    if (!watchValue(link, text)) {
        why = "not a replay link (no watch= in it)";
        return false;
    }
    std::vector<uint8_t> packed;
    if (text.empty() || !replay::fromBase64Url(text, packed)) {
        why = "replay link is damaged (not base64url)";
        return false;
    }
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) {
        why = "replay link cannot be unpacked here";
        return false;
    }
    // The buffer limits what a small link can unpack to. Its one extra byte tells a replay of
    // exactly kMaxBytes, which is accepted, from a larger one, which fills the buffer.
    std::vector<uint8_t> out(replay::kMaxBytes + 1);
    z.next_in = packed.data();
    z.avail_in = uInt(packed.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int status = inflate(&z, Z_FINISH);
    const size_t unpacked = z.total_out;
    const bool leftOver = z.avail_in > 0;
    inflateEnd(&z);
    // zlib stops at the end of the stream and leaves what follows in avail_in; bytes appended to a
    // link are refused here.
    if (status == Z_STREAM_END && leftOver) {
        why = "replay link is damaged (bytes after its end)";
        return false;
    }
    if (status == Z_STREAM_END && unpacked <= replay::kMaxBytes) {
        out.resize(unpacked);
        // The caller's vector changes only on success.
        replayBytes = std::move(out);
        return true;
    }
    // Size is tested before Z_BUF_ERROR, since a full output buffer ends with that status just as
    // missing input does.
    if (unpacked > replay::kMaxBytes) {
        why = "replay link too large: more than " + std::to_string(replay::kMaxBytes) + " bytes unpacked";
    } else if (status == Z_BUF_ERROR) {
        why = "replay link is cut short";
    } else {
        why = "replay link is damaged";
    }
    return false;
}

bool decodeLink(const std::string& link, replay::Replay& out, std::string& why) {
    std::vector<uint8_t> bytes;
    if (!unpackLink(link, bytes, why)) return false;
    return replay::decode(bytes, out, why);
}

}  // namespace desktop

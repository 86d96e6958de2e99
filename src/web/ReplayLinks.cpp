// Replays as links in the page: <page address>?watch=<replay, raw deflate, base64url>. The
// page packs and unpacks with the browser's own CompressionStream ("deflate-raw"), the format
// the desktop's zlib makes and reads (src/desktop/ReplayLink.h), so a link from either plays
// and verifies on both.
//
// Sharing: the records popup hands the host a kept game; the page makes its link and offers
// it to the share sheet where there is one (a phone), else copies it, and tells the popup.
// Watching: a page opened with ?watch= reads the link as it starts; once the game's files are
// in, the game plays on the watch screen, and leaving it goes to the title. A link that cannot
// be played gets one message over the title, and nothing plays.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/Director.h"
#include "replay/Replay.h"
#include "replay/WatchLayer.h"
#include "screens/LinkNotice.h"
#include "screens/NewGameLayer.h"
#include "screens/RecordsLayer.h"
#include "web/ReplayLinks.h"
#include "web/WebHost.h"

namespace web {

namespace {

// The page's half: making a link and handing it on, then telling the game how it went
// (_quorrin_link_shared: 0 copied, 1 handed to the share sheet, 2 failed, 3 cancelled). The
// last link made stays in Module.quorrinLastLink, where the browser tests read it.
EM_JS(void, shareReplayBytes, (const uint8_t* data, int size), {
    var bytes = HEAPU8.slice(data, data + size);
    var told = function(how) { Module._quorrin_link_shared(how); };
    var toText = function(packed) {
        var s = "";
        for (var i = 0; i < packed.length; i += 0x8000) s += String.fromCharCode.apply(null, packed.subarray(i, i + 0x8000));
        return btoa(s).split("+").join("-").split("/").join("_").replace(/=+$/, "");
    };
    var copy = function(link) {
        var fallback = function() {
            // Without the clipboard interface (an insecure page): the older copy command.
            var area = document.createElement("textarea");
            area.value = link;
            area.setAttribute("readonly", "");
            area.style.position = "fixed";
            area.style.opacity = "0";
            document.body.appendChild(area);
            area.select();
            var ok = false;
            try { ok = document.execCommand("copy"); } catch (e) { ok = false; }
            document.body.removeChild(area);
            told(ok ? 0 : 2);
        };
        if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(link).then(function() { told(0); }, fallback);
        else fallback();
    };
    if (typeof CompressionStream !== "function") { told(2); return; }
    new Response(new Blob([bytes]).stream().pipeThrough(new CompressionStream("deflate-raw"))).arrayBuffer().then(function(packed) {
        var link = location.origin + location.pathname + "?watch=" + toText(new Uint8Array(packed));
        Module.quorrinLastLink = link;
        var shared = { title: "Quorrin", url: link };
        if (navigator.share && (!navigator.canShare || navigator.canShare(shared))) {
            navigator.share(shared).then(function() { told(1); }, function(err) {
                if (err && err.name === "AbortError") told(3);
                else copy(link);
            });
        } else {
            copy(link);
        }
    }, function() { told(2); });
});

// Reads ?watch= of the page"s address, if it has one (1), and hands the replay"s bytes over
// when they are unpacked (_quorrin_link_buffer, then _quorrin_watch_link), or the reason it
// cannot be (_quorrin_watch_link_refused, with a LinkRefusal).
EM_JS(int, readWatchLink, (int maxChars, int maxBytes), {
    var text = new URLSearchParams(location.search).get("watch");
    if (text === null) return 0;
    var refuse = function(why) { Module._quorrin_watch_link_refused(why); };
    if (text.length > maxChars) { refuse(1); return 1; }
    if (text.length === 0 || !/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) { refuse(2); return 1; }
    var binary = atob(text.split("-").join("+").split("_").join("/"));
    var packed = new Uint8Array(binary.length);
    for (var i = 0; i < binary.length; i++) packed[i] = binary.charCodeAt(i);
    if (typeof DecompressionStream !== "function") { refuse(5); return 1; }
    var reader = new Blob([packed]).stream().pipeThrough(new DecompressionStream("deflate-raw")).getReader();
    var parts = [], total = 0;
    var pump = function() {
        reader.read().then(function(part) {
            if (part.done) {
                var at = Module._quorrin_link_buffer(total);
                for (var k = 0; k < parts.length; k++) { HEAPU8.set(parts[k], at); at += parts[k].length; }
                Module._quorrin_watch_link(total);
                return;
            }
            total += part.value.length;
            // Unpacked no further than the limit: a small link cannot make the page fill memory.
            if (total > maxBytes) { reader.cancel(); refuse(4); return; }
            parts.push(part.value);
            pump();
        }, function() { refuse(3); });
    };
    pump();
    return 1;
});

// Why the page could not unpack a link.
enum LinkRefusal { kTooLong = 1, kNotBase64 = 2, kDamaged = 3, kTooLarge = 4, kNoUnpacking = 5 };

std::string refusalText(int why) {
    const std::string limit = std::to_string(replay::kMaxBytes);
    switch (why) {
        case kTooLong: return "replay link too long: more than " + limit + " characters";
        case kNotBase64: return "replay link is damaged (not base64url)";
        case kDamaged: return "replay link is damaged or cut short";
        case kTooLarge: return "replay link too large: more than " + limit + " bytes unpacked";
        case kNoUnpacking: return "this browser cannot unpack replay links";
        default: return "replay link cannot be read";
    }
}

std::vector<uint8_t> s_buffer;
// What the page's link came to, until the game can show it.
bool s_pending = false;
bool s_readable = false;
replay::Replay s_replay;
std::string s_why;

void goToTitle() {
    if (NewGameScene* title = NewGameScene::create()) stage::Director::getInstance()->replaceScene(title);
}

}  // namespace

void readLinkOfPage() { readWatchLink(static_cast<int>(replay::kMaxBytes), static_cast<int>(replay::kMaxBytes)); }

void watchLinkWhenReady() {
    WebHost* host = WebHost::instance();
    if (!s_pending || !host || host->holdsInput() || !stage::Director::getInstance()->getRunningScene()) return;
    s_pending = false;
    std::string why = s_why;
    if (s_readable && replay::watch(s_replay, why, goToTitle)) {
        std::printf("quorrin: watching the link's %s game\n", replay::boardName(s_replay).c_str());
        return;
    }
    std::printf("quorrin: the replay link cannot be played: %s\n", why.c_str());
    LinkNotice::show(why);
}

void shareReplayLink(const std::vector<uint8_t>& replay) {
    shareReplayBytes(replay.data(), static_cast<int>(replay.size()));
}

}  // namespace web

extern "C" {

// Room for the unpacked replay of the page's link, of size bytes; the page writes it there.
// The page unpacks no further than replay::kMaxBytes; a larger size gets that much room.
EMSCRIPTEN_KEEPALIVE uint8_t* quorrin_link_buffer(int size) {
    web::s_buffer.assign(size > 0 ? std::min(static_cast<size_t>(size), replay::kMaxBytes) : 0, 0);
    return web::s_buffer.data();
}

// The page's link is unpacked into the buffer: read as a replay file is.
EMSCRIPTEN_KEEPALIVE void quorrin_watch_link(int size) {
    web::s_why.clear();
    web::s_readable = size >= 0 && static_cast<size_t>(size) <= web::s_buffer.size() &&
                      replay::decode(web::s_buffer.data(), static_cast<size_t>(size), web::s_replay, web::s_why);
    web::s_buffer.clear();
    web::s_pending = true;
    web::watchLinkWhenReady();
}

EMSCRIPTEN_KEEPALIVE void quorrin_watch_link_refused(int why) {
    web::s_readable = false;
    web::s_why = web::refusalText(why);
    web::s_pending = true;
    web::watchLinkWhenReady();
}

// How the sharing of a kept game's link went (see shareReplayBytes).
EMSCRIPTEN_KEEPALIVE void quorrin_link_shared(int how) {
    using Shared = RecordsLayer::Shared;
    const Shared shared[] = {Shared::Copied, Shared::Handed, Shared::Failed, Shared::Cancelled};
    RecordsLayer::linkShared(how >= 0 && how < 4 ? shared[how] : Shared::Failed);
}

}  // extern "C"

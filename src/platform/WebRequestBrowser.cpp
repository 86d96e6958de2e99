// The browser's requests: the page's own fetching (emscripten's fetch), whose answers arrive
// on the page's thread between frames.
#ifdef __EMSCRIPTEN__

#include <emscripten/fetch.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/WebRequestTransport.h"

namespace stage::webtransport {

namespace {

// What a fetch must keep alive until it ends: the method, the header list, the body.
struct InFlight {
    WebRequestParams request;
    // Name and value pointers in turn, ended by a null. They point into request's own strings, so
    // request must not be moved or changed once this is filled.
    std::vector<const char*> headers;
};

// Owns each InFlight from start() until finished() deletes it.
std::map<unsigned, InFlight*>& inFlight() {
    static auto* all = new std::map<unsigned, InFlight*>();
    return *all;
}

// Walks the header text line by line and reads the number of the first Retry-After: "Retry-After:
// 120" gives 120. Without that header, or with no digit in it, the result is 0.
int retryAfterOf(emscripten_fetch_t* fetch) {
    const size_t length = emscripten_fetch_get_response_headers_length(fetch);
    if (length == 0) return 0;
    // One byte more than the length, for the terminating null the call writes.
    std::string text(length + 1, '\0');
    emscripten_fetch_get_response_headers(fetch, text.data(), text.size());
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        // Header names are case-insensitive. The cast keeps tolower defined for bytes above 127.
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (name != "retry-after") continue;
        const size_t first = line.find_first_of("0123456789", colon);
        if (first == std::string::npos) return 0;
        return std::atoi(line.c_str() + first);
    }
    return 0;
}

void finished(emscripten_fetch_t* fetch) {
    const unsigned number = static_cast<unsigned>(reinterpret_cast<uintptr_t>(fetch->userData));
    WebAnswer answer;
    answer.status = fetch->status;
    if (fetch->data && fetch->numBytes > 0) answer.body.assign(fetch->data, size_t(fetch->numBytes));
    if (answer.status == 0) answer.error = fetch->statusText[0] ? fetch->statusText : "no answer";
    else answer.retryAfter = retryAfterOf(fetch);
    // Closing frees the fetch with its data and status text, so everything needed from it is
    // copied into answer before this.
    emscripten_fetch_close(fetch);
    auto found = inFlight().find(number);
    if (found != inFlight().end()) {
        delete found->second;
        inFlight().erase(found);
        answered(number, std::move(answer));
    }
}

}  // namespace

void start(unsigned number, WebRequestParams request) {
    // The request is moved to its final place before any pointer is taken: moving a short string
    // afterwards would leave its c_str() dangling.
    auto* held = new InFlight{std::move(request), {}};
    for (const auto& [name, value] : held->request.headers) {
        held->headers.push_back(name.c_str());
        held->headers.push_back(value.c_str());
    }
    if (!held->request.contentType.empty()) {
        held->headers.push_back("Content-Type");
        held->headers.push_back(held->request.contentType.c_str());
    }
    held->headers.push_back(nullptr);
    // Entered before the fetch begins, since finished() passes on only answers whose number it
    // finds here.
    inFlight()[number] = held;

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strncpy(attr.requestMethod, held->request.method.c_str(), sizeof attr.requestMethod - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.requestHeaders = held->headers.data();
    if (held->request.method == "POST") {
        // The fetch uses these bytes without copying them, so held must outlive it.
        attr.requestData = held->request.body.data();
        attr.requestDataSize = held->request.body.size();
    }
    // In milliseconds: 10 seconds become 10000, for the request as a whole.
    attr.timeoutMSecs = 1000ul * WebRequest::kReadWriteSeconds;
    attr.userData = reinterpret_cast<void*>(uintptr_t(number));
    attr.onsuccess = finished;
    // An HTTP error such as 404 also arrives here, so one function serves both and the status
    // tells them apart.
    attr.onerror = finished;
    emscripten_fetch(&attr, held->request.url.c_str());
}

// Fetches under way finish on their own (their buffers are kept until then); nobody waits for
// their answers any more, so answered() lets them go.
void stop() {}

}  // namespace stage::webtransport

#endif

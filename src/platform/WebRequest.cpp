// The requests in flight and the answers waiting for the game's thread; what sends them is the
// host's: WebRequestNative.cpp (a thread and cpp-httplib, in a library loaded when first
// needed) or WebRequestBrowser.cpp (fetch).
#include "platform/WebRequest.h"

#include <map>
#include <mutex>

#include "platform/WebRequestTransport.h"

namespace stage {

namespace {

struct Waiting {
    std::mutex mutex;
    std::map<unsigned, WebRequest::Handler> handlers;  // by request number
    std::vector<std::pair<unsigned, WebAnswer>> answers;
    unsigned next = 1;
    std::function<void()> frameListener;           // the game's thread only
};

Waiting& waiting() {
    static auto* w = new Waiting();               // answers may come while the process ends
    return *w;
}

}  // namespace

bool WebRequest::splitUrl(const std::string& url, std::string& origin, std::string& path) {
    size_t schemeEnd = 0;
    if (url.rfind("http://", 0) == 0) schemeEnd = 7;
    else if (url.rfind("https://", 0) == 0) schemeEnd = 8;
    else return false;
    const size_t slash = url.find('/', schemeEnd);
    const std::string host = url.substr(schemeEnd, slash == std::string::npos ? std::string::npos : slash - schemeEnd);
    if (host.empty() || host.find_first_of("@ \t\r\n?#") != std::string::npos) return false;
    origin = url.substr(0, schemeEnd) + host;
    path = slash == std::string::npos ? "/" : url.substr(slash);
    return true;
}

void WebRequest::send(WebRequestParams request, Handler handler) {
    Waiting& w = waiting();
    unsigned number;
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        number = w.next++;
        w.handlers[number] = std::move(handler);
    }
    webtransport::start(number, std::move(request));
}

void webtransport::answered(unsigned number, WebAnswer answer) {
    Waiting& w = waiting();
    std::lock_guard<std::mutex> lock(w.mutex);
    if (w.handlers.count(number)) w.answers.emplace_back(number, std::move(answer));
}

// A handler may send more requests: it runs with the lock let go.
void WebRequest::deliverAnswers() {
    Waiting& w = waiting();
    std::vector<std::pair<unsigned, WebAnswer>> ready;
    std::vector<Handler> handlers;
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        ready.swap(w.answers);
        for (auto& [number, answer] : ready) {
            auto found = w.handlers.find(number);
            handlers.push_back(std::move(found->second));
            w.handlers.erase(found);
        }
    }
    for (size_t i = 0; i < ready.size(); ++i)
        if (handlers[i]) handlers[i](ready[i].second);
    if (w.frameListener) w.frameListener();
}

void WebRequest::setFrameListener(std::function<void()> listener) { waiting().frameListener = std::move(listener); }

size_t WebRequest::pending() {
    Waiting& w = waiting();
    std::lock_guard<std::mutex> lock(w.mutex);
    return w.handlers.size();
}

void WebRequest::shutdown() {
    webtransport::stop();
    Waiting& w = waiting();
    std::lock_guard<std::mutex> lock(w.mutex);
    w.handlers.clear();
    w.answers.clear();
    w.frameListener = nullptr;
}

}  // namespace stage

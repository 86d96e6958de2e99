// Asking a web server something without waiting for it: a GET or a POST with headers and a
// body goes out in the background, and its answer comes back on the game's thread in a later
// frame (the director hands the answers out once a frame, before the frame's steps). No frame
// ever waits on the network.
//
// On the desktop the requests go out one after another from a thread of their own, each with
// a time limit on connecting and on every read and write; in the browser they go through the
// page's own fetching. An answer that never came (no server, no network, a time limit passed)
// has status 0 and says why.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace stage {

struct WebAnswer {
    int status = 0;                // the HTTP status; 0: no answer came
    std::string body;
    std::string error;             // status 0: why not
    int retryAfter = 0;            // seconds, from a Retry-After header of whole seconds
    bool ok() const { return status >= 200 && status < 300; }
};

struct WebRequestParams {
    std::string method = "GET";    // GET or POST
    std::string url;               // http:// or https://, with the path and query
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;              // POST
    std::string contentType;       // POST: of the body
};

class WebRequest {
public:
    using Handler = std::function<void(const WebAnswer&)>;

    // Sends the request in the background. The handler runs on the game's thread, in the
    // director's frame after the answer came, and never inside this call.
    static void send(WebRequestParams request, Handler handler);
    // Runs the handlers of the answers that have come, then the frame listener (the director,
    // once a frame).
    static void deliverAnswers();
    // Called once a frame after the answers: where a client that retries looks at its watch.
    static void setFrameListener(std::function<void()> listener);
    // Requests sent whose handlers have not run yet.
    static size_t pending();
    // Drops every request and handler not yet delivered and stops the background work (the
    // game's shutdown; tests).
    static void shutdown();

    // Time limits of the desktop's requests, in seconds.
    static constexpr int kConnectSeconds = 3;
    static constexpr int kReadWriteSeconds = 10;

    // "http://host:port" and "/path?query" of a URL, or false for one that is not http(s) with
    // a host.
    static bool splitUrl(const std::string& url, std::string& origin, std::string& path);
};

}  // namespace stage

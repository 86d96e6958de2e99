// The HTTP side of the server (cpp-httplib): the API under /api/, the page's files from the
// site folder, and the protection a server facing the open network needs from its transport:
//   - each request must arrive whole, headers and body, within a deadline from its first
//     byte (a client that sends one byte a second is cut off), and each read and write within
//     a shorter timeout; an idle kept-alive connection is closed after a few seconds;
//   - a body is at most 1 MB (refused from its Content-Length, before it is read), and a
//     request's headers and body together at most 64 KB more;
//   - a fixed number of connection threads with a bounded backlog, and at most so many open
//     connections from one address: past either, a new connection is answered 503 at once and
//     closed.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "server/Api.h"

namespace server {

struct HttpSettings {
    std::string host = "127.0.0.1";
    int port = 8080;
    std::string site;  // the folder served at /, empty for none
    std::chrono::milliseconds requestDeadline{10000};
    std::chrono::milliseconds ioTimeout{5000};
    int keepAliveSeconds = 5;
    int threads = 64;
    int backlog = 512;  // connections waiting for a thread
    int connectionsPerAddress = 32;
    bool log = true;
};

class HttpServer {
public:
    HttpServer(Api& api, HttpSettings settings);
    ~HttpServer();

    // Binds the port (0: any free one); false when it cannot.
    bool bind();
    int port() const;
    // Serves until stop().
    void run();
    void stop();

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

}  // namespace server

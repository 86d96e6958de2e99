// cpp-httplib serves the requests; this file adds what it lacks for a public server: a
// deadline for a whole request (its own socket stream, used for every request), a bounded
// connection backlog (its own task queue), and the API's glue.
//
// Contents: the deadline stream · the task queue · the server · the API's glue.
#include "server/HttpServer.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace server {

namespace {

using Clock = std::chrono::steady_clock;

// ---- the deadline stream ------------------------------------------------------------------

// A request's head and body together never take more bytes than this: httplib bounds each
// header line but not their number.
constexpr size_t kMaxRequestBytes = kMaxBody + 64 * 1024;

// Set while the request on this thread's connection ran past kMaxRequestBytes: its answer says
// so instead of httplib's "bad request".
thread_local bool t_tooLarge = false;

// A connection's socket that gives up reading a request at its deadline, however the bytes
// trickle in, and after kMaxRequestBytes, however fast they come.
class DeadlineStream : public httplib::Stream {
public:
    DeadlineStream(int sock, std::chrono::milliseconds io) : m_sock(sock), m_io(io) {}

    void startRequest(Clock::time_point deadline) {
        m_deadline = deadline;
        m_taken = 0;
        t_tooLarge = false;
    }
    bool buffered() const { return m_begin < m_end; }

    bool is_readable() const override { return m_begin < m_end || wait(POLLIN, true); }
    bool is_writable() const override { return wait(POLLOUT, false); }

    ssize_t read(char* p, size_t n) override {
        if (m_taken >= kMaxRequestBytes) {
            t_tooLarge = true;
            return -1;
        }
        n = std::min(n, kMaxRequestBytes - m_taken);
        if (m_begin == m_end) {
            if (!wait(POLLIN, true)) return -1;
            ssize_t got;
            do got = ::recv(m_sock, m_buffer, sizeof m_buffer, 0);
            while (got < 0 && errno == EINTR);
            if (got <= 0) return got;
            m_begin = 0;
            m_end = static_cast<size_t>(got);
        }
        size_t take = std::min(n, m_end - m_begin);
        std::memcpy(p, m_buffer + m_begin, take);
        m_begin += take;
        m_taken += take;
        return static_cast<ssize_t>(take);
    }

    ssize_t write(const char* p, size_t n) override {
        if (!wait(POLLOUT, false)) return -1;
        ssize_t put;
        do put = ::send(m_sock, p, n, MSG_NOSIGNAL);
        while (put < 0 && errno == EINTR);
        return put;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { name(true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { name(false, ip, port); }
    socket_t socket() const override { return m_sock; }

private:
    // Reads wait until the request's deadline or the I/O timeout, whichever comes first;
    // writes only the I/O timeout (the answer may follow a long verification).
    bool wait(short events, bool reading) const {
        for (;;) {
            auto limit = Clock::now() + m_io;
            if (reading && m_deadline < limit) limit = m_deadline;
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(limit - Clock::now()).count();
            if (ms <= 0) return false;
            pollfd pfd{m_sock, events, 0};
            int rc = ::poll(&pfd, 1, static_cast<int>(ms));
            if (rc < 0 && errno == EINTR) continue;
            return rc > 0;
        }
    }

    void name(bool remote, std::string& ip, int& port) const {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        int rc = remote ? ::getpeername(m_sock, reinterpret_cast<sockaddr*>(&addr), &len)
                        : ::getsockname(m_sock, reinterpret_cast<sockaddr*>(&addr), &len);
        char host[NI_MAXHOST] = "", serv[NI_MAXSERV] = "";
        if (rc == 0 && ::getnameinfo(reinterpret_cast<sockaddr*>(&addr), len, host, sizeof host, serv, sizeof serv,
                                     NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
            ip = host;
            port = std::atoi(serv);
        }
    }

    int m_sock;
    Clock::time_point m_deadline;
    std::chrono::milliseconds m_io;
    char m_buffer[4096];
    size_t m_begin = 0, m_end = 0;
    size_t m_taken = 0;  // bytes of this request handed to httplib
};

// ---- the task queue -----------------------------------------------------------------------

// Set while a connection is handed over with no room left for it: it is answered and closed.
thread_local bool t_shedding = false;

class BoundedPool : public httplib::TaskQueue {
public:
    BoundedPool(int threads, int backlog) : m_backlog(static_cast<size_t>(std::max(1, backlog))) {
        for (int i = 0; i < std::max(1, threads); ++i) m_threads.emplace_back([this] { work(); });
    }
    ~BoundedPool() override { shutdown(); }

    void enqueue(std::function<void()> fn) override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_jobs.size() < m_backlog) {
                m_jobs.push_back(std::move(fn));
                m_ready.notify_one();
                return;
            }
        }
        // The connection still has to be closed, and it is told why: on the accepting thread,
        // without reading anything.
        t_shedding = true;
        fn();
        t_shedding = false;
    }

    void shutdown() override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopped) return;
            m_stopped = true;
        }
        m_ready.notify_all();
        for (auto& t : m_threads) t.join();
    }

private:
    void work() {
        for (;;) {
            std::function<void()> fn;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_ready.wait(lock, [&] { return m_stopped || !m_jobs.empty(); });
                if (m_jobs.empty()) return;
                fn = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            fn();
        }
    }

    size_t m_backlog;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
    bool m_stopped = false;
};

// ---- the server ---------------------------------------------------------------------------

class GuardedServer : public httplib::Server {
public:
    explicit GuardedServer(const HttpSettings& s) : m_settings(s) {}

private:
    bool process_and_close_socket(socket_t sock) override {
        if (t_shedding) return refuse(sock);
        // One address holds at most so many connections at once, so that a few slow clients
        // cannot take every thread.
        std::string address = peerAddress(sock);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_open[address] >= m_settings.connectionsPerAddress) return refuse(sock);
            ++m_open[address];
        }
        bool ok = serve(sock);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (--m_open[address] == 0) m_open.erase(address);
        return ok;
    }

    static bool refuse(socket_t sock) {
        static const char busy[] =
            "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nRetry-After: 1\r\n"
            "Connection: close\r\nContent-Length: 29\r\n\r\n{\"reason\":\"busy, try later\"}\n";
        (void)!::send(sock, busy, sizeof busy - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        close(sock);
        return false;
    }

    static std::string peerAddress(socket_t sock) {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        char host[NI_MAXHOST] = "";
        if (::getpeername(sock, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            ::getnameinfo(reinterpret_cast<sockaddr*>(&addr), len, host, sizeof host, nullptr, 0, NI_NUMERICHOST);
        return host;
    }

    bool serve(socket_t sock) {
        bool ok = true;
        // One stream for the connection: bytes of the next request read along with this one's
        // stay for it.
        DeadlineStream strm(sock, m_settings.ioTimeout);
        for (int served = 0; ok && served < static_cast<int>(keep_alive_max_count_); ++served) {
            // The first request may take the whole deadline to start; later ones on the same
            // connection only the keep-alive time.
            if (!strm.buffered()) {
                auto wait = served == 0 ? m_settings.requestDeadline
                                        : std::chrono::milliseconds(keep_alive_timeout_sec_ * 1000);
                pollfd pfd{sock, POLLIN, 0};
                int rc;
                do rc = ::poll(&pfd, 1, static_cast<int>(wait.count()));
                while (rc < 0 && errno == EINTR);
                if (rc <= 0) break;
            }
            if (!is_running()) break;
            strm.startRequest(Clock::now() + m_settings.requestDeadline);
            bool closed = false;
            bool last = served + 1 == static_cast<int>(keep_alive_max_count_);
            ok = process_request(strm, last, closed, nullptr) && !closed;
        }
        close(sock);
        return ok;
    }

    static void close(socket_t sock) {
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
    }

    HttpSettings m_settings;
    std::mutex m_mutex;
    std::map<std::string, int> m_open;  // connections open now, by address
};

// ---- the API's glue -------------------------------------------------------------------------

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

ApiRequest toApi(const httplib::Request& req) {
    ApiRequest r;
    r.method = req.method;
    r.path = req.path;
    for (const auto& [k, v] : req.params) r.query.emplace(k, v);  // the first of each name
    for (const auto& [k, v] : req.headers) r.headers.emplace(lower(k), v);
    r.body = req.body;
    r.address = req.remote_addr;
    return r;
}

void fromApi(const ApiResponse& a, httplib::Response& res) {
    res.status = a.status;
    for (const auto& [k, v] : a.headers) res.set_header(k, v);
    if (!a.body.empty() || a.status != 204) res.set_content(a.body, a.contentType);
}

}  // namespace

class HttpServer::Impl {
public:
    Impl(Api& api, HttpSettings s) : m_api(api), m_settings(std::move(s)), m_server(m_settings) {}

    Api& m_api;
    HttpSettings m_settings;
    GuardedServer m_server;
    int m_port = 0;
};

HttpServer::HttpServer(Api& api, HttpSettings settings) : m_impl(std::make_unique<Impl>(api, std::move(settings))) {
    auto& s = m_impl->m_settings;
    auto& srv = m_impl->m_server;
    srv.new_task_queue = [threads = s.threads, backlog = s.backlog] { return new BoundedPool(threads, backlog); };
    srv.set_payload_max_length(kMaxBody);
    srv.set_tcp_nodelay(true);  // an answer goes out at once, not after the peer's delayed ACK
    srv.set_keep_alive_timeout(s.keepAliveSeconds);
    srv.set_keep_alive_max_count(100);
    auto io = std::chrono::duration_cast<std::chrono::microseconds>(s.ioTimeout).count();
    srv.set_read_timeout(io / 1000000, io % 1000000);
    srv.set_write_timeout(io / 1000000, io % 1000000);

    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        fromApi(m_impl->m_api.handle(toApi(req)), res);
    };
    const char* apiPaths = R"(/api/.*)";
    srv.Get(apiPaths, handler);
    srv.Post(apiPaths, handler);
    srv.Put(apiPaths, handler);
    srv.Patch(apiPaths, handler);
    srv.Delete(apiPaths, handler);
    srv.Options(apiPaths, handler);

    // What httplib answers itself (an oversized body, a bad request line, no such file) gets a
    // reason too.
    srv.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        if (!res.body.empty()) return;
        if (t_tooLarge) res.status = 413;
        // httplib reads a form's body as fields, and refuses one over 8 KB: a replay is bytes.
        if (res.status == 413 && req.get_header_value("Content-Type") == "application/x-www-form-urlencoded" &&
            req.get_header_value<uint64_t>("Content-Length") <= kMaxBody) {
            res.status = 415;
            fromApi(jsonReason(415, "a replay is sent as application/octet-stream"), res);
            return;
        }
        std::string reason = t_tooLarge          ? "the request is larger than 1 MB"
                             : res.status == 413 ? "the replay is larger than 1 MB"
                             : res.status == 404 ? "not found"
                                                 : "the request could not be read";
        fromApi(jsonReason(res.status, reason), res);
    });
    srv.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        fromApi(jsonReason(500, "the server failed on this request"), res);
    });
    if (s.log) {
        // An address, a method, a path and a status: never a key or a name.
        srv.set_logger([](const httplib::Request& req, const httplib::Response& res) {
            std::fprintf(stderr, "%s %s %s %d\n", req.remote_addr.c_str(), req.method.c_str(), req.path.c_str(),
                         res.status);
        });
    }
    if (!s.site.empty()) {
        httplib::Headers headers{{"Cache-Control", "no-cache"},
                                 {"X-Content-Type-Options", "nosniff"},
                                 {"Cross-Origin-Opener-Policy", "same-origin"},
                                 {"Cross-Origin-Embedder-Policy", "require-corp"}};
        srv.set_mount_point("/", s.site, headers);
        srv.set_file_extension_and_mimetype_mapping("wasm", "application/wasm");
        srv.set_file_extension_and_mimetype_mapping("data", "application/octet-stream");
        srv.set_file_extension_and_mimetype_mapping("mjs", "text/javascript");
        srv.set_file_extension_and_mimetype_mapping("webmanifest", "application/manifest+json");
    }
}

HttpServer::~HttpServer() { stop(); }

bool HttpServer::bind() {
    auto& s = m_impl->m_settings;
    if (s.port == 0) m_impl->m_port = m_impl->m_server.bind_to_any_port(s.host);
    else m_impl->m_port = m_impl->m_server.bind_to_port(s.host, s.port) ? s.port : -1;
    return m_impl->m_port > 0;
}

int HttpServer::port() const { return m_impl->m_port; }
void HttpServer::run() { m_impl->m_server.listen_after_bind(); }
void HttpServer::stop() { m_impl->m_server.stop(); }

}  // namespace server

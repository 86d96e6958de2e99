// The HTTP side: a whole submission over a socket, and what a hostile client meets: a request
// that trickles in is cut off at its deadline, a body over 1 MB is refused from its length,
// connections past the backlog are answered 503 at once. On both databases.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "ApiFixture.h"
#include "server/HttpServer.h"

using servertest::classicGame;
using servertest::kAnnKey;

namespace {

// A raw connection, for what no well-behaved client library sends.
class RawClient {
public:
    // The result of connecting is stored for the test to check, because googletest's ASSERT macros
    // cannot be used in a constructor.
    explicit RawClient(int port) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~RawClient() { ::close(m_fd); }
    bool connected() const { return m_connected; }
    // MSG_NOSIGNAL matters here: writing to a connection the server has closed would otherwise
    // raise SIGPIPE and end the whole test process. With it the write fails and this returns
    // false, as it does for a partial write. True means only that the kernel took the bytes, so a
    // close may show up one send later.
    bool send(const std::string& s) { return ::send(m_fd, s.data(), s.size(), MSG_NOSIGNAL) == ssize_t(s.size()); }
    // Whether the server has closed its side (or answered and closed), waiting up to ms.
    bool closedWithin(int ms, std::string* answer = nullptr) {
        // What arrives is gathered until the close. The wait of ms begins anew after each piece,
        // and answer is filled only when the close is seen.
        std::string got;
        for (;;) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, ms) <= 0) return false;
            char buf[4096];
            ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
            // Zero is an orderly close and a negative value a reset; both count as closed.
            if (n <= 0) {
                if (answer) *answer = got;
                return true;
            }
            got.append(buf, size_t(n));
        }
    }
    // The first answer's bytes, as far as they come within ms.
    std::string answer(int ms) {
        std::string got;
        pollfd p{m_fd, POLLIN, 0};
        while (::poll(&p, 1, ms) > 0) {
            char buf[4096];
            ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            got.append(buf, size_t(n));
            // The blank line ends the headers, and a '}' is taken as the end of the JSON body.
            // Stopping there spares the full wait when the server leaves the connection open.
            if (got.find("\r\n\r\n") != std::string::npos && got.find('}') != std::string::npos) break;
        }
        return got;
    }

private:
    int m_fd = -1;
    bool m_connected = false;
};

}  // namespace

// The server runs in a thread of the test process, on top of the fixture's own API. A request
// therefore travels over a real socket, while m_verifier and count still show directly what became
// of it.
class HttpTest : public servertest::ApiTest {
protected:
    void start(server::HttpSettings s = {}) {
        // Port 0 lets the system choose a free one, so tests can run side by side. The number is
        // known only after bind, which is why port() is read later.
        s.port = 0;
        s.log = false;
        m_http = std::make_unique<server::HttpServer>(api(), s);
        ASSERT_TRUE(m_http->bind());
        // run holds its thread until stop is called, so it cannot be called from the test itself.
        m_thread = std::thread([this] { m_http->run(); });
        // Until it answers.
        httplib::Client probe("127.0.0.1", m_http->port());
        // Any answer ends the loop, whatever its status, as the client's result is false only when
        // no response came. The waits add up to 2 s at most, and the probe is gone when start
        // returns, so it takes up no connection in the tests.
        for (int i = 0; i < 200 && !probe.Get("/api/v1/boards/classic"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The order matters: stop lets run return, the join waits for that, and only then may the
    // server go, followed by the API it uses. Destroying a thread that is still joinable would end
    // the process. The checks cover a test that never started a server.
    void TearDown() override {
        if (m_http) m_http->stop();
        if (m_thread.joinable()) m_thread.join();
        m_http.reset();
        ApiTest::TearDown();
    }
    // The deadline covers the whole request and the I/O timeout a single wait, so a steady trickle
    // can only be stopped by the first. Both are short to keep the tests quick.
    static server::HttpSettings quick() {
        server::HttpSettings s;
        s.requestDeadline = std::chrono::milliseconds(1000);
        s.ioTimeout = std::chrono::milliseconds(500);
        return s;
    }

    std::unique_ptr<server::HttpServer> m_http;
    std::thread m_thread;
};
SERVER_BOTH_DATABASES(HttpTest);

TEST_P(HttpTest, ASubmissionAndItsBoardOverHttp) {
    start();
    m_verifier.answer = classicGame(9770);
    httplib::Client c("127.0.0.1", m_http->port());
    // The length is given because of the zero byte: 4 letters, 3 control bytes and 9 characters of
    // text make 16. Without it the string would end after the first four.
    std::string replay("QRPL\0\1\2 a replay", 16);
    auto posted = c.Post("/api/v1/submissions", {{"X-Player-Key", kAnnKey}, {"X-Player-Name", "Ann"}}, replay,
                         "application/octet-stream");
    // The result is empty when no response came, and reading through it then is not allowed, so it
    // is asserted first.
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->status, 201);
    EXPECT_EQ(nlohmann::json::parse(posted->body)["score"], 9770);

    auto page = c.Get("/api/v1/boards/classic?top=10");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Type"), "application/json");
    auto entry = nlohmann::json::parse(page->body)["entries"].at(0);
    EXPECT_EQ(entry["name"], "Ann");
    auto file = c.Get("/api/v1/replays/" + std::to_string(entry["replay"].get<int64_t>()));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->body, replay);

    // Sent as a form (curl's --data-binary does that), the replay is not read as fields.
    auto form = c.Post("/api/v1/submissions", {{"X-Player-Key", kAnnKey}, {"X-Player-Name", "Ann"}},
                       std::string(9000, 'r'), "application/x-www-form-urlencoded");
    ASSERT_TRUE(form);
    // Name and key are good here, so the refusal rests on the content type alone.
    EXPECT_EQ(form->status, 415);
    EXPECT_EQ(nlohmann::json::parse(form->body)["reason"], "a replay is sent as application/octet-stream");

    auto missing = c.Get("/api/v1/boards/classic/around");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 401);
    EXPECT_EQ(nlohmann::json::parse(missing->body)["reason"], "a player key is needed");
}

TEST_P(HttpTest, AClientThatTricklesItsRequestIsCutOff) {
    start(quick());
    m_verifier.answer = classicGame(1);
    // Sent to the end, either request would be a complete submission. At five bytes a second the
    // 64-byte body needs 12.8 s, against a deadline of 1 s.
    struct Case {
        const char* what;
        std::string head, trickle;
    } cases[] = {
        {"headers a byte at a time", "POST /api/v1/submissions HTTP/1.1\r\nHost: 127.0.0.1\r\n",
         "X-Player-Name: Ann\r\nX-Player-Key: " + kAnnKey + "\r\nContent-Length: 3\r\n\r\nabc"},
        {"the body a byte at a time",
         "POST /api/v1/submissions HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Player-Name: Ann\r\nX-Player-Key: " + kAnnKey +
             "\r\nContent-Length: 64\r\n\r\n",
         std::string(64, 'r')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RawClient raw(m_http->port());
        ASSERT_TRUE(raw.connected());
        ASSERT_TRUE(raw.send(c.head));
        bool cut = false;
        // A byte every 200 ms: each read comes well within the I/O timeout, the whole never
        // within the request's deadline.
        for (size_t i = 0; i < c.trickle.size() && !cut; ++i) {
            // closedWithin both paces the bytes and watches for the close. A failed send means the
            // same thing, for the server may have closed between two bytes.
            if (!raw.send(c.trickle.substr(i, 1))) cut = true;
            else cut = raw.closedWithin(200);
        }
        EXPECT_TRUE(cut) << "the server waited for the whole request";
    }
    EXPECT_EQ(m_verifier.calls, 0);
    EXPECT_EQ(count("players"), 0);
}

TEST_P(HttpTest, ABodyOver1MBIsRefusedFromItsLengthBeforeItIsRead) {
    start(quick());
    m_verifier.answer = classicGame(1);
    RawClient raw(m_http->port());
    // The length is 1024 * 1024 + 1, one byte too many, and no byte of the body follows. A 413 can
    // therefore come only from the header.
    ASSERT_TRUE(raw.send("POST /api/v1/submissions HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Player-Name: Ann\r\nX-Player-Key: " +
                         kAnnKey + "\r\nContent-Length: 1048577\r\n\r\n"));
    std::string answer = raw.answer(2000);
    // rfind with position 0 looks only at the start, so this asks whether the answer begins with
    // that status line.
    EXPECT_EQ(answer.rfind("HTTP/1.1 413", 0), 0u) << answer;
    EXPECT_NE(answer.find("the replay is larger than 1 MB"), std::string::npos);

    // Sent in chunks with no length, it is cut at the same size.
    httplib::Client c("127.0.0.1", m_http->port());
    size_t sent = 0;
    auto chunked = c.Post(
        "/api/v1/submissions", {{"X-Player-Key", kAnnKey}, {"X-Player-Name", "Ann"}},
        [&](size_t, httplib::DataSink& sink) {
            std::string block(64 * 1024, 'r');
            // Blocks of 64 KB go out until the sum exceeds 2 MB, which takes 33 of them, about
            // twice what is allowed.
            if (sent > 2 * 1024 * 1024) {
                sink.done();
                return true;
            }
            sent += block.size();
            return sink.write(block.data(), block.size());
        },
        "application/octet-stream");
    // The server may close while the client is still writing, and the client then reports an error
    // instead of the 413. Both are accepted; the counts below hold either way.
    if (chunked) {
        EXPECT_EQ(chunked->status, 413);
    }
    EXPECT_EQ(m_verifier.calls, 0);
    EXPECT_EQ(count("players"), 0);
}

TEST_P(HttpTest, EndlessHeadersAreCutOffBeforeTheDeadline) {
    server::HttpSettings s = quick();
    // The deadline is raised to 20 s so that it cannot be what ends the connection here.
    s.requestDeadline = std::chrono::milliseconds(20000);
    start(s);
    RawClient raw(m_http->port());
    ASSERT_TRUE(raw.send("GET /api/v1/boards/classic HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    const std::string line = "X-Filler: " + std::string(1000, 'f') + "\r\n";
    bool refused = false;
    for (int i = 0; i < 4000 && !refused; ++i) refused = !raw.send(line);  // up to 4 MB
    // The last sends may still fit into the socket buffers although the server has given up, so a
    // close seen afterwards counts too.
    EXPECT_TRUE(refused || raw.closedWithin(2000)) << "cut off at its size, long before its deadline";
}

TEST_P(HttpTest, ConnectionsPastTheBacklogAreAnsweredBusyAtOnce) {
    server::HttpSettings s = quick();
    // The third client connects about 400 ms after the first and waits at most 1 s, so the single
    // thread is still held when it is turned away.
    s.requestDeadline = std::chrono::milliseconds(3000);
    s.threads = 1;
    s.backlog = 1;
    start(s);
    RawClient holding(m_http->port());  // takes the one thread, saying nothing
    // The pause lets the thread take the first connection off the queue; otherwise the second
    // could find the one place still occupied.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    RawClient waiting(m_http->port());  // the backlog's one place
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    RawClient turnedAway(m_http->port());
    std::string answer;
    // This client sends nothing, so the 503 comes without any request having been read.
    ASSERT_TRUE(turnedAway.closedWithin(1000, &answer)) << "answered at once, not after the others";
    EXPECT_EQ(answer.rfind("HTTP/1.1 503", 0), 0u) << answer;
    EXPECT_NE(answer.find("busy, try later"), std::string::npos);
    EXPECT_NE(answer.find("Retry-After: 1"), std::string::npos);
}

TEST_P(HttpTest, OneAddressCannotHoldEveryConnection) {
    server::HttpSettings s = quick();
    // 8 s outlasts the pause of 1 s and the wait of up to 3 s, so the first two are not let go by
    // the deadline before the last check.
    s.requestDeadline = std::chrono::milliseconds(8000);
    s.connectionsPerAddress = 2;
    start(s);
    RawClient first(m_http->port()), second(m_http->port());  // saying nothing, holding on
    // Time for the server's threads to take both up, also on a loaded machine.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    RawClient third(m_http->port());
    std::string answer;
    ASSERT_TRUE(third.closedWithin(3000, &answer));
    EXPECT_EQ(answer.rfind("HTTP/1.1 503", 0), 0u) << answer;
    EXPECT_FALSE(first.closedWithin(100)) << "the first two are served as ever";
}

TEST_P(HttpTest, ThePageIsServedBesideTheApi) {
    // mkdtemp writes the chosen name over the X's, so this has to be an array that can be changed.
    char pattern[] = "/tmp/quorrin-site-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string site = pattern;
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // server starts.
    std::ofstream(site + "/index.html") << "<!doctype html><title>game</title>";
    std::ofstream(site + "/quorrin.wasm") << "wasm";
    server::HttpSettings s;
    s.site = site;
    start(s);
    httplib::Client c("127.0.0.1", m_http->port());
    auto page = c.Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->body, "<!doctype html><title>game</title>");
    // Together these two headers make the page cross-origin isolated, without which browsers
    // withhold SharedArrayBuffer.
    EXPECT_EQ(page->get_header_value("Cross-Origin-Opener-Policy"), "same-origin");
    EXPECT_EQ(page->get_header_value("Cross-Origin-Embedder-Policy"), "require-corp");
    auto wasm = c.Get("/quorrin.wasm");
    ASSERT_TRUE(wasm);
    // Browsers compile WebAssembly while it streams in only when it has this type.
    EXPECT_EQ(wasm->get_header_value("Content-Type"), "application/wasm");
    // The way out of the directory is tried both plain and percent-encoded; the last path is
    // merely a file that is not there.
    for (const char* outside : {"/../../etc/passwd", "/%2e%2e/%2e%2e/etc/passwd", "/nothing.html"}) {
        auto r = c.Get(outside);
        ASSERT_TRUE(r);
        EXPECT_NE(r->status, 200) << outside;
        EXPECT_EQ(r->body.find("root:"), std::string::npos) << outside;
    }
    auto api = c.Get("/api/v1/boards/classic");
    ASSERT_TRUE(api);
    EXPECT_EQ(api->status, 200) << "the API is still the API";
    std::error_code ignored;
    std::filesystem::remove_all(site, ignored);
}

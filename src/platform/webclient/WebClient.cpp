// The desktop's requests: one thread sends them in turn through cpp-httplib's client, with a
// time limit on connecting and on each read and write, and hands each answer over as it comes.
// Built into a library of its own, loaded by the game when it first sends a request.
#include "platform/webclient/WebClient.h"

#include <httplib.h>
#include <pthread.h>
#include <signal.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace stage::webclient {

namespace {

Hooks s_hooks{};

struct Sender {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::pair<unsigned, WebRequestParams>> queue;
    httplib::Client* current = nullptr;            // under way; stop() cuts it short
    bool stopping = false;
    std::thread thread;
};

Sender& sender() {
    static auto* s = new Sender();
    return *s;
}

int retryAfterOf(const httplib::Response& r) {
    const std::string text = r.get_header_value("Retry-After");
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::stoi(text);
}

WebAnswer carry(const WebRequestParams& request, Sender& s) {
    WebAnswer answer;
    std::string origin, path;
    if (!s_hooks.splitUrl(request.url, origin, path)) {
        answer.error = "not a web address: " + request.url;
        return answer;
    }
    httplib::Client client(origin);
    client.set_connection_timeout(WebRequest::kConnectSeconds, 0);
    client.set_read_timeout(WebRequest::kReadWriteSeconds, 0);
    client.set_write_timeout(WebRequest::kReadWriteSeconds, 0);
    client.set_keep_alive(false);
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.stopping) {
            answer.error = "stopped";
            return answer;
        }
        s.current = &client;
    }
    httplib::Headers headers(request.headers.begin(), request.headers.end());
    httplib::Result result = request.method == "POST"
                                 ? client.Post(path, headers, request.body, request.contentType)
                                 : client.Get(path, headers);
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.current = nullptr;
    }
    if (!result) {
        answer.error = httplib::to_string(result.error());
        return answer;
    }
    answer.status = result->status;
    answer.body = result->body;
    answer.retryAfter = retryAfterOf(*result);
    return answer;
}

void sendLoop() {
    // A server that closes its end while a request is still being written would raise SIGPIPE,
    // whose default ends the process, and the HTTP library writes without asking the system not
    // to. This thread alone keeps the signal blocked: the write fails, and so does the request.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    Sender& s = sender();
    std::unique_lock<std::mutex> lock(s.mutex);
    for (;;) {
        s.wake.wait(lock, [&s] { return s.stopping || !s.queue.empty(); });
        if (s.stopping) return;
        auto [number, request] = std::move(s.queue.front());
        s.queue.pop_front();
        lock.unlock();
        WebAnswer answer = carry(request, s);
        s_hooks.answered(number, std::move(answer));
        lock.lock();
    }
}

void start(unsigned number, WebRequestParams request) {
    Sender& s = sender();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.queue.emplace_back(number, std::move(request));
    if (!s.thread.joinable()) s.thread = std::thread(sendLoop);
    s.wake.notify_one();
}

void stop() {
    Sender& s = sender();
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.stopping = true;
        s.queue.clear();
        if (s.current) s.current->stop();
        thread.swap(s.thread);
    }
    s.wake.notify_all();
    if (thread.joinable()) thread.join();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.stopping = false;
}

const Calls s_calls{start, stop};

}  // namespace

}  // namespace stage::webclient

extern "C" __attribute__((visibility("default"))) const stage::webclient::Calls* quorrin_web_client(
    int version, const stage::webclient::Hooks* hooks) {
    if (version != stage::webclient::kVersion || !hooks || !hooks->answered || !hooks->splitUrl) return nullptr;
    stage::webclient::s_hooks = *hooks;
    return &stage::webclient::s_calls;
}

// quorrin-server: the leaderboard. See ServerOptions.h for the command line, Api.h for what it
// answers, Verification.h for how it plays submitted games again.
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/UserDefault.h"
#include "server/Api.h"
#include "server/HttpServer.h"
#include "server/ServerOptions.h"

namespace {

std::string ownExecutable() {
    char path[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    return std::string(path, static_cast<size_t>(n));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--verify-worker") {
        // A worker plays games without a screen or a sound card, with a settings store in the
        // folder the server made for it.
        if (argc == 4 && std::string(argv[2]) == "--data-dir") stage::UserDefault::setDataDir(argv[3]);
        else if (argc != 2) return 2;
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        return server::runVerifyWorker(0, 1);
    }

    std::string why;
    auto options = server::parseServerOptions(std::vector<std::string>(argv + 1, argv + argc), why);
    if (!options) {
        std::fprintf(stderr, "quorrin-server: %s\n%s", why.c_str(), server::serverUsage());
        return 2;
    }
    // SIGINT and SIGTERM are taken by one thread that stops the server; every thread started
    // from here on inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<server::Leaderboard> board;
    try {
        bool sqlite = options->db.rfind("postgres", 0) != 0;
        if (sqlite) {
            std::error_code ec;
            auto parent = std::filesystem::path(options->db).parent_path();
            if (!parent.empty()) std::filesystem::create_directories(parent, ec);
        }
        board = std::make_unique<server::Leaderboard>(server::openBackend(options->db, 8));
        std::fprintf(stderr, "quorrin-server: database %s\n", sqlite ? options->db.c_str() : "PostgreSQL");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quorrin-server: %s\n", e.what());
        return 1;
    }

    server::WorkerPool::Settings pool;
    pool.executable = ownExecutable();
    int cores = static_cast<int>(std::thread::hardware_concurrency());
    pool.workers = options->workers ? options->workers : std::max(1, cores - 1);
    pool.queue = options->queue ? options->queue : 4 * pool.workers;
    server::WorkerPool verifier(pool);

    server::ApiSettings api;
    api.rates = options->rates;
    api.origins = options->origins;
    server::Api handler(*board, verifier, api);

    server::HttpSettings http;
    http.host = options->isPublic ? "0.0.0.0" : "127.0.0.1";
    http.port = options->port;
    http.site = options->site;
    http.threads = options->threads;
    http.connectionsPerAddress = options->connectionsPerAddress;
    http.log = !options->quiet;
    server::HttpServer srv(handler, http);
    if (!srv.bind()) {
        std::fprintf(stderr, "quorrin-server: cannot listen on %s:%d\n", http.host.c_str(), http.port);
        return 1;
    }
    std::fprintf(stderr, "quorrin-server: http://%s:%d/ (%d verification workers)\n", http.host.c_str(), srv.port(),
                 pool.workers);
    std::fflush(stderr);

    std::thread stopper([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        srv.stop();
    });
    srv.run();
    // Stopped some other way than by a signal: the stopper is released with one.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return 0;
}

// The leaderboard server under load, on 127.0.0.1 only, bounded in count and time:
//
//   bench_server_load make-replays DIR COUNT MINUTES
//       plays COUNT Classic games with the autoplayer (seeds 1..COUNT), each up to MINUTES of
//       play, and writes their replays to DIR (one process a game: the game's state is the
//       process's). Prints the minutes of play of each.
//   bench_server_load run PORT SERVER_PID DIR [submit-rate reads-rate seconds connections]
//       1. submissions: the replays of DIR sent by `connections` clients at submit-rate a second
//          in all (each under a player of its own) for `seconds`;
//       2. board reads: the top 100 and a player's neighbours at reads-rate a second;
//       3. overload: submissions at five times submit-rate for `seconds`, to fill the queue;
//       then prints one "key value" line per figure, with the server's peak memory (VmHWM).
// Every request has a timeout; every phase ends after its time, answered or not.
#include <httplib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desktop/AutoPlayer.h"
#include "platform/Director.h"
#include "platform/UserDefault.h"
#include "replay/Recorder.h"
#include "replay/Replay.h"
#include "screens/AppEntry.h"
#include "services/Utils.h"

namespace {

using Clock = std::chrono::steady_clock;

int makeReplays(const std::string& dir, int count, double minutes) {
    std::filesystem::create_directories(dir);
    for (int seed = 1; seed <= count; ++seed) {
        pid_t child = fork();
        if (child == 0) {
            std::string data = dir + "/data-" + std::to_string(seed);
            std::filesystem::create_directories(data);
            stage::UserDefault::setDataDir(data);
            std::optional<replay::Replay> kept;
            replay::setFinishedListener([&](const replay::Replay& r) { kept = r; });
            setSeedOverride(seed);
            setStartMode("classic");
            desktop::autoplayGame(720, 1280, minutes * 60);
            stage::Director::getInstance()->mainLoop(1.0f / 60);
            if (!kept) replay::finishRecording();
            if (!kept) _exit(1);
            auto bytes = replay::encode(*kept);
            std::ofstream(dir + "/game-" + std::to_string(seed) + ".qrpl", std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            std::printf("game %d minutes %.2f bytes %zu score %d\n", seed, kept->frames / 3600.0, bytes.size(),
                        kept->score);
            std::fflush(stdout);
            std::filesystem::remove_all(data);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "game %d was not recorded\n", seed);
    }
    return 0;
}

struct Tally {
    std::mutex mutex;
    std::vector<double> ms;  // latencies of the answers that counted
    int ok = 0, busy = 0, failed = 0, unanswered = 0;
    void add(int status, double latency, bool success) {
        std::lock_guard<std::mutex> lock(mutex);
        if (success) {
            ++ok;
            ms.push_back(latency);
        } else if (status == 503) {
            ++busy;
        } else if (status == 0) {
            ++unanswered;
        } else {
            ++failed;
        }
    }
    double percentile(double p) {
        if (ms.empty()) return 0;
        std::sort(ms.begin(), ms.end());
        return ms[std::min(ms.size() - 1, static_cast<size_t>(p * (ms.size() - 1) + 0.5))];
    }
};

std::string keyOf(int client, int i) {
    char key[64];
    std::snprintf(key, sizeof key, "load-%04d-%06d-0123456789abcdefghijklmnop", client, i);
    return key;
}

// `connections` clients share `rate` requests a second for `seconds`; each request is made by
// `send` and judged by its status. A client waits for its answer before its next request, so
// at most `connections` are in flight. Returns the seconds until the last answer.
template <class Send>
double phase(int port, double rate, double seconds, int connections, Tally& tally, Send send) {
    const auto start = Clock::now();
    const auto stop = start + std::chrono::duration<double>(seconds);
    std::vector<std::thread> clients;
    for (int c = 0; c < connections; ++c) {
        clients.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            client.set_connection_timeout(2);
            client.set_read_timeout(5);
            client.set_write_timeout(5);
            const double interval = connections / rate;  // seconds between this client's requests
            for (int i = 0;; ++i) {
                auto due = start + std::chrono::duration<double>(interval * (i + double(c) / connections));
                if (due >= stop) break;
                std::this_thread::sleep_until(due);
                auto sent = Clock::now();
                int status = send(client, c, i);
                double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
                tally.add(status, ms, status == 200 || status == 201);
            }
        });
    }
    for (auto& t : clients) t.join();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

long peakKb(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// The memory of the server and its verification workers, now (VmRSS summed).
long treeRssKb(int pid) {
    long total = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string name = entry.path().filename();
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
        std::ifstream status(entry.path() / "status");
        std::string line;
        long rss = 0;
        int ppid = -1;
        while (std::getline(status, line)) {
            if (line.rfind("VmRSS:", 0) == 0) rss = std::stol(line.substr(6));
            if (line.rfind("PPid:", 0) == 0) ppid = std::stoi(line.substr(5));
        }
        if (std::stoi(name) == pid || ppid == pid) total += rss;
    }
    return total;
}

void report(const char* name, Tally& t, double elapsed) {
    std::printf("%s_per_second %.0f\n", name, t.ok / elapsed);
    std::printf("%s_p50_ms %.1f\n", name, t.percentile(0.50));
    std::printf("%s_p99_ms %.1f\n", name, t.percentile(0.99));
    std::printf("%s_ok %d\n%s_busy %d\n%s_failed %d\n%s_unanswered %d\n", name, t.ok, name, t.busy, name, t.failed,
                name, t.unanswered);
}

int run(int port, int pid, const std::string& dir, double submitRate, double readRate, double seconds,
        int connections) {
    std::vector<std::string> replays;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        if (e.path().extension() != ".qrpl") continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        replays.push_back(bytes.str());
    }
    if (replays.empty()) {
        std::fprintf(stderr, "no replays in %s\n", dir.c_str());
        return 1;
    }
    std::atomic<int> failures{0};
    auto submit = [&](int round) {
        return [&, round](httplib::Client& client, int c, int i) {
            httplib::Headers h{{"X-Player-Key", keyOf(c + 1000 * round, i)},
                               {"X-Player-Name", "L" + std::to_string(round) + "-" + std::to_string(c) + "-" +
                                                     std::to_string(i % 100000)}};
            auto r = client.Post("/api/v1/submissions", h, replays[size_t(c + i) % replays.size()],
                                 "application/octet-stream");
            if (r && r->status != 201 && r->status != 200 && r->status != 503 && failures++ < 3)
                std::fprintf(stderr, "submission answered %d: %s\n", r->status, r->body.c_str());
            return r ? r->status : 0;
        };
    };
    Tally submissions;
    double submitSeconds = phase(port, submitRate, seconds, connections, submissions, submit(0));
    long afterSubmit = treeRssKb(pid);

    Tally reads;
    double readSeconds = phase(port, readRate, seconds, connections, reads, [&](httplib::Client& client, int c, int i) {
        auto r = (i % 2) ? client.Get("/api/v1/boards/classic?top=100")
                         : client.Get("/api/v1/boards/classic/around", {{"X-Player-Key", keyOf(c, i % 50)}});
        return r ? r->status : 0;
    });

    Tally overload;
    long fullQueue = 0;
    std::thread watcher([&] {
        auto until = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < until) {
            fullQueue = std::max(fullQueue, treeRssKb(pid));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    // More connections than the workers and their queue hold: some are answered busy.
    double overloadSeconds = phase(port, submitRate * 5, seconds, connections * 4, overload, submit(1));
    watcher.join();

    std::printf("replays %zu\nreplay_bytes_mean %zu\n", replays.size(), [&] {
        size_t s = 0;
        for (auto& r : replays) s += r.size();
        return s / replays.size();
    }());
    std::printf("seconds %.0f\nconnections %d\nsubmit_rate_asked %.0f\nread_rate_asked %.0f\n", seconds, connections,
                submitRate, readRate);
    report("submit", submissions, submitSeconds);
    report("read", reads, readSeconds);
    report("overload", overload, overloadSeconds);
    std::printf("server_peak_kb %ld\nmemory_after_submissions_kb %ld\nmemory_queue_full_kb %ld\n", peakKb(pid),
                afterSubmit, fullQueue);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> a(argv + 1, argv + argc);
    if (a.size() == 4 && a[0] == "make-replays") return makeReplays(a[1], std::stoi(a[2]), std::stod(a[3]));
    if ((a.size() == 4 || a.size() == 8) && a[0] == "run") {
        bool more = a.size() == 8;
        return run(std::stoi(a[1]), std::stoi(a[2]), a[3], more ? std::stod(a[4]) : 200,
                   more ? std::stod(a[5]) : 2000, more ? std::min(60.0, std::stod(a[6])) : 10,
                   more ? std::stoi(a[7]) : 32);
    }
    std::fprintf(stderr,
                 "usage: bench_server_load make-replays DIR COUNT MINUTES\n"
                 "       bench_server_load run PORT SERVER_PID DIR [submit-rate reads-rate seconds connections]\n");
    return 2;
}

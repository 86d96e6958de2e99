// What the server learns from a submitted replay by playing it again itself, and where that
// happens: in the process that asks (the verification worker, the fuzz target) or on a pool
// of worker processes (the server).
//
// The game's state is process-wide (the director, the mode and level state, the piece
// generator), so a process verifies one replay at a time. The server therefore keeps a fixed
// number of worker processes, each running the game's own rules, fed one replay at a time over
// a pipe, with a bounded queue in front of them: when every worker is busy and the queue is
// full, a submission is answered "busy, try later" at once instead of waiting without end. A
// worker that crashes or runs past its time is killed and started again; its replay is refused.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace server {

struct Checked {
    bool ok = false;
    std::string reason;        // why it is refused, for the player, when not ok
    bool unavailable = false;  // not the replay's fault: the server could not verify it now
    int mode = 0;        // 1 Classic, 2 Challenge, 3 Adventure
    int world = 0, level = 0;
    int64_t day = 0;  // today's game: the day (since 1970-01-01, UTC) it was played for, else 0
    bool dailySeed = false;  // its seed is that day's seed
    bool won = false;        // Adventure: the level was won
    int64_t score = 0;       // as the server replayed it
    int64_t frames = 0;
};

// Decodes and replays in this process, with the rules linked into it.
Checked checkReplay(const std::string& bytes);

std::string toJson(const Checked& c);
std::optional<Checked> checkedFromJson(const std::string& text);

class Verifier {
public:
    virtual ~Verifier() = default;
    // The verdict, or nullopt when there is no room to take the replay now.
    virtual std::optional<Checked> verify(const std::string& replay) = 0;
};

// One verification at a time, in this process.
class InProcessVerifier : public Verifier {
public:
    std::optional<Checked> verify(const std::string& replay) override;

private:
    std::mutex m_mutex;
};

// The worker's side: reads replays from `in` and writes verdicts to `out` until `in` closes.
// Each message is its length (4 bytes, little-endian) and its bytes. When `out` is standard
// output, the game's own console lines are sent to /dev/null so that they never mix with the
// answers.
int runVerifyWorker(int in, int out);

class WorkerPool : public Verifier {
public:
    struct Settings {
        // Started as `executable --verify-worker --data-dir DIR`: DIR is a folder of the
        // worker's own for the game's settings store, made before and removed after it.
        std::string executable;
        int workers = 4;
        int queue = 16;                              // replays waiting beyond those being played
        std::chrono::milliseconds timeout{10000};  // a worker that takes longer is killed
    };
    explicit WorkerPool(Settings settings);
    ~WorkerPool() override;

    std::optional<Checked> verify(const std::string& replay) override;

private:
    struct Job;
    struct Worker;
    void serve(Worker& w);
    Checked run(Worker& w, const std::string& replay);

    Settings m_settings;
    std::mutex m_mutex;
    std::condition_variable m_work;
    std::deque<std::shared_ptr<Job>> m_jobs;
    bool m_stopping = false;
    size_t m_idle = 0;  // workers not playing a replay now
    std::vector<std::unique_ptr<Worker>> m_workers;
    std::vector<std::thread> m_threads;
};

}  // namespace server

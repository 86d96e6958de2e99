// The pool of verification workers: processes of the server started as
// `quorrin-server --verify-worker`, one thread of the server feeding each (see Verification.h).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>

#include "replay/Replay.h"
#include "server/Verification.h"

extern char** environ;

namespace server {

struct WorkerPool::Job {
    std::string replay;
    std::promise<Checked> done;
};

struct WorkerPool::Worker {
    pid_t pid = -1;
    int toWorker = -1, fromWorker = -1;
    std::string dataDir;  // the worker's settings store lives here; removed with the worker
};

namespace {

using Clock = std::chrono::steady_clock;

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

int msLeft(Clock::time_point deadline) {
    // Rounded up: a wait that times out ends at the deadline, not just before it.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for the pipe to take or give bytes until the deadline.
bool ready(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        int rc = ::poll(&p, 1, msLeft(deadline));
        if (rc < 0 && errno == EINTR) continue;
        return rc > 0;
    }
}

bool sendAll(int fd, const char* p, size_t n, Clock::time_point deadline) {
    while (n) {
        if (!ready(fd, POLLOUT, deadline)) return false;
        ssize_t put = ::write(fd, p, n);
        if (put < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (put <= 0) return false;
        p += put;
        n -= static_cast<size_t>(put);
    }
    return true;
}

bool receiveAll(int fd, char* p, size_t n, Clock::time_point deadline) {
    while (n) {
        if (!ready(fd, POLLIN, deadline)) return false;
        ssize_t got = ::read(fd, p, n);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) return false;
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

// A worker's own folder for the game's settings store: the server's user's own game store is
// none of the workers' business, and workers sharing one store file would wait on each
// other's locks.
std::string makeDataDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorrin-worker-XXXXXX";
    if (!::mkdtemp(pattern.data())) return {};
    return pattern;
}

void removeDataDir(std::string& dir) {
    if (dir.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    dir.clear();
}

Checked refused(const std::string& reason) {
    Checked c;
    c.reason = reason;
    return c;
}

}  // namespace

WorkerPool::WorkerPool(Settings settings) : m_settings(std::move(settings)) {
    // A worker that dies while its replay is being written must not take the server with it.
    ::signal(SIGPIPE, SIG_IGN);
    int n = std::max(1, m_settings.workers);
    m_idle = static_cast<size_t>(n);
    for (int i = 0; i < n; ++i) m_workers.push_back(std::make_unique<Worker>());
    for (int i = 0; i < n; ++i) m_threads.emplace_back([this, i] { serve(*m_workers[i]); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_work.notify_all();
    for (auto& t : m_threads) t.join();
    for (auto& w : m_workers) {
        closeFd(w->toWorker);  // the worker reads the end of its input and leaves
        closeFd(w->fromWorker);
        if (w->pid > 0) ::waitpid(w->pid, nullptr, 0);
        removeDataDir(w->dataDir);
    }
}

std::optional<Checked> WorkerPool::verify(const std::string& replay) {
    auto job = std::make_shared<Job>();
    job->replay = replay;
    auto answer = job->done.get_future();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Room for one replay per idle worker, and the queue's beyond them.
        if (m_stopping || m_jobs.size() >= static_cast<size_t>(std::max(0, m_settings.queue)) + m_idle)
            return std::nullopt;
        m_jobs.push_back(job);
    }
    m_work.notify_one();
    return answer.get();
}

void WorkerPool::serve(Worker& w) {
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_work.wait(lock, [&] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty()) return;  // stopping, and every replay taken has been answered
            job = m_jobs.front();
            m_jobs.pop_front();
            --m_idle;
        }
        Checked verdict = run(w, job->replay);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_idle;
        }
        job->done.set_value(std::move(verdict));
    }
}

namespace {

bool start(WorkerPool::Settings& s, pid_t& pid, int& toWorker, int& fromWorker, std::string& dataDir) {
    dataDir = makeDataDir();
    if (dataDir.empty()) {
        std::fprintf(stderr, "quorrin-server: cannot make a folder for a verification worker\n");
        return false;
    }
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) {
        removeDataDir(dataDir);
        return false;
    }
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        removeDataDir(dataDir);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::string flag = "--verify-worker", dirFlag = "--data-dir";
    char* argv[] = {s.executable.data(), flag.data(), dirFlag.data(), dataDir.data(), nullptr};
    int rc = ::posix_spawn(&pid, s.executable.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (rc != 0) {
        ::close(in[1]);
        ::close(out[0]);
        removeDataDir(dataDir);
        std::fprintf(stderr, "quorrin-server: cannot start a verification worker (%s)\n", s.executable.c_str());
        return false;
    }
    toWorker = in[1];
    fromWorker = out[0];
    return true;
}

}  // namespace

Checked WorkerPool::run(Worker& w, const std::string& replay) {
    if (replay.size() > replay::kMaxBytes) return refused("the replay is larger than 1 MB");
    if (w.pid <= 0 && !start(m_settings, w.pid, w.toWorker, w.fromWorker, w.dataDir)) {
        Checked c = refused("the server cannot verify replays now");
        c.unavailable = true;
        return c;
    }
    auto deadline = Clock::now() + m_settings.timeout;
    char head[4];
    auto n = static_cast<uint32_t>(replay.size());
    for (int i = 0; i < 4; ++i) head[i] = static_cast<char>((n >> (8 * i)) & 0xff);
    std::string answer;
    bool ok = sendAll(w.toWorker, head, 4, deadline) && sendAll(w.toWorker, replay.data(), replay.size(), deadline) &&
              receiveAll(w.fromWorker, head, 4, deadline);
    if (ok) {
        uint32_t length = 0;
        for (int i = 0; i < 4; ++i) length |= static_cast<uint32_t>(static_cast<unsigned char>(head[i])) << (8 * i);
        ok = length <= 64 * 1024;
        if (ok) {
            answer.resize(length);
            ok = receiveAll(w.fromWorker, answer.data(), length, deadline);
        }
    }
    std::optional<Checked> checked;
    if (ok) checked = checkedFromJson(answer);
    if (checked) return *checked;

    // The worker crashed, hung or spoke nonsense: it goes, and the next replay starts another.
    bool late = Clock::now() >= deadline;
    ::kill(w.pid, SIGKILL);
    ::waitpid(w.pid, nullptr, 0);
    w.pid = -1;
    closeFd(w.toWorker);
    closeFd(w.fromWorker);
    removeDataDir(w.dataDir);
    std::fprintf(stderr, "quorrin-server: a verification worker %s and was started again\n",
                 late ? "ran out of time" : "failed");
    return refused(late ? "the replay took too long to verify" : "the replay could not be verified");
}

}  // namespace server

// Replay files on the desktop: reading and writing them, verifying, exporting a kept game,
// watching one in the window and recording the game a script or the bot plays.
#include "desktop/ReplayFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "desktop/OutputFiles.h"
#include "desktop/ReplayLink.h"
#include "platform/ReplayTable.h"
#include "platform/UserDefault.h"
#include "platform/stage.h"
#include "replay/Recorder.h"
#include "replay/ReplayKeeper.h"
#include "replay/Verifier.h"
#include "replay/WatchLayer.h"

namespace desktop {

namespace {

// The game's own console lines go to standard error while a run prints its one line.
class ConsoleAside {
public:
    ConsoleAside() {
        // Text still in the buffer belongs to the real standard output and must leave before the
        // descriptor is switched.
        std::fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        if (m_saved >= 0) dup2(STDERR_FILENO, STDOUT_FILENO);
    }
    ~ConsoleAside() {
        // Flushed before the switch back, or the lines printed meanwhile would come out on
        // standard output after all.
        std::fflush(stdout);
        if (m_saved < 0) return;
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
    }
    // A copy would restore and close the same saved descriptor a second time.
    ConsoleAside(const ConsoleAside&) = delete;
    ConsoleAside& operator=(const ConsoleAside&) = delete;

private:
    int m_saved = -1;
};

// A data folder of the run's own, removed afterwards: verifying keeps nothing.
class ScratchFolder {
public:
    ScratchFolder() {
        char pattern[] = "/tmp/quorrin-verify-XXXXXX";
        // mkdtemp writes the name it made into pattern. On failure m_path stays empty and the
        // destructor removes nothing.
        if (mkdtemp(pattern)) m_path = pattern;
    }
    ~ScratchFolder() {
        if (m_path.empty()) return;
        // The store's instance goes before the folder that holds its files.
        stage::UserDefault::destroyInstance();
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

std::string named(const std::string& path) { return host::printable(path); }

}  // namespace

// Type and size are checked before the file is opened: a pipe could block the open, and an
// oversized file would be read into memory whole. A file of exactly kMaxBytes is still accepted.
bool readReplayFile(const std::string& path, replay::Replay& out, std::string& error) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        error = named(path) + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = named(path) + ": not a regular file";
        return false;
    }
    if (st.st_size > static_cast<off_t>(replay::kMaxBytes)) {
        error = named(path) + ": replay too large: " + std::to_string(st.st_size) + " bytes, at most " +
                std::to_string(replay::kMaxBytes);
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = named(path) + ": cannot be read";
        return false;
    }
    std::string why;
    if (!replay::decode(bytes, out, why)) {
        error = named(path) + ": " + why;
        return false;
    }
    return true;
}

bool writeReplayFile(const std::string& path, const replay::Replay& replay, std::string& error,
                     const std::string& script) {
    const std::string input = runInputs(script).overwrittenBy(path);
    if (!input.empty()) {
        error = "will not write the replay " + host::quoted(path) + " over " + input;
        return false;
    }
    const std::vector<uint8_t> bytes = replay::encode(replay);
    // In the same folder, so that the rename stays within one file system and can replace the
    // target in one step.
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Closing pushes out the last buffered bytes, so a full disk shows in the test below and
        // not after the rename.
        out.close();
        if (!out) {
            error = named(path) + ": cannot be written";
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = named(path) + ": " + std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// Returns 0 only for a replay that was read and whose verdict is ok. The scratch folder is
// declared outside the inner block and so lives until the verdict has been printed.
int runVerify(const host::Options& options) {
    replay::Replay r;
    std::string error;
    const bool read = host::isReplayLink(options.verify) ? decodeLink(options.verify, r, error)
                                                          : readReplayFile(options.verify, r, error);
    if (!read) {
        std::fprintf(stderr, "quorrin: %s\n", error.c_str());
        return 1;
    }
    std::unique_ptr<ScratchFolder> scratch;
    if (options.dataDir.empty()) {
        scratch = std::make_unique<ScratchFolder>();
        // Must come before verify, so that whatever the replayed game stores goes to the scratch
        // folder.
        stage::UserDefault::setDataDir(scratch->path());
    }
    replay::Verdict v;
    {
        // The block ends before the printf below; the verdict line therefore reaches the real
        // standard output, alone.
        ConsoleAside aside;
        v = replay::verify(r);
    }
    std::printf("%s\n", replay::describe(r, v).c_str());
    return v.ok ? 0 : 1;
}

int runExport(const host::Options& options) {
    const std::string name = replay::keptNameOf(options.exportBoard);
    replay::Replay r;
    bool kept;
    {
        // Loading may print too; the block keeps that out of the one line this command gives.
        ConsoleAside aside;
        kept = replay::loadKept(name, r);
    }
    if (!kept) {
        std::fprintf(stderr, "quorrin: no kept game for %s in %s\n", host::quoted(options.exportBoard).c_str(),
                     host::quoted(stage::UserDefault::dataDir()).c_str());
        return 1;
    }
    std::string error;
    // No script runs here, so only the settings store is guarded against being overwritten.
    if (!writeReplayFile(options.exportFile, r, error)) {
        std::fprintf(stderr, "quorrin: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s score %d frames %u\n", replay::boardName(r).c_str(), r.score, r.frames);
    return 0;
}

int runLink(const host::Options& options) {
    replay::Replay r;
    std::string error;
    if (!readReplayFile(options.link, r, error)) {
        std::fprintf(stderr, "quorrin: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", replayLink(QUORRIN_WEB_URL, replay::encode(r)).c_str());
    return 0;
}

bool startWatching(const std::string& path) {
    replay::Replay r;
    std::string error;
    // watch is tried only on a replay that was read and decoded; whichever of the two fails leaves
    // its reason in error. The callback ends the director, and with it the program's main loop.
    if (!readReplayFile(path, r, error) || !replay::watch(r, error, [] { stage::Director::getInstance()->end(); })) {
        std::fprintf(stderr, "quorrin: %s\n", error.c_str());
        return false;
    }
    return true;
}

GameRecordFile::GameRecordFile(const std::string& path, const std::string& script) : m_path(path), m_script(script) {
    if (m_path.empty()) return;
    // The listener holds this object's address, so the object has to stay in place until its
    // destructor clears the listener. Each finished game replaces the one before, which leaves the
    // last one in m_last.
    replay::setFinishedListener([this](const replay::Replay& r) {
        m_last = r;
        m_have = true;
    });
}

GameRecordFile::~GameRecordFile() {
    // An object without a path set no listener and leaves the current one alone.
    if (!m_path.empty()) replay::setFinishedListener(nullptr);
}

bool GameRecordFile::finish(std::string& error) {
    // Comes before m_have is looked at, because a game still on screen reaches the listener only
    // once it is ended. It is also done without a path, so the game is kept either way.
    replay::finishRecording();                     // kept with the progress as any game is
    if (m_path.empty()) return true;
    if (!m_have) {
        error = "no game was played to record in " + host::quoted(m_path);
        return false;
    }
    return writeReplayFile(m_path, m_last, error, m_script);
}

}  // namespace desktop

// The settings store: the file, the values in memory, and the writer thread that commits sets.
//
// Contents: local functions · instance and location · opening · reading · setting · the writer.
#include "platform/UserDefault.h"

#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

namespace stage {

// ---- local functions ----------------------------------------------------------------------

namespace {

UserDefault* s_instance = nullptr;

std::mutex s_listenerMutex;
std::function<void()> s_commitListener;

constexpr int kOpenBusyMs = 1000;            // start-up waits this long for a brief lock of another program
constexpr int kWriteBusyMs = 100;            // one try of the writer; the pauses between tries grow
constexpr auto kFirstPause = std::chrono::milliseconds(50);
constexpr auto kLongestPause = std::chrono::milliseconds(2000);
constexpr auto kFlushPatience = std::chrono::milliseconds(2000);
constexpr auto kClosePatience = std::chrono::milliseconds(2000);

std::string& configuredDataDir() {
    static std::string dir;
    return dir;
}

const char* nonEmpty(const char* value) { return value && *value ? value : nullptr; }

sqlite3* db(void* p) { return static_cast<sqlite3*>(p); }
sqlite3_stmt* stmt(void* p) { return static_cast<sqlite3_stmt*>(p); }

bool isNotAStore(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

bool isBusy(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// A file name as an SQLite URI: every byte but the plain ones is escaped.
std::string fileUri(const std::string& path, const char* query) {
    static const char* const hex = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += char(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri + "?" + query;
}

}  // namespace

// ---- instance and location ----------------------------------------------------------------

void UserDefault::setDataDir(const std::string& dir) { configuredDataDir() = dir; }

std::string UserDefault::dataDir() {
    if (!configuredDataDir().empty()) return configuredDataDir();
    if (const char* dir = nonEmpty(std::getenv("QUORRIN_DATA_DIR"))) return dir;
    const char* xdg = nonEmpty(std::getenv("XDG_DATA_HOME"));
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/quorrin";   // relative values are ignored
    const char* home = nonEmpty(std::getenv("HOME"));
    if (!home) {
        if (const passwd* pw = getpwuid(getuid())) home = nonEmpty(pw->pw_dir);
    }
    if (!home) return "quorrin-data";
    return std::string(home) + "/.local/share/quorrin";
}

UserDefault* UserDefault::getInstance() {
    if (!s_instance) {
        // Whatever is still queued when the process ends is committed first.
        static const bool flushAtExit = std::atexit([] {
            if (!s_instance) return;
            s_instance->stopWriter();
            std::lock_guard<std::mutex> lock(s_instance->m_mutex);
            s_instance->reportUnsaved();
        }) == 0;
        (void)flushAtExit;
        s_instance = new UserDefault();
    }
    return s_instance;
}

size_t UserDefault::destroyInstance() {
    UserDefault* store = s_instance;
    if (!store) return 0;
    store->stopWriter();
    if (store->m_persistent) {
        // Without a writer thread the last failed sets get one more try; a file deleted or
        // replaced since the last commit still gets this run's values.
        store->commitQueueHere();
        if (store->letGoIfMoved()) {
            if (store->writeAnew() != SQLITE_DONE) {
                std::lock_guard<std::mutex> lock(store->m_mutex);
                for (const auto& entry : store->m_values) store->m_unsavedKeys.insert(entry.first);
            }
        }
    }
    size_t unsaved;
    {
        std::lock_guard<std::mutex> lock(store->m_mutex);
        for (const Pending& p : store->m_queue) store->m_unsavedKeys.insert(p.key);
        store->m_queue.clear();
        unsaved = store->reportUnsaved();
    }
    delete store;
    s_instance = nullptr;
    return unsaved;
}

void UserDefault::setCommitListener(std::function<void()> listener) {
    std::lock_guard<std::mutex> lock(s_listenerMutex);
    s_commitListener = std::move(listener);
}

void UserDefault::notifyCommitted() {
    std::function<void()> listener;
    {
        std::lock_guard<std::mutex> lock(s_listenerMutex);
        listener = s_commitListener;
    }
    if (listener) listener();
}

UserDefault::UserDefault() {
    m_persistent = open();
    m_keeping = m_persistent;
    if (m_persistent) startWriter();
}

UserDefault::~UserDefault() {
    stopWriter();
    closeFile();
}

void UserDefault::closeFile() {
    if (m_upsert) sqlite3_finalize(stmt(m_upsert));
    if (m_raise) sqlite3_finalize(stmt(m_raise));
    if (m_db) sqlite3_close(db(m_db));
    m_upsert = m_raise = m_db = nullptr;
}

// ---- opening ------------------------------------------------------------------------------

bool UserDefault::open() {
    const std::string dir = dataDir();
    m_path = dir + "/settings.db";

    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // A pipe or a device in the store's place would hang the open or feed it for ever.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        struct stat st;
        if (::stat((m_path + suffix).c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            std::fprintf(stderr, "Settings file %s%s is not a regular file: starting with default settings, kept "
                        "for this run only\n", m_path.c_str(), suffix);
            std::fflush(stderr);
            return false;
        }
    }
    std::string reason;
    OpenResult result = OpenResult::CannotWrite;
    if (!std::filesystem::is_directory(dir, ec)) {
        reason = ec ? ec.message() : "not a folder";
    } else {
        result = attemptOpen(reason);
        if (result == OpenResult::NotAStore) {
            moveAside();
            result = attemptOpen(reason);
            if (result == OpenResult::NotAStore) result = OpenResult::CannotWrite;
        }
    }
    if (result == OpenResult::Ok) return true;
    if (result == OpenResult::InUse) {
        std::fprintf(stderr, "Settings file %s is in use by another program: changes will not be kept after this run\n",
                    m_path.c_str());
    } else {
        std::fprintf(stderr, "Settings folder %s cannot be written (%s): changes will not be kept after this run\n",
                    dir.c_str(), reason.c_str());
    }
    std::fflush(stderr);
    loadReadOnly(result == OpenResult::InUse);
    return false;
}

// One try at opening the file for reading and writing and taking its values.
UserDefault::OpenResult UserDefault::attemptOpen(std::string& reason) {
    sqlite3* handle = nullptr;
    int rc = sqlite3_open_v2(m_path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    m_db = handle;   // sqlite hands back a handle even on failure; closeFile frees it
    auto fail = [&](int code, OpenResult otherwise) {
        reason = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(code);
        closeFile();
        if (isBusy(code)) return OpenResult::InUse;
        return isNotAStore(code) ? OpenResult::NotAStore : otherwise;
    };
    if (rc != SQLITE_OK) return fail(rc, OpenResult::CannotWrite);
    sqlite3_extended_result_codes(handle, 1);
    sqlite3_busy_timeout(handle, kOpenBusyMs);
    // Some steps answer "busy" at once instead of waiting (switching two new files to WAL
    // together, the first reads while another program recovers the log): a lock that lasts
    // a moment at start is waited out here too.
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(kOpenBusyMs);
    auto tryAgain = [&](int code) {
        if (!isBusy(code) || std::chrono::steady_clock::now() >= giveUpAt) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return true;
    };
    // A write-protected file is opened for reading only; that is a folder we cannot write.
    if (sqlite3_db_readonly(handle, "main") == 1) {
        reason = "the file is read-only";
        closeFile();
        return OpenResult::CannotWrite;
    }
    // The structure must hold together and the indexes must agree with the table (a log
    // applied to a file it does not belong to breaks them, which a quick check does not see);
    // checked before anything is written, so that a damaged file is kept aside as it was. The
    // file is small: the full check takes a moment. (Whether the table is ours is seen below.)
    int step;
    bool sound;
    do {
        sqlite3_stmt* check = nullptr;
        rc = sqlite3_prepare_v2(handle, "PRAGMA integrity_check", -1, &check, nullptr);
        step = rc == SQLITE_OK ? sqlite3_step(check) : rc;
        sound = step == SQLITE_ROW && sqlite3_column_text(check, 0) &&
                std::string(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
        sqlite3_finalize(check);
    } while (!sound && tryAgain(step));
    if (!sound) {
        if (isBusy(step)) return fail(step, OpenResult::InUse);
        reason = "damaged";
        closeFile();
        return OpenResult::NotAStore;
    }
    const char* setup[] = {
#ifdef __EMSCRIPTEN__
        // The browser's file system has no shared memory for a write-ahead log.
        "PRAGMA journal_mode=DELETE",
#else
        "PRAGMA journal_mode=WAL",
#endif
        "PRAGMA synchronous=FULL",
        "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY, value INTEGER)",
    };
    for (const char* sql : setup) {
        do rc = sqlite3_exec(handle, sql, nullptr, nullptr, nullptr);
        while (rc != SQLITE_OK && tryAgain(rc));
        if (rc != SQLITE_OK) return fail(rc, OpenResult::CannotWrite);
    }
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* raise = nullptr;
    int ru = sqlite3_prepare_v2(handle,
                                "INSERT INTO settings(key, value) VALUES(?1, ?2) "
                                "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                                -1, &upsert, nullptr);
    // A value that is not a whole number counts as absent, as it does when read.
    int rr = sqlite3_prepare_v2(handle,
                                "INSERT INTO settings(key, value) VALUES(?1, ?2) "
                                "ON CONFLICT(key) DO UPDATE SET value = CASE WHEN typeof(value) = 'integer' "
                                "AND value >= excluded.value THEN value ELSE excluded.value END",
                                -1, &raise, nullptr);
    m_upsert = upsert;
    m_raise = raise;
    if (ru != SQLITE_OK || rr != SQLITE_OK) return fail(ru != SQLITE_OK ? ru : rr, OpenResult::NotAStore);
    if (!loadValues(handle)) return fail(sqlite3_errcode(handle), OpenResult::NotAStore);
    sqlite3_busy_timeout(handle, kWriteBusyMs);
    return OpenResult::Ok;
}

// Takes every value of the file into memory; false when the table cannot be read through.
// Values already in memory (a store written anew) stay over the file's, but a record the file
// holds larger is taken.
bool UserDefault::loadValues(void* handle) {
    sqlite3_stmt* all = nullptr;
    if (sqlite3_prepare_v2(db(handle), "SELECT key, value FROM settings", -1, &all, nullptr) != SQLITE_OK) return false;
    std::map<std::string, long long> values;
    int rc;
    while ((rc = sqlite3_step(all)) == SQLITE_ROW) {
        const unsigned char* key = sqlite3_column_text(all, 0);
        if (key && sqlite3_column_type(all, 1) == SQLITE_INTEGER)
            values[reinterpret_cast<const char*>(key)] = sqlite3_column_int64(all, 1);
    }
    sqlite3_finalize(all);
    if (rc != SQLITE_DONE) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& [key, value] : m_values) {
        auto found = values.find(key);
        if (found != values.end() && m_recordKeys.count(key) && found->second > value) continue;
        values[key] = value;
    }
    m_values = std::move(values);
    return true;
}

// Moves a file that is not a readable store out of the way under a name that keeps any
// earlier one.
void UserDefault::moveAside() {
    std::string target = m_path + ".corrupt";
    for (int n = 1; exists(target) && n < 1000; ++n) target = m_path + ".corrupt." + std::to_string(n);
    std::error_code ec;
    std::filesystem::rename(m_path, target, ec);
    if (ec) {
        std::fprintf(stderr, "Settings file %s is not a readable store and cannot be moved aside (%s): "
                    "starting with default settings\n", m_path.c_str(), ec.message().c_str());
    } else {
        for (const char* suffix : {"-wal", "-shm"}) {
            if (exists(m_path + suffix)) std::filesystem::rename(m_path + suffix, target + suffix, ec);
        }
        std::fprintf(stderr, "Settings file %s is not a readable store: moved aside to %s, starting with "
                    "default settings\n", m_path.c_str(), target.c_str());
    }
    std::fflush(stderr);
}

// When the store cannot be written, what can still be read from it is the run's starting point.
// A store in WAL mode in a read-only place cannot make its shared-memory file: then the file is
// read as one that nothing changes. That is not done while another program holds the file.
void UserDefault::loadReadOnly(bool lockedByAnother) {
    if (!exists(m_path)) return;
    std::vector<const char*> ways = {"mode=ro"};
    if (!lockedByAnother) ways.push_back("immutable=1");
    for (const char* way : ways) {
        sqlite3* handle = nullptr;
        bool loaded = false;
        if (sqlite3_open_v2(fileUri(m_path, way).c_str(), &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) ==
            SQLITE_OK) {
            sqlite3_busy_timeout(handle, lockedByAnother ? 0 : kWriteBusyMs);
            loaded = loadValues(handle);
        }
        sqlite3_close(handle);
        if (loaded) return;
    }
}

// ---- reading ------------------------------------------------------------------------------

int UserDefault::getIntegerForKey(const char* key, int defaultValue) {
    if (!key) return defaultValue;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_values.find(key);
    if (found == m_values.end()) return defaultValue;
    return static_cast<int>(std::clamp<long long>(found->second, INT_MIN, INT_MAX));
}

bool UserDefault::getBoolForKey(const char* key, bool defaultValue) {
    if (!key) return defaultValue;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_values.find(key);
    return found == m_values.end() ? defaultValue : found->second != 0;
}

bool UserDefault::hasKey(const char* key) {
    if (!key) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values.count(key) != 0;
}

// ---- setting ------------------------------------------------------------------------------

void UserDefault::setIntegerForKey(const char* key, int value) { set(key, value, false); }

void UserDefault::setIntegerAtLeastForKey(const char* key, int value) { set(key, value, true); }

void UserDefault::setBoolForKey(const char* key, bool value) { set(key, value ? 1 : 0, false); }

// The value is seen by reads at once and queued for the writer (or, with no writer, committed
// here). A record already at least as large is not written again.
void UserDefault::set(const char* key, long long value, bool atLeast) {
    if (!key) return;
    std::unique_lock<std::mutex> lock(m_mutex);
    auto found = m_values.find(key);
    if (atLeast && found != m_values.end() && found->second >= value) return;
    m_values[key] = value;
    if (atLeast) m_recordKeys.insert(key);
    if (!m_persistent) {
        m_unsavedKeys.insert(key);
        return;
    }
    if (m_writerRunning) {
        // A set of the same key right behind another that is still waiting takes its place,
        // so a file that stays busy does not gather one entry per landing. The front is under
        // way and stays as it is.
        if (m_queue.size() >= 2 && m_queue.back().key == key && m_queue.back().atLeast == atLeast) {
            m_queue.back().value = value;
            return;
        }
        m_queue.push_back({key, value, atLeast});
        m_wake.notify_one();
        return;
    }
    m_queue.push_back({key, value, atLeast});
    lock.unlock();
    commitQueueHere();
}

// With no writer thread: commits the queue in order on the calling thread. What fails stays
// queued and is tried again at the next set or flush.
void UserDefault::commitQueueHere() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_queue.empty()) {
        const Pending next = m_queue.front();
        lock.unlock();
        const int rc = commit(next);
        if (rc == SQLITE_DONE) notifyCommitted();
        lock.lock();
        noteCommitResult(rc);
        if (rc != SQLITE_DONE) return;
        m_queue.pop_front();
    }
    m_idle.notify_all();
}

// One set in a transaction of its own: committed to the file (synchronous=FULL) before it returns.
// A file that is no longer the one at the path (deleted, or replaced) is written anew first.
int UserDefault::commit(const Pending& write) {
    letGoIfMoved();
    if (!m_db) {
        const int rc = writeAnew();
        if (rc != SQLITE_DONE) return rc;
    }
    sqlite3_stmt* s = stmt(write.atLeast ? m_raise : m_upsert);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    int rc = sqlite3_bind_text(s, 1, write.key.c_str(), -1, SQLITE_TRANSIENT);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int64(s, 2, write.value);
    if (rc == SQLITE_OK) rc = sqlite3_step(s);
    sqlite3_reset(s);
    return rc;
}

// When the path no longer names the open file (it was deleted, or another file was put in its
// place: SQLite compares the file at the path with the one it holds open), says so and closes
// it. Its log is first written into it and emptied: SQLite leaves the log of a moved file
// behind under the path's name, where it would be applied to whatever file is there next (a
// copy put back would be broken by it), and the file moved away is whole.
bool UserDefault::letGoIfMoved() {
    if (!m_db) return false;
    int moved = 0;
    if (sqlite3_file_control(db(m_db), "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || !moved) return false;
    std::fprintf(stderr, "Settings file %s was moved or deleted while the game ran: writing it anew\n",
                 m_path.c_str());
    std::fflush(stderr);
    sqlite3_wal_checkpoint_v2(db(m_db), "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    closeFile();
    return true;
}

// Makes the store at the path again and puts every value of this run into it, in one
// transaction. The old connection is closed first: its log goes with it, so that it is never
// applied to a file it does not belong to. A store found at the path (a copy put back) keeps
// what it holds under this run's values, and the larger of each record.
int UserDefault::writeAnew() {
    closeFile();
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(m_path).parent_path(), ec);
    std::string reason;
    OpenResult result = attemptOpen(reason);
    if (result == OpenResult::NotAStore) {
        moveAside();
        result = attemptOpen(reason);
    }
    if (result != OpenResult::Ok) {
        closeFile();
        return result == OpenResult::InUse ? SQLITE_BUSY : SQLITE_CANTOPEN;
    }
    std::map<std::string, long long> values;
    std::set<std::string> records;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        values = m_values;
        records = m_recordKeys;
    }
    int rc = sqlite3_exec(db(m_db), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;
    for (const auto& [key, value] : values) {
        sqlite3_stmt* s = stmt(records.count(key) ? m_raise : m_upsert);
        sqlite3_reset(s);
        rc = sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        if (rc == SQLITE_OK) rc = sqlite3_bind_int64(s, 2, value);
        if (rc == SQLITE_OK) rc = sqlite3_step(s);
        sqlite3_reset(s);
        if (rc != SQLITE_DONE) break;
    }
    if (rc == SQLITE_DONE) rc = sqlite3_exec(db(m_db), "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        sqlite3_exec(db(m_db), "ROLLBACK", nullptr, nullptr, nullptr);
        return rc;
    }
    return SQLITE_DONE;
}

// After each commit, with the lock held: whether the file takes changes, said once each time
// that changes.
void UserDefault::noteCommitResult(int rc) {
    if (rc == SQLITE_DONE) {
        if (!m_keeping.load() && m_failureReported) {
            std::fprintf(stderr, "Settings file %s takes changes again\n", m_path.c_str());
            std::fflush(stderr);
            m_failureReported = false;
        }
        m_keeping = true;
        return;
    }
    if (!isBusy(rc)) m_keeping = false;
    reportFailure(rc);
}

// One line naming how many changed settings never reached the file; called with the lock held.
size_t UserDefault::reportUnsaved() {
    const size_t count = m_unsavedKeys.size();
    if (count && !m_unsavedReported) {
        m_unsavedReported = true;
        std::fprintf(stderr, "Settings file %s: changes to %zu settings of this run could not be saved\n",
                     m_path.c_str(), count);
        std::fflush(stderr);
    }
    return count;
}

// One console line for a busy file, one for any other failure; called with the lock held.
void UserDefault::reportFailure(int rc) {
    if (isBusy(rc)) {
        if (m_busyReported) return;
        m_busyReported = true;
        std::fprintf(stderr, "Settings file %s is in use by another program: changes are saved once it is free\n",
                    m_path.c_str());
    } else {
        if (m_failureReported) return;
        m_failureReported = true;
        std::fprintf(stderr, "Settings file %s could not be written (%s): trying again, changes are kept for this run "
                    "meanwhile\n",
                    m_path.c_str(), sqlite3_errstr(rc));
    }
    std::fflush(stderr);
}

bool UserDefault::flush() {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_writerRunning) {
        lock.unlock();
        if (m_persistent) commitQueueHere();
        lock.lock();
        return m_queue.empty();
    }
    return m_idle.wait_for(lock, kFlushPatience, [this] { return m_queue.empty(); });
}

// ---- the writer ---------------------------------------------------------------------------

void UserDefault::startWriter() {
#ifndef __EMSCRIPTEN__
    m_writerRunning = true;
    m_writer = std::thread([this] { writerLoop(); });
#endif
}

// Lets the writer commit what is queued (trying for a while longer if the file is busy), then
// ends it; later sets are committed on the calling thread.
void UserDefault::stopWriter() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_writer.joinable()) return;
        m_stop = true;
    }
    m_wake.notify_all();
    m_writer.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_writer = std::thread();
    m_stop = false;
}

// Commits the queue front to back. A failed commit stays at the front and is tried again after a
// pause that doubles up to two seconds; once asked to stop, the writer keeps trying for two
// seconds more and then gives up with one line.
void UserDefault::writerLoop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    auto pause = std::chrono::milliseconds(0);
    std::chrono::steady_clock::time_point giveUpAt{};
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_queue.empty()) break;
        const Pending next = m_queue.front();
        lock.unlock();
        const int rc = commit(next);
        if (rc == SQLITE_DONE) notifyCommitted();
        lock.lock();
        noteCommitResult(rc);
        if (rc == SQLITE_DONE) {
            m_queue.pop_front();
            pause = std::chrono::milliseconds(0);
            if (m_queue.empty()) m_idle.notify_all();
            continue;
        }
        pause = pause.count() == 0 ? kFirstPause : std::min(pause * 2, kLongestPause);
        if (m_stop) {
            const auto now = std::chrono::steady_clock::now();
            if (giveUpAt == std::chrono::steady_clock::time_point{}) giveUpAt = now + kClosePatience;
            if (now >= giveUpAt) {
                for (const Pending& p : m_queue) m_unsavedKeys.insert(p.key);
                m_queue.clear();
                m_idle.notify_all();
                break;
            }
            pause = std::min(pause, std::chrono::duration_cast<std::chrono::milliseconds>(giveUpAt - now));
        }
        const bool wasStopping = m_stop;
        m_wake.wait_for(lock, pause, [&] { return m_stop != wasStopping; });
    }
    // Still under the lock: a set from now on is committed by the thread that makes it.
    m_writerRunning = false;
}

}  // namespace stage

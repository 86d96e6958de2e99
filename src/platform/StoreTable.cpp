// A table of named blobs in the settings file, read into memory when it opens, written by a
// thread of its own; and the kept replays' table among them.
#include "platform/StoreTable.h"

#include <sqlite3.h>

#include <cassert>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "platform/ReplayTable.h"
#include "platform/UserDefault.h"

namespace stage {

namespace {

// By table name; made on first use, kept until destroyed (never at the process's end: the
// writers are left running then, as the settings' writer is).
std::map<std::string, std::unique_ptr<StoreTable>>& tables() {
    static auto* all = new std::map<std::string, std::unique_ptr<StoreTable>>();
    return *all;
}

[[maybe_unused]] bool isTableName(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || c == '_')) return false;
    return true;
}

constexpr int kBusyMs = 2000;
constexpr auto kFlushPatience = std::chrono::milliseconds(2000);
constexpr auto kLoadPatience = std::chrono::milliseconds(250);

sqlite3* db(void* p) { return static_cast<sqlite3*>(p); }

bool hasTable(sqlite3* handle, const std::string& table) {
    sqlite3_stmt* st = nullptr;
    bool found = false;
    if (sqlite3_prepare_v2(handle, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1", -1, &st,
                           nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        found = sqlite3_step(st) == SQLITE_ROW;
    }
    sqlite3_finalize(st);
    return found;
}

}  // namespace

StoreTable* StoreTable::named(const std::string& table) {
    auto& all = tables();
    auto found = all.find(table);
    if (found != all.end()) return found->second.get();
    // Whatever is still queued when the process ends is committed first.
    static const bool flushAtExit = std::atexit([] {
        for (auto& entry : tables()) entry.second->flush();
    }) == 0;
    (void)flushAtExit;
    return all.emplace(table, std::unique_ptr<StoreTable>(new StoreTable(table))).first->second.get();
}

void StoreTable::destroy(const std::string& table) { tables().erase(table); }

void StoreTable::destroyAll() { tables().clear(); }

StoreTable* ReplayTable::getInstance() { return StoreTable::named("replays"); }

void ReplayTable::destroyInstance() { StoreTable::destroy("replays"); }

// The settings store opens (and sets aside a damaged file) first; the table follows it.
StoreTable::StoreTable(const std::string& table) : m_table(table) {
    assert(isTableName(table));
    UserDefault* store = UserDefault::getInstance();
    m_persistent = store->isPersistent();
    if (!m_persistent) {
        m_loaded = true;
        return;
    }
    m_path = store->getFilePath();
#ifdef __EMSCRIPTEN__
    m_persistent = open(m_path);
    m_loaded = true;
#else
    m_writer = std::thread([this] { writerLoop(); });
#endif
}

StoreTable::~StoreTable() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_writer.joinable()) m_writer.join();
    if (m_db) sqlite3_close(db(m_db));
}

// A file without the table gains it; rows that are not a name and bytes are left out.
bool StoreTable::open(const std::string& path) {
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::printf("Store: %s cannot be opened (%s): the %s table is kept for this run only\n", path.c_str(),
                    handle ? sqlite3_errmsg(handle) : "no memory", m_table.c_str());
        std::fflush(stdout);
        sqlite3_close(handle);
        return false;
    }
    sqlite3_busy_timeout(handle, kBusyMs);
    // The settings' writer waits only briefly for the file: this connection's writes hold it
    // for as short a time as they can (in the write-ahead log a commit need not reach the disk
    // at once; a kept game lost to a power cut is only a replay), and the table is made only
    // where it is missing.
    sqlite3_exec(handle, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    sqlite3_stmt* all = nullptr;
    std::map<std::string, std::vector<uint8_t>> rows;
    const std::string create = "CREATE TABLE IF NOT EXISTS " + m_table + "(name TEXT PRIMARY KEY, data BLOB NOT NULL)";
    const std::string select = "SELECT name, data FROM " + m_table;
    const bool ready = (hasTable(handle, m_table) ||
                        sqlite3_exec(handle, create.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) &&
                       sqlite3_prepare_v2(handle, select.c_str(), -1, &all, nullptr) == SQLITE_OK;
    int rc = SQLITE_ERROR;
    if (ready) {
        while ((rc = sqlite3_step(all)) == SQLITE_ROW) {
            const unsigned char* name = sqlite3_column_text(all, 0);
            if (!name || sqlite3_column_type(all, 1) != SQLITE_BLOB) continue;
            const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(all, 1));
            const int size = sqlite3_column_bytes(all, 1);
            rows[reinterpret_cast<const char*>(name)].assign(data, data + size);
        }
    }
    sqlite3_finalize(all);
    if (rc != SQLITE_DONE) {
        std::printf("Store: the %s table in %s cannot be read (%s): it is kept for this run only\n",
                    m_table.c_str(), path.c_str(), sqlite3_errmsg(handle));
        std::fflush(stdout);
        sqlite3_close(handle);
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& [name, bytes] : rows)
        if (!m_touched.count(name)) m_rows[name] = std::move(bytes);
    m_db = handle;
    return true;
}

void StoreTable::awaitLoaded(std::unique_lock<std::mutex>& lock) {
    m_loadedCv.wait_for(lock, kLoadPatience, [this] { return m_loaded; });
}

bool StoreTable::get(const std::string& name, std::vector<uint8_t>& bytes) {
    std::unique_lock<std::mutex> lock(m_mutex);
    awaitLoaded(lock);
    auto row = m_rows.find(name);
    if (row == m_rows.end()) return false;
    bytes = row->second;
    return true;
}

std::vector<std::string> StoreTable::names() {
    std::unique_lock<std::mutex> lock(m_mutex);
    awaitLoaded(lock);
    std::vector<std::string> out;
    for (const auto& row : m_rows) out.push_back(row.first);
    return out;
}

void StoreTable::put(const std::string& name, std::vector<uint8_t> bytes) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_rows[name] = bytes;
    m_touched[name] = true;
    if (!m_persistent) return;
    queue({name, std::move(bytes), false}, lock);
}

void StoreTable::remove(const std::string& name) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_rows.erase(name);
    m_touched[name] = true;
    if (!m_persistent) return;
    queue({name, {}, true}, lock);
}

// Hands a write to the writer thread; the browser has none and writes at once.
void StoreTable::queue(Write write, std::unique_lock<std::mutex>& lock) {
    m_queue.push_back(std::move(write));
#ifdef __EMSCRIPTEN__
    lock.unlock();
    commit(m_queue.front());
    m_queue.pop_front();
#else
    static_cast<void>(lock);  // the writer thread takes it when woken
    m_wake.notify_one();
#endif
}

bool StoreTable::flush() {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_idle.wait_for(lock, kFlushPatience, [this] { return m_queue.empty(); });
}

// One write in a transaction of its own; a failure is reported once and the row stays in
// memory for the run.
void StoreTable::commit(const Write& write) {
    sqlite3_stmt* st = nullptr;
    const std::string sql = write.remove ? "DELETE FROM " + m_table + " WHERE name = ?1"
                                         : "INSERT INTO " + m_table + "(name, data) VALUES(?1, ?2) "
                                           "ON CONFLICT(name) DO UPDATE SET data = excluded.data";
    int rc = sqlite3_prepare_v2(db(m_db), sql.c_str(), -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(st, 1, write.name.c_str(), -1, SQLITE_TRANSIENT);
        if (!write.remove)
            sqlite3_bind_blob(st, 2, write.bytes.empty() ? "" : static_cast<const void*>(write.bytes.data()),
                              int(write.bytes.size()), SQLITE_TRANSIENT);
        rc = sqlite3_step(st);
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE && !m_failureReported) {
        m_failureReported = true;
        std::printf("Store: a row of the %s table could not be written (%s): it is kept for this run only\n",
                    m_table.c_str(), sqlite3_errmsg(db(m_db)));
        std::fflush(stdout);
    }
    if (rc == SQLITE_DONE) UserDefault::notifyCommitted();
}

// Opens the table first; a table that cannot be opened leaves the puts in memory.
void StoreTable::writerLoop() {
    const bool opened = open(m_path);
    std::unique_lock<std::mutex> lock(m_mutex);
    m_loaded = true;
    m_loadedCv.notify_all();
    if (!opened) {
        m_persistent = false;
        m_queue.clear();
        m_idle.notify_all();
        return;
    }
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_queue.empty()) {
            if (m_stop) return;
            continue;
        }
        const Write write = m_queue.front();
        lock.unlock();
        commit(write);
        lock.lock();
        m_queue.pop_front();
        if (m_queue.empty()) m_idle.notify_all();
    }
}

}  // namespace stage

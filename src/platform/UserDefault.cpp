#include "platform/UserDefault.h"

#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace stage {

namespace {

UserDefault* s_instance = nullptr;

std::string& configuredDataDir() {
    static std::string dir;
    return dir;
}

const char* nonEmpty(const char* value) { return value && *value ? value : nullptr; }

sqlite3* db(void* p) { return static_cast<sqlite3*>(p); }
sqlite3_stmt* stmt(void* p) { return static_cast<sqlite3_stmt*>(p); }

enum class OpenResult { Ok, NotAStore, CannotWrite };

bool isNotAStore(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

bool exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

}  // namespace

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
    if (!s_instance) s_instance = new UserDefault();
    return s_instance;
}

void UserDefault::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

UserDefault::UserDefault() { open(); }

UserDefault::~UserDefault() { closeFile(); }

void UserDefault::closeFile() {
    if (m_select) sqlite3_finalize(stmt(m_select));
    if (m_upsert) sqlite3_finalize(stmt(m_upsert));
    if (m_db) sqlite3_close(db(m_db));
    m_select = m_upsert = m_db = nullptr;
}

bool UserDefault::open() {
    const std::string dir = dataDir();
    m_path = dir + "/settings.db";

    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // A pipe or a device in the store's place would hang the open or feed it for ever.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        struct stat st;
        if (::stat((m_path + suffix).c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            std::printf("Settings file %s%s is not a regular file: starting with default settings, kept "
                        "for this run only\n", m_path.c_str(), suffix);
            std::fflush(stdout);
            return false;
        }
    }
    std::string reason;
    OpenResult result = OpenResult::CannotWrite;
    if (!std::filesystem::is_directory(dir, ec)) {
        reason = ec ? ec.message() : "not a folder";
    } else {
        auto attempt = [&]() -> OpenResult {
            sqlite3* handle = nullptr;
            int rc = sqlite3_open_v2(m_path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
            m_db = handle;   // sqlite hands back a handle even on failure; closeFile frees it
            if (rc != SQLITE_OK) {
                reason = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
                closeFile();
                return OpenResult::CannotWrite;
            }
            sqlite3_extended_result_codes(handle, 1);
            sqlite3_busy_timeout(handle, 2000);
            // A write-protected file is opened for reading only; that is a folder we cannot write.
            if (sqlite3_db_readonly(handle, "main") == 1) {
                reason = "the file is read-only";
                closeFile();
                return OpenResult::CannotWrite;
            }
            const char* setup[] = {
                "PRAGMA journal_mode=WAL",
                "PRAGMA synchronous=FULL",
                "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY, value INTEGER)",
            };
            for (const char* sql : setup) {
                rc = sqlite3_exec(handle, sql, nullptr, nullptr, nullptr);
                if (rc != SQLITE_OK) {
                    reason = sqlite3_errmsg(handle);
                    closeFile();
                    return isNotAStore(rc) ? OpenResult::NotAStore : OpenResult::CannotWrite;
                }
            }
            // The structure must hold together, and the table must be ours.
            sqlite3_stmt* check = nullptr;
            rc = sqlite3_prepare_v2(handle, "PRAGMA quick_check", -1, &check, nullptr);
            bool sound = rc == SQLITE_OK && sqlite3_step(check) == SQLITE_ROW &&
                         sqlite3_column_text(check, 0) &&
                         std::string(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
            sqlite3_finalize(check);
            if (!sound) {
                reason = "damaged";
                closeFile();
                return OpenResult::NotAStore;
            }
            sqlite3_stmt* select = nullptr;
            sqlite3_stmt* upsert = nullptr;
            int rs = sqlite3_prepare_v2(handle, "SELECT value FROM settings WHERE key = ?1", -1, &select, nullptr);
            int ru = sqlite3_prepare_v2(handle,
                                        "INSERT INTO settings(key, value) VALUES(?1, ?2) "
                                        "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                                        -1, &upsert, nullptr);
            m_select = select;
            m_upsert = upsert;
            if (rs != SQLITE_OK || ru != SQLITE_OK) {
                reason = sqlite3_errmsg(handle);
                closeFile();
                return OpenResult::NotAStore;
            }
            return OpenResult::Ok;
        };
        result = attempt();
        if (result == OpenResult::NotAStore) {
            moveAside();
            result = attempt();
            if (result == OpenResult::NotAStore) result = OpenResult::CannotWrite;
        }
    }
    if (result == OpenResult::CannotWrite) {
        std::printf("Settings folder %s cannot be written (%s): settings are kept for this run only\n",
                    dir.c_str(), reason.c_str());
        std::fflush(stdout);
        loadReadOnly();
        return false;
    }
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
        std::printf("Settings file %s is not a readable store and cannot be moved aside (%s): "
                    "starting with default settings\n", m_path.c_str(), ec.message().c_str());
    } else {
        for (const char* suffix : {"-wal", "-shm"}) {
            if (exists(m_path + suffix)) std::filesystem::rename(m_path + suffix, target + suffix, ec);
        }
        std::printf("Settings file %s is not a readable store: moved aside to %s, starting with "
                    "default settings\n", m_path.c_str(), target.c_str());
    }
    std::fflush(stdout);
}

// When the store cannot be written, what can still be read from it is the run's starting point.
void UserDefault::loadReadOnly() {
    if (!exists(m_path)) return;
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(m_path.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* all = nullptr;
        if (sqlite3_prepare_v2(handle, "SELECT key, value FROM settings", -1, &all, nullptr) == SQLITE_OK) {
            while (sqlite3_step(all) == SQLITE_ROW) {
                const unsigned char* key = sqlite3_column_text(all, 0);
                if (key && sqlite3_column_type(all, 1) == SQLITE_INTEGER)
                    m_memory[reinterpret_cast<const char*>(key)] = sqlite3_column_int64(all, 1);
            }
        }
        sqlite3_finalize(all);
    }
    sqlite3_close(handle);
}

bool UserDefault::readValue(const char* key, long long& out) {
    if (!key) return false;
    auto found = m_memory.find(key);
    if (found != m_memory.end()) {
        out = found->second;
        return true;
    }
    if (!m_db) return false;
    sqlite3_stmt* s = stmt(m_select);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    bool have = false;
    if (sqlite3_bind_text(s, 1, key, -1, SQLITE_TRANSIENT) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW &&
        sqlite3_column_type(s, 0) == SQLITE_INTEGER) {
        out = sqlite3_column_int64(s, 0);
        have = true;
    }
    sqlite3_reset(s);
    return have;
}

void UserDefault::writeValue(const char* key, long long value) {
    if (!key) return;
    if (!m_db) {
        m_memory[key] = value;
        return;
    }
    sqlite3_stmt* s = stmt(m_upsert);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    int rc = sqlite3_bind_text(s, 1, key, -1, SQLITE_TRANSIENT);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int64(s, 2, value);
    if (rc == SQLITE_OK) rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc == SQLITE_DONE) {
        m_memory.erase(key);
        return;
    }
    m_memory[key] = value;
    if (!m_writeFailureReported) {
        m_writeFailureReported = true;
        std::printf("Settings file %s could not be written (%s): settings are kept for this run only\n",
                    m_path.c_str(), sqlite3_errmsg(db(m_db)));
        std::fflush(stdout);
    }
}

int UserDefault::getIntegerForKey(const char* key, int defaultValue) {
    long long value;
    if (!readValue(key, value)) return defaultValue;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

void UserDefault::setIntegerForKey(const char* key, int value) { writeValue(key, value); }

bool UserDefault::getBoolForKey(const char* key, bool defaultValue) {
    long long value;
    if (!readValue(key, value)) return defaultValue;
    return value != 0;
}

void UserDefault::setBoolForKey(const char* key, bool value) { writeValue(key, value ? 1 : 0); }

bool UserDefault::hasKey(const char* key) {
    long long value;
    return readValue(key, value);
}

}  // namespace stage

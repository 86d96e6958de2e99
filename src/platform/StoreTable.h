// A table of its own in the settings store's file: rows of a name and some bytes (the kept
// replays, the leaderboard's unsent games).
//
// It lives beside the `settings` table, which it never touches, so a store made before it
// opens unchanged and gains the table on first use. The writer thread opens the table and reads
// its rows, so that start-up never waits for a file another program holds; a read waits for
// that at most a quarter of a second (it takes milliseconds) and then answers with what it has,
// the puts made since (a row read from the file never covers a newer put). A put returns at once
// and the writer thread commits it (in the browser build, on the calling thread, as the
// settings are, and the table opens at once). When the
// settings store keeps its changes in memory only (a folder that cannot be written, a store
// another program holds), so does the table.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace stage {

class StoreTable {
public:
    // The table of that name (letters and _ only, fixed in the code); made and opened on first
    // use, after the settings store.
    static StoreTable* named(const std::string& table);
    static void destroy(const std::string& table);  // commits what is queued and closes
    static void destroyAll();
    ~StoreTable();

    // The bytes kept under name; false when there are none.
    bool get(const std::string& name, std::vector<uint8_t>& bytes);
    void put(const std::string& name, std::vector<uint8_t> bytes);
    void remove(const std::string& name);
    std::vector<std::string> names();
    // Waits until every put so far is committed, for at most two seconds; false if some are not.
    bool flush();
    bool isPersistent() const { return m_persistent; }

private:
    struct Write {
        std::string name;
        std::vector<uint8_t> bytes;
        bool remove = false;
    };
    explicit StoreTable(const std::string& table);
    bool open(const std::string& path);            // false: kept in memory for the run
    void commit(const Write& write);
    void queue(Write write, std::unique_lock<std::mutex>& lock);  // lock held: m_mutex
    void writerLoop();

    std::string m_table;
    void* m_db = nullptr;                          // sqlite3*, used by one thread at a time
    std::string m_path;
    bool m_persistent = false;                     // the settings store keeps its file
    std::map<std::string, bool> m_touched;         // names put or removed in this run
    std::mutex m_mutex;
    std::condition_variable m_wake, m_idle, m_loadedCv;
    void awaitLoaded(std::unique_lock<std::mutex>& lock);
    std::map<std::string, std::vector<uint8_t>> m_rows;
    std::deque<Write> m_queue;                     // the front is under way
    bool m_stop = false;
    bool m_loaded = false;                         // the file's rows are in (or will not come)
    bool m_failureReported = false;
    std::thread m_writer;
};

}  // namespace stage

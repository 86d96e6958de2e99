// The key-value settings store on SQLite: integers and booleans by text key.
//
// The file is settings.db in $QUORRIN_DATA_DIR, else $XDG_DATA_HOME/quorrin, else
// ~/.local/share/quorrin (or the folder given to setDataDir). A file that is not a readable
// store (or fails the full integrity check at start) is moved aside (its name plus ".corrupt")
// with one console line, and play goes on with the defaults. When the folder cannot be written,
// or another program holds the store locked, what can be read is the starting point and changes
// are kept in memory for the run, with one console line. A store file deleted or replaced while
// the game runs is noticed before the next commit and written anew from the values in memory.
// The store's console lines go to standard error.
//
// No caller waits on the disk. Reads come from memory: the file's values as the store opened
// them, under every value set since (a set is seen by the next read at once). A set returns at
// once; a writer thread commits the sets in the order they were made, each in a durable
// transaction of its own, so a crash loses at most the sets still queued. flush() waits for the
// queue; the application's background call and the process's exit call it. A busy or failing
// file is retried with growing pauses and reported once. Where there are no threads (the
// browser build) each set is committed on the calling thread.
//
// Records that only grow go through setIntegerAtLeastForKey: the file keeps the larger of what
// it holds and the new value, whoever wrote it, so two games on one folder never lower each
// other's records. Plain sets (options) are last-writer-wins.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace stage {

class UserDefault {
public:
    static UserDefault* getInstance();
    static void setDataDir(const std::string& dir); // before the first getInstance ("" = default)
    static std::string dataDir();                  // the folder the store uses (see above)
    // Flushes and closes the store (tests reopen it). Returns how many keys changed in this run
    // could not be saved (kept in memory only, or given up on at the end); 0 when all are saved.
    static size_t destroyInstance();
    // Called after each set is committed to the file. On the desktop it runs on the writer
    // thread, so it must not touch the scene; in the browser build on the thread that set.
    static void setCommitListener(std::function<void()> listener);
    // Tells the commit listener that something reached the file (the replay table commits
    // through a connection of its own).
    static void notifyCommitted();

    int getIntegerForKey(const char* key, int defaultValue = 0);
    void setIntegerForKey(const char* key, int value);
    void setIntegerAtLeastForKey(const char* key, int value);  // never lowers the stored value
    bool getBoolForKey(const char* key, bool defaultValue = false);
    void setBoolForKey(const char* key, bool value);
    bool hasKey(const char* key);
    // Waits until every set so far is committed, for at most two seconds; false if some are not.
    bool flush();
    const std::string& getFilePath() const { return m_path; }
    bool isPersistent() const { return m_persistent; }  // false when kept in memory only
    // Whether changes reach the file now: false for a store kept in memory only and while the
    // file refuses writes (a full disk, a store that was moved and cannot be written anew).
    // A file another program holds for a while still counts: its sets are saved once it is free.
    bool keepsChanges() const { return m_keeping.load(); }

private:
    struct Pending {
        std::string key;
        long long value;
        bool atLeast;
    };
    enum class OpenResult { Ok, NotAStore, CannotWrite, InUse };

    UserDefault();
    ~UserDefault();
    bool open();
    OpenResult attemptOpen(std::string& reason);
    bool loadValues(void* handle);
    void closeFile();
    void loadReadOnly(bool lockedByAnother);
    void moveAside();
    bool letGoIfMoved();
    int writeAnew();                               // an SQLite result code, SQLITE_DONE when written
    void noteCommitResult(int rc);                 // called with the lock held
    size_t reportUnsaved();                        // called with the lock held
    void set(const char* key, long long value, bool atLeast);
    int commit(const Pending& write);              // an SQLite result code, SQLITE_DONE when kept
    void reportFailure(int rc);
    void commitQueueHere();
    void startWriter();
    void stopWriter();
    void writerLoop();

    std::string m_path;
    bool m_persistent = false;
    void* m_db = nullptr;                          // sqlite3*, used by one thread at a time
    void* m_upsert = nullptr;                      // sqlite3_stmt*: set value of key
    void* m_raise = nullptr;                       // sqlite3_stmt*: set value of key unless larger

    std::mutex m_mutex;                            // guards everything below
    std::condition_variable m_wake;                // the writer: work to do, or stop
    std::condition_variable m_idle;                // flush: the queue is empty
    std::map<std::string, long long> m_values;     // what reads see
    std::set<std::string> m_recordKeys;            // keys set with setIntegerAtLeastForKey this run
    std::set<std::string> m_unsavedKeys;           // keys whose latest set never reached the file
    std::deque<Pending> m_queue;                   // sets not yet committed; the front is under way
    bool m_stop = false;
    bool m_writerRunning = false;                  // sets go to the queue for the writer
    bool m_busyReported = false;
    bool m_failureReported = false;
    bool m_unsavedReported = false;
    std::atomic<bool> m_keeping{false};
    std::thread m_writer;
};

}  // namespace stage

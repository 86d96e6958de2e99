// Another program holding the settings file: a child process opens the file with SQLite, runs
// the given statements and keeps its connection, and with it its locks, until release() or the
// end of the object. Start it while no thread of this process is inside SQLite: the child
// carries on with a copy of this process's memory.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

class StoreLock {
public:
    StoreLock(const std::string& path, const std::string& sql) {
        int ready[2], hold[2];
        if (pipe(ready) != 0) return;
        if (pipe(hold) != 0) {
            close(ready[0]);
            close(ready[1]);
            return;
        }
        std::fflush(nullptr);
        m_child = fork();
        if (m_child == 0) {
            close(ready[0]);
            close(hold[1]);
            sqlite3* db = nullptr;
            bool ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
            if (ok) sqlite3_busy_timeout(db, 2000);
            if (ok) ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
            const char answer = ok ? 'y' : 'n';
            if (write(ready[1], &answer, 1) != 1) _exit(2);
            char none;
            while (read(hold[0], &none, 1) > 0) {}
            _exit(0);   // the locks go with the process; an open transaction is never committed
        }
        close(ready[1]);
        close(hold[0]);
        m_release = hold[1];
        fcntl(m_release, F_SETFD, FD_CLOEXEC);     // a program started meanwhile must not hold it open
        char answer = 'n';
        if (m_child > 0 && read(ready[0], &answer, 1) == 1) m_held = answer == 'y';
        close(ready[0]);
    }
    ~StoreLock() { release(); }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    bool held() const { return m_held; }

    void release() {
        if (m_release >= 0) close(m_release);
        m_release = -1;
        if (m_child > 0) {
            int status = 0;
            waitpid(m_child, &status, 0);
        }
        m_child = -1;
        m_held = false;
    }

private:
    pid_t m_child = -1;
    int m_release = -1;
    bool m_held = false;
};

// A fixed set of database connections handed out one at a time: a request waits for a free one
// instead of opening more, so the database sees at most as many as the server was given.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace server {

template <class Connection>
class ConnectionPool {
public:
    // Returns the connection to the pool when it goes.
    class Lease {
    public:
        Lease(ConnectionPool* pool, std::unique_ptr<Connection> c) : m_pool(pool), m_c(std::move(c)) {}
        Lease(Lease&&) = default;
        ~Lease() {
            if (m_c) m_pool->giveBack(std::move(m_c));
        }
        Connection& operator*() { return *m_c; }
        Connection* operator->() { return m_c.get(); }

    private:
        ConnectionPool* m_pool;
        std::unique_ptr<Connection> m_c;
    };

    void add(std::unique_ptr<Connection> c) { giveBack(std::move(c)); }

    Lease take() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_ready.wait(lock, [&] { return !m_free.empty(); });
        auto c = std::move(m_free.back());
        m_free.pop_back();
        return Lease(this, std::move(c));
    }

private:
    void giveBack(std::unique_ptr<Connection> c) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_free.push_back(std::move(c));
        }
        m_ready.notify_one();
    }

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::vector<std::unique_ptr<Connection>> m_free;
};

}  // namespace server

// Every test of the leaderboard's storage runs twice: on a SQLite file of its own, and on a
// PostgreSQL database of its own, made on the server QUORRIN_TEST_POSTGRES names (test.sh starts
// one through tests/server/with-postgres.sh) and dropped afterwards. Without that server the
// PostgreSQL half is skipped, saying so.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <pqxx/pqxx>
#include <string>

#include "server/Leaderboard.h"
#include "server/SqlBackend.h"

namespace servertest {

enum class Db { Sqlite, Postgres };

inline std::string dbName(const ::testing::TestParamInfo<Db>& info) {
    return info.param == Db::Sqlite ? "sqlite" : "postgresql";
}

class StoreTest : public ::testing::TestWithParam<Db> {
protected:
    void SetUp() override {
        if (GetParam() == Db::Postgres) {
            const char* admin = std::getenv("QUORRIN_TEST_POSTGRES");
            if (!admin || !*admin) GTEST_SKIP() << "QUORRIN_TEST_POSTGRES is not set (test.sh starts a PostgreSQL)";
            m_admin = admin;
            static std::atomic<int> counter{0};
            m_pgName = "quorrin_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
            pqxx::connection c(m_admin);
            pqxx::nontransaction w(c);
            w.exec("DROP DATABASE IF EXISTS " + m_pgName);
            w.exec("CREATE DATABASE " + m_pgName);
            auto at = m_admin.find("/postgres?");
            ASSERT_NE(at, std::string::npos) << "QUORRIN_TEST_POSTGRES names the postgres database";
            m_where = m_admin.substr(0, at) + "/" + m_pgName + m_admin.substr(at + 9);
        } else {
            char pattern[] = "/tmp/quorrin-server-test-XXXXXX";
            ASSERT_NE(mkdtemp(pattern), nullptr);
            m_folder = pattern;
            m_where = m_folder + "/leaderboard.db";
        }
    }
    void TearDown() override {
        m_board.reset();
        if (!m_pgName.empty()) {
            pqxx::connection c(m_admin);
            pqxx::nontransaction w(c);
            w.exec("DROP DATABASE IF EXISTS " + m_pgName);
        }
        if (!m_folder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_folder, ignored);
        }
    }

    std::unique_ptr<server::SqlBackend> backend(int connections = 4) {
        return server::openBackend(m_where, connections);
    }
    server::Leaderboard& board() {
        if (!m_board) m_board = std::make_unique<server::Leaderboard>(backend());
        return *m_board;
    }
    // Rows of a table, straight from the database.
    int64_t count(const std::string& table) {
        auto b = backend(1);
        auto tx = b->begin(false);
        return tx->exec("SELECT COUNT(*) FROM " + table).at(0).integer(0);
    }

    std::string m_where;
    std::unique_ptr<server::Leaderboard> m_board;

private:
    std::string m_admin, m_pgName, m_folder;
};

#define SERVER_BOTH_DATABASES(Suite) \
    INSTANTIATE_TEST_SUITE_P(Both, Suite, ::testing::Values(servertest::Db::Sqlite, servertest::Db::Postgres), \
                             servertest::dbName)

}  // namespace servertest

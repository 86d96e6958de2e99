// A test with a settings store of its own: QUORRIN_DATA_DIR points at a fresh temporary folder
// for the length of the test, the store is opened afresh there, and closed (its writes
// committed) before the folder is removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/UserDefault.h"

class DataDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quorrin-test-XXXXXX";
        const char* dir = mkdtemp(pattern);
        ASSERT_NE(dir, nullptr);
        m_dataDir = dir;
        setenv("QUORRIN_DATA_DIR", m_dataDir.c_str(), 1);
        stage::UserDefault::destroyInstance();
    }
    void TearDown() override {
        stage::UserDefault::destroyInstance();
        std::error_code ignored;
        std::filesystem::remove_all(m_dataDir, ignored);
    }

    std::string m_dataDir;
};

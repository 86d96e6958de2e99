// Every test of every suite starts as in a new process, whether the suite runs one test per
// process (ctest), all in one, or shuffled: after each test the game is shut down the way the
// end of the process would leave it, the asset root and the store folder are chosen again, and
// the environment variables the game reads are back to what they were before the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileUtils.h"
#include "platform/UserDefault.h"
#include "screens/AppEntry.h"

namespace {

const char* const kGameEnvironment[] = {"QUORRIN_ASSETS", "QUORRIN_DATA_DIR", "XDG_DATA_HOME", "HOME"};

class FreshProcess : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        m_saved.clear();
        for (const char* name : kGameEnvironment) {
            const char* value = std::getenv(name);
            m_saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        appShutdown();
        stage::UserDefault::setDataDir("");
        stage::FileUtils::destroyInstance();
        for (size_t i = 0; i < m_saved.size(); ++i) {
            if (m_saved[i]) setenv(kGameEnvironment[i], m_saved[i]->c_str(), 1);
            else unsetenv(kGameEnvironment[i]);
        }
    }

    std::vector<std::optional<std::string>> m_saved;
};

const bool s_installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProcess());
    return true;
}();

}  // namespace

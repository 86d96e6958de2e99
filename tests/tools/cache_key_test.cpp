// The library builds' cache: what names a prefix (the compiler's full version, the build script
// and its options), and the staging folders a killed build leaves behind.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string readWhole(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeWhole(const fs::path& p, const std::string& text, bool executable = false) {
    std::ofstream(p, std::ios::binary) << text;
    if (executable) fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

// Standard output of a bash command run with the helper sourced.
std::string withHelper(const std::string& command) {
    const std::string full =
        "bash -c 'source \"" QUORRIN_SOURCE_DIR "/tools/debian-sources.sh\" && " + command + "'";
    std::string out;
    if (FILE* p = popen(full.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

class CacheKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quorrin-cache-key-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    std::string hash(const std::string& cc, const fs::path& script) {
        return withHelper("build_recipe_hash " + cc + " " + script.string());
    }
    fs::path m_dir;
};

}  // namespace

// A changed option, or another compiler version, makes another key; the same script in another
// checkout makes the same one (its prefix is the same build).
TEST_F(CacheKeyTest, the_key_changes_with_the_script_and_the_compiler_and_nothing_else) {
    const std::string script = readWhole(QUORRIN_SOURCE_DIR "/tools/native/build-libs.sh");
    const std::string option = "-DSDL2IMAGE_BMP=OFF";
    ASSERT_NE(script.find(option), std::string::npos);
    std::string changed = script;
    changed.replace(changed.find(option), option.size(), "-DSDL2IMAGE_BMP=ON");
    fs::create_directories(m_dir / "a");
    fs::create_directories(m_dir / "b");
    writeWhole(m_dir / "a" / "build-libs.sh", script);
    writeWhole(m_dir / "b" / "build-libs.sh", script);
    writeWhole(m_dir / "changed.sh", changed);
    writeWhole(m_dir / "cc-12.2", "#!/bin/sh\necho 'cc (Debian 12.2.0-14) 12.2.0'\n", true);
    writeWhole(m_dir / "cc-12.3", "#!/bin/sh\necho 'cc (Debian 12.3.0-1) 12.3.0'\n", true);
    const std::string cc = (m_dir / "cc-12.2").string();

    const std::string original = hash(cc, m_dir / "a" / "build-libs.sh");
    ASSERT_EQ(original.size(), 12u) << original;
    EXPECT_EQ(hash(cc, m_dir / "b" / "build-libs.sh"), original) << "the same script in another checkout";
    EXPECT_NE(hash(cc, m_dir / "changed.sh"), original) << "a changed option";
    EXPECT_NE(hash((m_dir / "cc-12.3").string(), m_dir / "a" / "build-libs.sh"), original)
        << "another compiler";
}

// Staging folders of builds that no longer run go; those of a running build, and folders of
// other names, stay.
TEST_F(CacheKeyTest, staging_folders_of_killed_builds_are_removed) {
    pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const fs::path dead = m_dir / ("native-libs-x.partial." + std::to_string(gone));
    const fs::path live = m_dir / ("native-libs-y.partial." + std::to_string(getpid()));
    const fs::path other = m_dir / "native-libs-z.partial.abc";
    const fs::path complete = m_dir / "native-libs-done";
    for (const fs::path& d : {dead, live, other, complete}) fs::create_directories(d / "lib");
    withHelper("remove_dead_partials " + m_dir.string());
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::exists(other));
    EXPECT_TRUE(fs::exists(complete));
}

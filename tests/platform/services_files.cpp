// The asset root and file lookup; the Java bridge without a virtual machine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/FileUtils.h"
#include "platform/JniHelper.h"

namespace fs = std::filesystem;
using stage::FileUtils;

namespace {

// Owns a fresh directory for one test and deletes it with its contents at scope exit, also when a
// failed ASSERT returns early.
struct TempDir {
    TempDir() {
        // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
        // array.
        char pattern[] = "/tmp/quorrin-files-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempDir() {
        // With an error code, remove_all reports failure through it instead of throwing out of the
        // destructor, which would end the process.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

}  // namespace

TEST(FileUtilsRoot, environment_then_build_tree_then_installed) {
    TempDir build;
    const std::string missing = (build.path / "gone").string();
    struct Case { const char* env; std::string buildTree; std::string expected; };
    // An environment value wins without having to exist and loses its trailing slash; an empty one
    // counts as unset. The build tree is next, but a path that does not exist, or an empty one,
    // falls through to the installed folder.
    const Case cases[] = {
        {"/from/env", build.path.string(), "/from/env"},
        {"/from/env/", build.path.string(), "/from/env"},
        {"", build.path.string(), build.path.string()},
        {nullptr, build.path.string(), build.path.string()},
        {nullptr, missing, "/usr/share/quorrin/assets"},
        {nullptr, "", "/usr/share/quorrin/assets"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileUtils::chooseAssetRoot(c.env, c.buildTree, "/usr/share/quorrin/assets"), c.expected)
            << (c.env ? c.env : "(unset)") << " / " << c.buildTree;
}

TEST(FileUtilsRoot, the_store_found_at_start_is_the_environments) {
    TempDir store;
    std::ofstream(store.path / "Go.png") << "x";
    setenv("QUORRIN_ASSETS", store.path.c_str(), 1);
    ::testing::internal::CaptureStdout();
    FileUtils* files = FileUtils::getInstance();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");   // nothing to say when it is there
    EXPECT_EQ(files->getAssetRoot(), store.path.string());
    EXPECT_TRUE(files->isAssetRootPresent());
}

TEST(FileUtilsRoot, a_missing_store_is_told_once_at_start) {
    setenv("QUORRIN_ASSETS", "/nonexistent/quorrin-assets", 1);
    ::testing::internal::CaptureStdout();
    FileUtils* files = FileUtils::getInstance();
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("/nonexistent/quorrin-assets"), std::string::npos) << out;
    // The first newline must also be the last character, so the output is one complete line. Empty
    // output would pass here too, as npos equals size() - 1 for size 0; the check before it rules
    // that out.
    EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
    EXPECT_FALSE(files->isAssetRootPresent());
    EXPECT_FALSE(files->isFileExist("gfx/anything.png"));
}

TEST(FileUtilsLookup, names_resolve_below_the_root) {
    TempDir root;
    fs::create_directories(root.path / "sfx");
    std::ofstream(root.path / "sfx" / "Move.ogg") << "x";
    FileUtils* files = FileUtils::getInstance();
    // The slash added here must not show up doubled in the resolved path below.
    files->setAssetRoot(root.path.string() + "/");
    EXPECT_TRUE(files->isAssetRootPresent());
    EXPECT_EQ(files->fullPathForFilename("sfx/Move.ogg"), root.path.string() + "/sfx/Move.ogg");
    // An absolute name comes back unchanged, and no such file has to exist.
    EXPECT_EQ(files->fullPathForFilename("/abs/file.png"), "/abs/file.png");
    EXPECT_TRUE(files->isFileExist("sfx/Move.ogg"));
    EXPECT_TRUE(files->isFileExist(root.path.string() + "/sfx/Move.ogg"));
    EXPECT_FALSE(files->isFileExist("sfx/Other.ogg"));
    EXPECT_FALSE(files->isFileExist("sfx"));   // a folder is not a file
    EXPECT_FALSE(files->isFileExist(""));
}

TEST(JniHelperWithoutVm, every_call_is_a_no_op) {
    // Stops the test if a virtual machine is registered, because the expectations below hold
    // without one.
    ASSERT_EQ(stage::JniHelper::getJavaVM(), nullptr);
    EXPECT_EQ(stage::JniHelper::getEnv(), nullptr);
    EXPECT_FALSE(stage::JniHelper::callStaticVoidMethod("com/x/Y", "m", "()V"));
    EXPECT_FALSE(stage::JniHelper::callStaticVoidMethod("com/x/Y", "m", "(I)V", 3));
    EXPECT_FALSE(stage::JniHelper::callStaticVoidMethod("com/x/Y", "m", "(Ljava/lang/String;)V", "url"));
    EXPECT_TRUE(stage::JniHelper::intArray(nullptr, nullptr).empty());
}

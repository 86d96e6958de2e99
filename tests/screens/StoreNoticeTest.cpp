// The notice that tells the player when progress cannot be saved, and when it is saved again:
// on the title and on the results, once per change.
#include <sqlite3.h>

#include <cstdio>

#include "progress/GameOverLayer.h"
#include "screens/NewGameLayer.h"
#include "screens/StoreNotice.h"
#include "support/ScreensFixture.h"

using namespace stage;

namespace {

// Breaks and repairs the settings file from outside through a second SQLite connection, then reads
// the notice's text off the running scene. refuseWrites plants a trigger that makes inserts fail,
// a flush meets the failure, and onScreen searches the node tree for what the player sees;
// allowWrites and another flush bring the recovery. This helper waits up to two seconds for a lock
// held by the store's own connection. It closes the handle even when opening failed, since SQLite
// may still have allocated one.
bool execute(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK;
    if (ok) sqlite3_busy_timeout(db, 2000);
    if (ok) ok = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The text of the first notice under node while it can be seen, "" while it is hidden.
std::string shownNotice(Node* node) {
    if (!node) return "";
    if (auto* notice = dynamic_cast<StoreNotice*>(node)) {
        Node* panel = notice->getChildren().empty() ? nullptr : notice->getChildren()[0];
        // A panel faded to zero opacity counts as hidden even though it is still marked visible.
        if (!panel || !panel->isVisible() || panel->getOpacity() == 0) return "";
        std::string text;
        // Labels are joined in child order with " / ", which is why the tests compare only the
        // start of the text.
        for (Node* child : panel->getChildren())
            if (auto* label = dynamic_cast<Label*>(child))
                text += (text.empty() ? "" : " / ") + label->getString();
        return text;
    }
    // Depth-first search: a hidden notice yields an empty text, so the search goes on to its
    // siblings.
    for (Node* child : node->getChildren()) {
        std::string text = shownNotice(child);
        if (!text.empty()) return text;
    }
    return "";
}

std::string onScreen() {
    return shownNotice(Director::getInstance()->getRunningScene());
}

}  // namespace

class StoreNoticeTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        // What has been told is remembered beyond one scene, so it is cleared here or an earlier
        // test could silence this one.
        StoreNotice::forgetTold();
    }
    // The store's file refuses every new key until allowWrites().
    void refuseWrites() {
        // Writes out pending keys first, so that only keys set after the trigger exists are
        // refused.
        ASSERT_TRUE(UserDefault::getInstance()->flush());
        // The trigger is stored in the database file itself, so it also acts on the store's own
        // connection.
        ASSERT_TRUE(execute(
            UserDefault::getInstance()->getFilePath(),
            "CREATE TRIGGER refuse BEFORE INSERT ON settings BEGIN SELECT RAISE(ABORT, 'full'); END"));
    }
    void allowWrites() {
        ASSERT_TRUE(execute(UserDefault::getInstance()->getFilePath(), "DROP TRIGGER refuse"));
    }
};

TEST_F(StoreNoticeTest, a_store_kept_in_memory_is_told_once_on_the_title) {
    // A plain file stands where a folder is needed, so no data folder can be created beneath it.
    const std::string file = m_dataDir + "/not-a-folder";
    std::FILE* plain = std::fopen(file.c_str(), "w");
    ASSERT_NE(plain, nullptr);
    std::fclose(plain);
    UserDefault::destroyInstance();
    UserDefault::setDataDir(file + "/quorrin");
    ::testing::internal::CaptureStderr();
    launch();
    ::testing::internal::GetCapturedStderr();
    wait(0.5f);
    // rfind with position 0 matches only at the very start, so this is a prefix test.
    EXPECT_EQ(onScreen().rfind("Progress cannot be saved / ", 0), 0u) << onScreen();
    wait(7);
    EXPECT_EQ(onScreen(), "") << "the notice goes after a few seconds";
    // A new title scene brings a new notice, which must stay quiet because the failure was already
    // told.
    Director::getInstance()->replaceScene(NewGameScene::create());
    wait(1);
    EXPECT_EQ(onScreen(), "") << "told once";
    // Drops the store opened under the blocked path so that later tests do not inherit it.
    UserDefault::destroyInstance();
    UserDefault::setDataDir("");
}

// The file refuses writes during play (a full disk), then takes them again.
TEST_F(StoreNoticeTest, a_file_that_refuses_writes_is_told_and_so_is_its_return) {
    launch();
    wait(1);
    EXPECT_EQ(onScreen(), "") << "nothing to tell while progress is saved";
    refuseWrites();
    ::testing::internal::CaptureStderr();
    // The trigger fires on inserts, so the key must be one that has no row yet.
    UserDefault::getInstance()->setIntegerForKey("new key", 1);
    EXPECT_FALSE(UserDefault::getInstance()->flush());
    wait(1);
    EXPECT_EQ(onScreen().rfind("Progress cannot be saved right now / ", 0), 0u) << onScreen();
    allowWrites();
    EXPECT_TRUE(UserDefault::getInstance()->flush());
    ::testing::internal::GetCapturedStderr();
    wait(1);
    EXPECT_EQ(onScreen().rfind("Progress is saved again", 0), 0u) << onScreen();
}

TEST_F(StoreNoticeTest, the_results_tell_what_changed_during_the_game) {
    launch();
    wait(1);
    // A scene of the game's without the title's notice, as a play screen is.
    Scene* scene = Scene::create();
    Layer* host = Layer::create();
    scene->addChild(host);
    Director::getInstance()->replaceScene(scene);
    frames(2);
    refuseWrites();
    ::testing::internal::CaptureStderr();
    UserDefault::getInstance()->setIntegerForKey("new key", 1);
    EXPECT_FALSE(UserDefault::getInstance()->flush());
    GameOverLayer* popup = GameOverLayer::getInstance();
    // The popup is a shared instance, so its state is reset before it is shown.
    popup->reset(0);
    host->addChild(popup, 10);
    popup->animationIn();
    wait(1);
    EXPECT_EQ(onScreen().rfind("Progress cannot be saved right now", 0), 0u) << onScreen();
    allowWrites();
    EXPECT_TRUE(UserDefault::getInstance()->flush());
    ::testing::internal::GetCapturedStderr();
    // The instance outlives this scene, so it is detached before the scene goes.
    popup->removeFromParent();
}

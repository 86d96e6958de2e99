// The options popup over the title: rows, restore, saving on close, music by volume.
#include "support/ScreensFixture.h"

#include "progress/FileOperation.h"
#include "screens/NewGameLayer.h"
#include "screens/OptionLayer.h"

using namespace stage;

namespace {

const char* const kKeys[5] = {
    "sd_vantreolite_data_option_music",   "sd_vantreolite_data_option_sfx",
    "sd_vantreolite_data_option_gesture", "sd_vantreolite_data_option_rotate",
    "sd_vantreolite_data_option_forecast",
};

}  // namespace

class OptionsTest : public ScreensTest {
protected:
    // The title with the options popup opened by its button and grown to full size.
    OptionLayer* openOptions() {
        launch();
        wait(2);
        tap(Vec2(360, 525));
        wait(0.3f);
        OptionLayer* options = OptionLayer::getInstance();
        EXPECT_NE(options->getParent(), nullptr);
        return options;
    }
    static Node* board(OptionLayer* options) { return options->getChildByTag(OptionLayer::kTagBoard); }
    // The one-item menu on the board whose item carries the tag (rows 1..5).
    static Menu* row(OptionLayer* options, int tag) {
        for (Node* child : board(options)->getChildren())
            if (auto* menu = dynamic_cast<Menu*>(child))
                if (!menu->getChildren().empty() && menu->getChildren()[0]->getTag() == tag) return menu;
        return nullptr;
    }
    // The restore button: the menu at (board width / 2, 85).
    static Menu* restoreButton(OptionLayer* options) {
        const float mid = board(options)->getContentSize().width / 2;
        for (Node* child : board(options)->getChildren())
            if (auto* menu = dynamic_cast<Menu*>(child))
                if (menu->getPosition() == Vec2(mid, 85)) return menu;
        return nullptr;
    }
    static bool tick(OptionLayer* options, int row) {
        return board(options)->getChildByTag(OptionLayer::kTagTickFirst + row - 1)->isVisible();
    }
    static std::string direction(OptionLayer* options) {
        return static_cast<Label*>(board(options)->getChildByTag(OptionLayer::kTagDirectionLabel))->getString();
    }
};

TEST_F(OptionsTest, fresh_install_shows_every_tick_and_right) {
    OptionLayer* options = openOptions();
    for (int r = 1; r <= 5; ++r) EXPECT_TRUE(tick(options, r)) << "row " << r;
    EXPECT_EQ(direction(options), "Right");
    EXPECT_FLOAT_EQ(board(options)->getScale(), 1);
    EXPECT_EQ(options->getChildByTag(OptionLayer::kTagDim)->getOpacity(), 150);
}

// Each row flips its own switch and its tick, with a click; the store waits for the close.
TEST_F(OptionsTest, rows_flip_their_switch) {
    OptionLayer* options = openOptions();
    bool* fields[5] = {&options->m_music, &options->m_sfx, &options->m_gesture, &options->m_rotate,
                       &options->m_forecast};
    for (int r = 5; r >= 1; --r) {
        // Switching effects off silences the click of the next row, so count while on.
        const int before = clicks();
        const bool sfxWasOn = options->m_sfx;
        tapMenu(row(options, r));
        EXPECT_FALSE(*fields[r - 1]) << "row " << r;
        EXPECT_FALSE(tick(options, r)) << "row " << r;
        if (sfxWasOn) {
            EXPECT_EQ(clicks(), before + 1) << "row " << r;
        }
        EXPECT_TRUE(FileOperation::getInstance()->loadBool(kKeys[r - 1])) << "not saved before the close";
    }
    EXPECT_EQ(direction(options), "Left");
    const int before = effects();
    tapMenu(row(options, 5));                      // effects off: even the click is silent
    EXPECT_EQ(effects(), before);
    EXPECT_TRUE(options->m_forecast);
}

// Restore, then the title's back key: the restored values reach the store.
TEST_F(OptionsTest, restore_then_back_key_saves_the_defaults) {
    for (const char* key : kKeys) FileOperation::getInstance()->saveBool(key, false);
    OptionLayer* options = openOptions();
    for (int r = 1; r <= 5; ++r) EXPECT_FALSE(tick(options, r)) << "row " << r;
    EXPECT_EQ(direction(options), "Left");
    EXPECT_EQ(countAudio("music"), 0) << "music off at start: no theme";

    const int volumes = countAudio("music-volume");
    tapMenu(restoreButton(options));
    for (int r = 1; r <= 5; ++r) EXPECT_TRUE(tick(options, r)) << "row " << r;
    EXPECT_EQ(direction(options), "Right");
    EXPECT_EQ(countAudio("music-volume"), volumes) << "restore leaves the volume alone";
    EXPECT_FALSE(FileOperation::getInstance()->loadBool(kKeys[0]));

    back();
    for (const char* key : kKeys) EXPECT_TRUE(FileOperation::getInstance()->loadBool(key)) << key;
    wait(0.3f);
    EXPECT_EQ(options->getParent(), nullptr);
    EXPECT_FLOAT_EQ(board(options)->getScale(), 0);
}

// Music off while the theme plays turns it silent without stopping it; on makes it audible.
TEST_F(OptionsTest, music_switch_works_by_volume) {
    launch();
    wait(4);
    AudioEngine* audio = AudioEngine::getInstance();
    ASSERT_TRUE(audio->isBackgroundMusicPlaying());
    tap(Vec2(360, 525));
    wait(0.3f);
    OptionLayer* options = OptionLayer::getInstance();
    tapMenu(row(options, 1));
    EXPECT_FALSE(options->m_music);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 0);
    EXPECT_EQ(audioLog().back().what, "music-volume");
    EXPECT_FLOAT_EQ(audioLog().back().volume, 0);
    EXPECT_EQ(countAudio("music-stop"), 1) << "only the title's set-up stopped music";
    tapMenu(row(options, 1));
    EXPECT_TRUE(options->m_music);
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 1);
}

// The close button saves and shrinks the board away in 0.2 s.
TEST_F(OptionsTest, close_button_saves_and_leaves) {
    OptionLayer* options = openOptions();
    tapMenu(row(options, 3));                      // gestures off
    Node* b = board(options);
    const Size size = b->getContentSize();
    Menu* close = nullptr;
    for (Node* child : b->getChildren())
        if (auto* menu = dynamic_cast<Menu*>(child))
            if (menu->getPosition() == Vec2(size.width - 50, size.height - 50)) close = menu;
    tapMenu(close);
    EXPECT_FALSE(FileOperation::getInstance()->loadBool(kKeys[2]));
    EXPECT_TRUE(FileOperation::getInstance()->loadBool(kKeys[0]));
    wait(0.3f);
    EXPECT_EQ(options->getParent(), nullptr);
}

// After music was switched off over a playing theme, restore ticks it and the theme is heard
// again: what the popup shows is what plays.
TEST_F(OptionsTest, restore_after_music_off_makes_the_music_heard_again) {
    launch();
    wait(4);
    AudioEngine* audio = AudioEngine::getInstance();
    ASSERT_TRUE(audio->isBackgroundMusicPlaying());
    tap(Vec2(360, 525));
    wait(0.3f);
    OptionLayer* options = OptionLayer::getInstance();
    tapMenu(row(options, 1));
    ASSERT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 0);
    tapMenu(restoreButton(options));
    EXPECT_TRUE(tick(options, 1));
    EXPECT_TRUE(options->m_music);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 1);
}

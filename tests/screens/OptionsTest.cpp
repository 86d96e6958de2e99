// The options popup over the title: rows, restore, saving on close, music by volume.
#include "support/ScreensFixture.h"

#include <filesystem>

#include "progress/FileOperation.h"
#include "screens/NewGameLayer.h"
#include "screens/OptionLayer.h"
#include "support/FrameInk.h"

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

// Each row flips its own switch and its tick, with a click, and the store has it at once.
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
        EXPECT_FALSE(FileOperation::getInstance()->loadBool(kKeys[r - 1])) << "row " << r << " saved as it flips";
    }
    EXPECT_EQ(direction(options), "Left");
    const int before = effects();
    tapMenu(row(options, 5));                      // effects off: even the click is silent
    EXPECT_EQ(effects(), before);
    EXPECT_TRUE(options->m_forecast);
}

// Restore, then the title's back key: the restored values are in the store and stay there.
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
    for (const char* key : kKeys) EXPECT_TRUE(FileOperation::getInstance()->loadBool(key)) << key << " at once";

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

// Whatever the player ticked is kept however the game ends with the popup still open: the
// window closed (the desktop closes the store and nothing else), or the page left or the
// process ended by the phone (nothing runs at all: the file keeps what the store's writer had
// committed by then).
struct Ending {
    const char* name;
    bool cutOff;                                   // nothing but the file as it stands survives
};

class OptionsEndingTest : public OptionsTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(OptionsEndingTest, ticks_survive_the_end_of_the_game) {
    FileOperation::getInstance()->saveBool(kKeys[4], false);   // the landing guide was off
    OptionLayer* options = openOptions();
    tapMenu(restoreButton(options));
    tapMenu(row(options, 3));                      // gestures off
    tapMenu(row(options, 4));                      // turning to the left
    ASSERT_EQ(options->getParent(), running<NewGameScene>()->getLayer()) << "the popup is still open";

    std::string dir = m_dataDir;
    if (GetParam().cutOff) {
        ASSERT_TRUE(UserDefault::getInstance()->flush());
        dir = m_dataDir + "/after";
        std::filesystem::create_directory(dir);
        for (const char* suffix : {"", "-wal", "-journal"}) {
            const std::filesystem::path file = m_dataDir + "/settings.db" + suffix;
            if (std::filesystem::exists(file)) std::filesystem::copy_file(file, dir + "/settings.db" + suffix);
        }
    }
    UserDefault::destroyInstance();
    setenv("QUORRIN_DATA_DIR", dir.c_str(), 1);    // the next run reads the store afresh
    const bool expected[5] = {true, true, false, false, true};
    for (int r = 0; r < 5; ++r) EXPECT_EQ(FileOperation::getInstance()->loadBool(kKeys[r]), expected[r]) << kKeys[r];
}

INSTANTIATE_TEST_SUITE_P(Endings, OptionsEndingTest,
                         ::testing::Values(Ending{"window_closed", false}, Ending{"process_cut_off", true}),
                         [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

// "Right" and "Left" end well clear of the check box beside them, on every screen size.
struct Frame {
    int w, h;
};

class DirectionLabelTest : public OptionsTest, public ::testing::WithParamInterface<Frame> {};

TEST_P(DirectionLabelTest, keeps_clear_of_its_check_box) {
    const Frame frame = GetParam();
    launch(frame.w, frame.h);
    wait(2);
    tap(Vec2(360, 525));
    wait(0.3f);
    OptionLayer* options = OptionLayer::getInstance();
    Node* label = board(options)->getChildByTag(OptionLayer::kTagDirectionLabel);
    Node* tick = board(options)->getChildByTag(OptionLayer::kTagTickFirst + 3);
    Node* box = nullptr;
    for (Sprite* s : spritesOf(board(options), "OptionCheckBox.png"))
        if (s != tick && s->getPosition() == tick->getPosition()) box = s;
    ASSERT_NE(box, nullptr);
    support::FrameInk ink;
    for (const char* word : {"Right", "Left"}) {
        ASSERT_EQ(direction(options), word);
        const support::PixelBox text = ink.inkOf(label);
        const support::PixelBox frameOfBox = ink.inkOf({box, tick}, support::frameBoxOf(box).grown(4));
        ASSERT_FALSE(text.empty());
        ASSERT_FALSE(frameOfBox.empty());
        const float gap = float(frameOfBox.left - text.right) / support::pixelsPerPoint(label);
        EXPECT_GE(gap, 12) << word << " at " << frame.w << "x" << frame.h << ": " << text << " and " << frameOfBox;
        tapMenu(row(options, 4));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, DirectionLabelTest, ::testing::Values(Frame{720, 1280}, Frame{768, 1024}, Frame{480, 800}),
                         [](const ::testing::TestParamInfo<Frame>& info) {
                             return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

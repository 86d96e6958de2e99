// The records popup's watch and link buttons and the controls over a watched game, at every
// shape: inside the safe rectangle, and working where they are drawn.
#include <gtest/gtest.h>

#include "platform/TextButton.h"
#include "play/GamePlayLayer.h"
#include "replay/Player.h"
#include "replay/ReplayKeeper.h"
#include "replay/WatchLayer.h"
#include "screens/NewGameLayer.h"
#include "screens/RecordsLayer.h"
#include "shapes/ShapesFixture.h"
#include "support/RecordingHostCalls.h"

using namespace shapes;
using namespace stage;

namespace {

// Plays kept games through the records popup and checks its watch, link and playback controls at
// each screen shape. A test stores short made-up replays with replay::keep, installs a host and
// launches the app, then taps the title's leaderboard button, which reaches the host below and
// opens the popup. From there one tap hands a replay to the host and another starts playback under
// a WatchLayer. The host is a process-wide pointer to a local object, so the tests withdraw it
// with install(nullptr) before that object is gone.
class RecordsHost : public RecordingHostCalls {
public:
    void openLeaderBoard() override { RecordsLayer::showOnTitle(); }
};

// A host that shares kept games, as the page does: it keeps what it was handed.
class SharingHost : public RecordsHost {
public:
    bool canShareReplays() override { return true; }
    void shareReplay(const std::vector<uint8_t>& replay) override { shared.push_back(replay); }
    // The replays in the order they were handed over, as encoded bytes, so a test can count them
    // and compare them with the stored game.
    std::vector<std::vector<uint8_t>> shared;
};

// The button is a menu whose first child is the item, and the text is a label tagged inside the
// item's normal picture. The casts are unchecked, so pass only text buttons.
std::string caption(const Node* button) {
    const auto* item = static_cast<const MenuItemSprite*>(button->getChildren().front());
    return static_cast<const Label*>(item->getNormalImage()->getChildByTag(kTextButtonCaptionTag))->getString();
}

// A short kept game of a board: dropping pieces from the start.
replay::Replay keptGame(uint8_t mode, uint8_t world, uint8_t level, uint32_t day = 0) {
    replay::Replay r;
    r.mode = mode;
    r.world = world;
    r.level = level;
    r.day = day;
    // A daily game takes its seed from its day, while day 0 means an ordinary game with the fixed
    // seed 3.
    r.seed = day ? replay::dailySeed(day) : 3;
    r.end = replay::End::Left;
    r.frames = 600;
    r.score = 10;
    // Fifteen presses at frames 300, 320 and so on to 580, each released two frames later. The
    // last release, at 582, still falls within the 600 frames, and the inputs stay in frame order.
    for (uint32_t f = 300; f < 600; f += 20) {
        r.inputs.push_back({f, replay::InputKind::KeyPressed, int(Key::Space)});
        r.inputs.push_back({f + 2, replay::InputKind::KeyReleased, int(Key::Space)});
    }
    return r;
}

// The box a text button is drawn in.
Rect buttonBox(const Node* menu) {
    // Measures the item inside the menu, since that is what is drawn; the menu must have at least
    // one child.
    const Node* item = menu->getChildren().front();
    return worldBox(item, Rect(0, 0, item->getContentSize().width, item->getContentSize().height));
}

void expectInSafeRect(const Node* node, const char* what) {
    const Rect safe = Director::getInstance()->getSafeRect(), box = buttonBox(node);
    EXPECT_TRUE(inside(box, safe)) << what << " at (" << box.getMinX() << ", " << box.getMinY() << ") - ("
                                   << box.getMaxX() << ", " << box.getMaxY() << ")";
}

class ReplayShapes : public ShapesTest {};

}  // namespace

TEST_P(ReplayShapes, watch_buttons_and_controls_lie_in_the_safe_rectangle_and_work) {
    // Three games fill different places of the popup: a Classic one, level 5 of world 2, and one
    // for today's date. They are kept before the launch, so the popup finds them when it opens.
    replay::keep(keptGame(1, 0, 0));
    replay::keep(keptGame(3, 2, 5));
    replay::keep(keptGame(1, 0, 0, replay::today()));
    SharingHost host;
    HostCalls::install(&host);
    launchAt(GetParam());
    wait(2);
    auto* title = dynamic_cast<NewGameScene*>(Director::getInstance()->getRunningScene());
    ASSERT_NE(title, nullptr);
    tapNode(title->getLayer()->getChildByTag(NewGameLayer::kTagLeaderboard));
    wait(0.5f);
    RecordsLayer* records = RecordsLayer::getInstance();
    ASSERT_TRUE(records->isOpen());
    Node* board = records->getChildByTag(RecordsLayer::kTagBoard);
    struct Button {
        int tag;
        bool shown;
    } buttons[] = {
        {RecordsLayer::kTagWatchFirst, true},      {RecordsLayer::kTagWatchFirst + 1, false},
        {RecordsLayer::kTagWatchFirst + 3, true},  {RecordsLayer::kTagWatchFirst + 4, false},
        {RecordsLayer::kTagLastGame, true},        {RecordsLayer::kTagToday, true},
        {RecordsLayer::kTagWatchToday, true},      {RecordsLayer::kTagLink, true},
    };
    // Buttons of rows without a kept game must still exist, only hidden, and their place is
    // checked against the safe rectangle too.
    for (const Button& b : buttons) {
        Node* node = board->getChildByTag(b.tag);
        ASSERT_NE(node, nullptr) << b.tag;
        EXPECT_EQ(node->isVisible(), b.shown) << b.tag;
        expectInSafeRect(node, "records button");
    }
    expectAllOnScreen({"Background.jpg", "DotImageColor.png"});

    // LINK turns the watch buttons into share buttons: the Classic row hands its kept game to
    // the host, and the popup stays.
    tapNode(board->getChildByTag(RecordsLayer::kTagLink));
    ASSERT_TRUE(records->isLinking());
    EXPECT_EQ(caption(board->getChildByTag(RecordsLayer::kTagWatchFirst)), "\u2197");
    EXPECT_EQ(caption(board->getChildByTag(RecordsLayer::kTagLink)), "CANCEL");
    Node* word = board->getChildByTag(RecordsLayer::kTagLinkWord);
    ASSERT_TRUE(word->isVisible());
    EXPECT_TRUE(inside(worldBox(word, Rect(0, 0, word->getContentSize().width, word->getContentSize().height)),
                       Director::getInstance()->getSafeRect()));
    tapNode(board->getChildByTag(RecordsLayer::kTagWatchFirst));
    frames(2);
    ASSERT_EQ(host.shared.size(), 1u);
    replay::Replay kept;
    ASSERT_TRUE(replay::loadKept("best:classic", kept));
    // Compares whole encodings, so the host must have received exactly the stored Classic game and
    // not merely some replay.
    EXPECT_EQ(host.shared[0], replay::encode(kept));
    EXPECT_FALSE(replay::playbackActive());
    EXPECT_TRUE(records->isOpen());
    // One share ends link mode by itself: the arrow changes back to the play mark without a tap on
    // CANCEL.
    EXPECT_FALSE(records->isLinking());
    EXPECT_EQ(caption(board->getChildByTag(RecordsLayer::kTagWatchFirst)), "\u25B6");
    // The test gives the host's answer itself; the word that showed during linking now carries the
    // result.
    RecordsLayer::linkShared(RecordsLayer::Shared::Copied);
    EXPECT_TRUE(word->isVisible());
    EXPECT_EQ(static_cast<Label*>(word)->getString(), "LINK COPIED");

    // The Pro row plays the kept level of that world.
    tapNode(board->getChildByTag(RecordsLayer::kTagWatchFirst + 3));
    frames(2);
    ASSERT_TRUE(replay::playbackActive());
    // World 2 comes from the second kept game, which tells it apart from the two games kept with
    // world 0.
    EXPECT_EQ(replay::playbackReplay().world, 2);
    auto* scene = Director::getInstance()->getRunningScene();
    replay::WatchLayer* controls = nullptr;
    for (Node* child : scene->getChildren())
        if (auto* w = dynamic_cast<replay::WatchLayer*>(child)) controls = w;
    ASSERT_NE(controls, nullptr);
    for (int tag : {replay::WatchLayer::kTagSpeed, replay::WatchLayer::kTagPause, replay::WatchLayer::kTagBack})
        expectInSafeRect(controls->getChildByTag(tag), "watch control");
    const Node* mark = controls->getChildByTag(replay::WatchLayer::kTagMark);
    EXPECT_TRUE(inside(worldBox(mark, Rect(0, 0, mark->getContentSize().width, mark->getContentSize().height)), Director::getInstance()->getSafeRect()));

    tapNode(controls->getChildByTag(replay::WatchLayer::kTagSpeed));
    EXPECT_EQ(Director::getInstance()->getStepsPerFrame(), 2);
    tapNode(controls->getChildByTag(replay::WatchLayer::kTagPause));
    // Pausing sets the steps per frame to 0, whatever speed was chosen before.
    EXPECT_EQ(Director::getInstance()->getStepsPerFrame(), 0);
    // The play screen's own buttons do nothing while watched.
    GamePlayLayer* play = GamePlayLayer::gamePlayLayer;
    ASSERT_NE(play, nullptr);
    tapNode(play->m_controlButtons[GamePlayLayer::kButtonDrop]);
    EXPECT_FALSE(play->m_fastDrop);
    tapNode(controls->getChildByTag(replay::WatchLayer::kTagBack));
    wait(0.2f);
    EXPECT_FALSE(replay::playbackActive());
    // Back is tapped while paused, so leaving has to bring the director from 0 steps to 1 and
    // clear its input root; both belong to the director and would outlast the watched scene.
    EXPECT_EQ(Director::getInstance()->getStepsPerFrame(), 1);
    EXPECT_EQ(Director::getInstance()->getInputRoot(), nullptr);
    EXPECT_NE(dynamic_cast<NewGameScene*>(Director::getInstance()->getRunningScene()), nullptr);
    HostCalls::install(nullptr);
}

// A host that cannot share shows no LINK button; LINK pressed twice leaves the buttons as they were.
TEST_F(ReplayShapes, link_is_offered_only_where_the_host_shares_and_cancels) {
    replay::keep(keptGame(1, 0, 0));
    for (bool shares : {false, true}) {
        RecordsHost plain;
        SharingHost sharing;
        HostCalls::install(shares ? static_cast<HostCalls*>(&sharing) : &plain);
        // A TEST_F has no parameter to read, so this test names one shape itself.
        launchAt(kShapes[0]);
        wait(2);
        auto* title = dynamic_cast<NewGameScene*>(Director::getInstance()->getRunningScene());
        ASSERT_NE(title, nullptr);
        tapNode(title->getLayer()->getChildByTag(NewGameLayer::kTagLeaderboard));
        wait(0.5f);
        RecordsLayer* records = RecordsLayer::getInstance();
        ASSERT_TRUE(records->isOpen());
        Node* board = records->getChildByTag(RecordsLayer::kTagBoard);
        Node* link = board->getChildByTag(RecordsLayer::kTagLink);
        // The button is there on both passes; only its visibility follows the host's answer.
        EXPECT_EQ(link->isVisible(), shares);
        if (shares) {
            tapNode(link);
            tapNode(link);
            EXPECT_FALSE(records->isLinking());
            EXPECT_FALSE(board->getChildByTag(RecordsLayer::kTagLinkWord)->isVisible());
            EXPECT_EQ(caption(board->getChildByTag(RecordsLayer::kTagWatchFirst)), "\u25B6");
            EXPECT_EQ(caption(board->getChildByTag(RecordsLayer::kTagLastGame)), "LAST GAME \u25B6");
            // Cancelling must hand nothing to the host, even though a kept game was ready to
            // share.
            EXPECT_TRUE(sharing.shared.empty());
        }
        // The popup is a shared instance, so it is closed before the next pass launches the app
        // again.
        records->exit();
        HostCalls::install(nullptr);
    }
}

// Repeats only the TEST_P above for each shape; the TEST_F runs once.
INSTANTIATE_TEST_SUITE_P(Shapes, ReplayShapes, ::testing::ValuesIn(kShapes), shapeName);

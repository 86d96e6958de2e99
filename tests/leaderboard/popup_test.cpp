// The leaderboard popup against a real server: opened by the title's LEADERBOARD when the
// server answers (the records otherwise), its boards, the player's place and games, watching an
// entry and coming back, the name typed in the game; and the whole popup at every screen shape.
#include <httplib.h>

#include "LeaderboardFixture.h"
#include "platform/TextInput.h"
#include "play/GamePlayLayer.h"
#include "replay/Player.h"
#include "replay/WatchLayer.h"
#include "screens/LeaderboardLayer.h"
#include "screens/NewGameLayer.h"
#include "screens/RecordsLayer.h"
#include "shapes/ShapesFixture.h"
#include "support/RecordingHostCalls.h"

using lbtest::finishedGame;
using lbtest::LocalServer;
using namespace stage;

namespace {

// The desktop's and the browser's answer to the leaderboard button. Installed again at every
// launch: the autoplayer's games end with the game's shutdown, which takes the host's away.
class LeaderboardHost : public RecordingHostCalls {
public:
    // The choice between the popup and the records is not made here: the same call leaves the
    // popup closed and the records open when no server answered.
    void openLeaderBoard() override { LeaderboardLayer::showOnTitle(); }
    void reinstall() { stage::HostCalls::install(this); }
};

// Read in step with kOtherSeeds: entry i is one player's name and the seed of that player's game.
// Ann's seed 1 gives 9845, Bob's seed 2 gives 10200 and Dmitri_7's seed 4 gives 9960, so the
// board's order differs from the order of sending.
const char* const kOthers[] = {"Ann", "Bob", "Dmitri_7"};
const long kOtherSeeds[] = {1, 2, 4};
// Seed 3 gives 9770, below the three others, so the player stands fourth, at row index 3. Another
// seed here would move the places and scores that the tests expect.
constexpr long kOwnSeed = 3;

// Three other players' games on the Classic board, sent straight to the server.
void fillBoard(const LocalServer& server) {
    // The port comes from the running server, so start() has to come before this.
    httplib::Client c("127.0.0.1", server.port());
    for (int i = 0; i < 3; ++i) {
        const auto bytes = replay::encode(finishedGame(kOtherSeeds[i]));
        // The keys end in 0, 1 and 2, so the three posts count as three players rather than one
        // player's three games.
        const std::string key = "player-key-of-another-one-0123456789-" + std::to_string(i);
        auto r = c.Post("/api/v1/submissions", {{"X-Player-Key", key}, {"X-Player-Name", kOthers[i]}},
                        std::string(bytes.begin(), bytes.end()), "application/octet-stream");
        // The result is empty when no response came, so it is tested before r-> reads it. ASSERT_
        // leaves by a plain return, which is why this helper returns void.
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 201) << r->body;
    }
}

// The condition is tested before the clock, so one already true costs no frame and one met by the
// last frame still counts. The limit is real time while each frame adds 1/60 s of game time: ten
// seconds with 2 ms sleeps are at most 5000 frames, about 83 s in the game. The sleep lets the
// server and the network get on between frames.
bool frameUntil(const std::function<bool()>& done, double seconds = 10) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        Director::getInstance()->mainLoop(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Free functions, so that the captureless lambdas given to frameUntil can look the singletons up
// afresh at each poll.
LeaderboardClient* client() { return LeaderboardClient::getInstance(); }
LeaderboardLayer* popup() { return LeaderboardLayer::getInstance(); }
// The popup's board node (the parent of its title).
Node* board() {
    // Only the popup's direct children are tried. A null result means that none of them holds a
    // title.
    for (Node* child : popup()->getChildren())
        if (child->getChildByTag(LeaderboardLayer::kTagTitle)) return child;
    return nullptr;
}

std::string textOf(Node* parent, int tag) {
    auto* label = dynamic_cast<Label*>(parent ? parent->getChildByTag(tag) : nullptr);
    return label ? label->getString() : "<none>";
}

// An empty board never counts as loaded, and the list of players around is not looked at: tests
// that need it wait for around() as well.
bool loaded() { return !popup()->top().empty(); }

// The boxes of the popup's buttons that can be pressed now (the name panel's alone while it is
// open), in design points.
void pressable(Node* node, bool panelOnly, bool inPanel, std::vector<std::pair<int, Rect>>& out) {
    // A hidden node takes its whole subtree out, so the buttons of a closed panel or an unused row
    // are not measured.
    if (!node->isVisible()) return;
    // Once set, the flag goes down with the recursion, so a menu at any depth below the panel
    // counts as the panel's.
    inPanel = inPanel || node->getTag() == LeaderboardLayer::kTagNamePanel;
    if (auto* menu = dynamic_cast<Menu*>(node)) {
        if (!panelOnly || inPanel)
            for (Node* item : menu->getChildren()) {
                const Size size = item->getContentSize();
                // The tag kept is the menu's, not the item's; it is what the failure message
                // prints. The box is the item's own size turned into design points.
                out.emplace_back(menu->getTag(), shapes::worldBox(item, Rect(0, 0, size.width, size.height)));
            }
        return;
    }
    for (Node* child : node->getChildren()) pressable(child, panelOnly, inPanel, out);
}

// On a phone 360 CSS pixels wide (two design points a pixel) a touch area of 44 CSS pixels is
// 88 points each way: grown to that about its centre, no button's area reaches another's.
void expectRoomyTargets() {
    std::vector<std::pair<int, Rect>> buttons;
    pressable(popup(), popup()->nameOpen(), false, buttons);
    // With too few boxes the pairs below would prove nothing, so a search that finds no buttons
    // fails here.
    ASSERT_GE(buttons.size(), 3u);
    const float need = 88;
    for (size_t i = 0; i < buttons.size(); ++i)
        for (size_t j = i + 1; j < buttons.size(); ++j) {
            const Rect& a = buttons[i].second;
            const Rect& b = buttons[j].second;
            const float dx = std::fabs(a.getMidX() - b.getMidX()), dy = std::fabs(a.getMidY() - b.getMidY());
            // Each button counts as at least 88 wide, so half of that, 44, is taken off for each.
            // Two 60-wide buttons with centres 90 apart leave 90 - 44 - 44 = 2 and pass; at 80
            // apart they leave -8 and must be clear vertically. A button 200 wide counts with its
            // own half, 100.
            const float apartX = dx - std::max(need, a.size.width) / 2 - std::max(need, b.size.width) / 2;
            const float apartY = dy - std::max(need, a.size.height) / 2 - std::max(need, b.size.height) / 2;
            // Being apart on one axis is enough, as rectangles meet only when they overlap on
            // both. Half a point is allowed for rounding.
            EXPECT_TRUE(apartX >= -0.5f || apartY >= -0.5f)
                << "buttons " << buttons[i].first << " and " << buttons[j].first << " are too close: their 88-point "
                << "touch areas meet (" << dx << ", " << dy << " apart)";
        }
}

}  // namespace

class LeaderboardPopupTest : public lbtest::LeaderboardTest {
protected:
    // Others on the board, the player's own game accepted, the title up with the server found.
    void openWithBoard(bool ownGame = true) {
        // The player's game and those of fillBoard are made before the launch, and the host goes
        // in after them, because making a game ends in a shutdown.
        const replay::Replay own = finishedGame(kOwnSeed);
        ASSERT_TRUE(m_server->start());
        fillBoard(*m_server);
        m_host.reinstall();
        launchWith(m_server->url());
        // The title's button opens the popup only once the server has answered, so the tap must
        // not come before this.
        ASSERT_TRUE(frameUntil([] { return client()->reachable(); }));
        if (ownGame) {
            // The name is set before the game is handed over; a game waiting without one makes the
            // popup open with its name panel.
            ASSERT_TRUE(client()->setName("Myself"));
            client()->gameFinished(own);
            // Any verdict ends the wait, a refusal too; that the game was accepted shows later in
            // the player's row and rank.
            ASSERT_TRUE(frameUntil(
                [] { return client()->submissions().back().state != LeaderboardClient::State::Pending; }));
        }
        wait(2);                                   // the title's buttons are in
        tapTitleButton();
        wait(0.5f);                                // grown in
    }
    void tapTitleButton() {
        auto* title = running<NewGameScene>();
        ASSERT_NE(title, nullptr);
        tapMenu(title->getLayer()->getChildByTag(NewGameLayer::kTagLeaderboard));
    }
    LeaderboardHost m_host;
};

TEST_F(LeaderboardPopupTest, it_shows_the_top_and_the_players_place_and_games) {
    openWithBoard();
    ASSERT_TRUE(LeaderboardLayer::isShown());
    EXPECT_FALSE(RecordsLayer::getInstance()->isOpen());
    // The top and the players around are waited for separately, since loaded() tells only of the
    // first.
    ASSERT_TRUE(frameUntil([] { return loaded() && !popup()->around().empty(); }));
    // Bob 10200, Dmitri_7 9960, Ann 9845, Myself 9770.
    ASSERT_EQ(popup()->top().size(), 4u);
    Node* b = board();
    // Rows have consecutive tags on the board, and the labels inside use the same tags in each
    // row, so a row and a tag together name one text.
    auto row = [b](int i) { return b->getChildByTag(LeaderboardLayer::kTagRowFirst + i); };
    EXPECT_EQ(textOf(row(0), LeaderboardLayer::kTagPlayer), "Bob");
    EXPECT_EQ(textOf(row(0), LeaderboardLayer::kTagScore), "10 200");
    EXPECT_EQ(textOf(row(3), LeaderboardLayer::kTagPlayer), "Myself");
    // A row without an entry stays in the tree and is hidden, so the test is for visibility and
    // not for null.
    EXPECT_FALSE(row(4)->isVisible());
    // The watch buttons hang on the board itself, not in the rows, and are numbered in step with
    // them.
    EXPECT_TRUE(b->getChildByTag(LeaderboardLayer::kTagWatchFirst + 3)->isVisible());
    EXPECT_FALSE(b->getChildByTag(LeaderboardLayer::kTagWatchFirst + 4)->isVisible());
    auto colourOf = [&](int i) {
        return static_cast<Label*>(row(i)->getChildByTag(LeaderboardLayer::kTagPlayer))->getColor();
    };
    EXPECT_FALSE(colourOf(3) == colourOf(2)) << "the player's own entry stands out in the top too";

    // The player's place: the player among the players around, marked.
    tapMenu(b->getChildByTag(LeaderboardLayer::kTagPlace));
    ASSERT_EQ(popup()->view(), LeaderboardLayer::View::Around);
    ASSERT_EQ(popup()->around().size(), 4u);
    // Index 3 is rank 4: the list around the player starts at the first place here, as the board
    // has only four players.
    EXPECT_TRUE(popup()->around()[3].you);
    EXPECT_EQ(textOf(row(3), LeaderboardLayer::kTagRank), "4");
    EXPECT_EQ(textOf(row(2), LeaderboardLayer::kTagPlayer), "Ann");
    EXPECT_FALSE(colourOf(3) == colourOf(2)) << "the player's own row stands out";

    // Another board: nobody there yet, and the player not on it.
    tapMenu(b->getChildByTag(LeaderboardLayer::kTagTabFirst + 1));
    EXPECT_EQ(popup()->tab(), 1);
    // An empty board never makes loaded() true, so the end of loading is read from the status
    // text.
    ASSERT_TRUE(frameUntil([] { return textOf(board(), LeaderboardLayer::kTagStatus) != "Loading..."; }));
    // Changing the tab keeps the Around view, hence the text about the player; pressing the place
    // button again goes back to the top and its own text.
    EXPECT_EQ(textOf(b, LeaderboardLayer::kTagStatus), "You are not on this board yet");
    tapMenu(b->getChildByTag(LeaderboardLayer::kTagPlace));
    EXPECT_EQ(textOf(b, LeaderboardLayer::kTagStatus), "No games on this board yet");
    EXPECT_FALSE(row(0)->isVisible());

    // The player's games: the one sent, with its rank.
    tapMenu(b->getChildByTag(LeaderboardLayer::kTagGames));
    ASSERT_EQ(popup()->view(), LeaderboardLayer::View::Games);
    Node* game = b->getChildByTag(LeaderboardLayer::kTagGameFirst);
    EXPECT_TRUE(game->isVisible());
    // The list of games is not tied to the chosen tab: the second board is still selected, yet the
    // Classic game is shown.
    EXPECT_EQ(textOf(game, LeaderboardLayer::kTagPlayer), "Classic");
    EXPECT_EQ(textOf(game, LeaderboardLayer::kTagScore), "9 770");
    EXPECT_EQ(textOf(game, LeaderboardLayer::kTagLine), "rank 4");
    EXPECT_FALSE(row(0)->isVisible());

    back();                                        // the title's back key closes it
    wait(0.5f);
    EXPECT_FALSE(LeaderboardLayer::isShown());
}

TEST_F(LeaderboardPopupTest, refused_and_waiting_games_show_why) {
    replay::Replay forged = finishedGame(kOwnSeed);
    // The recording still plays to 9770 while the claimed score becomes 10270, which would beat
    // Bob's 10200. The server refuses the mismatch.
    forged.score += 500;
    openWithBoard(false);
    ASSERT_TRUE(client()->setName("Myself"));
    client()->gameFinished(forged);
    ASSERT_TRUE(frameUntil([] { return client()->submissions().back().state == LeaderboardClient::State::Refused; }));
    m_server->stop();
    client()->gameFinished(finishedGame(kOwnSeed));
    // With the server stopped the game stays pending, so the wait is for the end of the attempt
    // and not for a change of state.
    ASSERT_TRUE(frameUntil([] { return !client()->sending(); }));
    tapMenu(board()->getChildByTag(LeaderboardLayer::kTagGames));
    // The newest game comes first, so the waiting one is above the refused one although it was
    // finished later.
    Node* newest = board()->getChildByTag(LeaderboardLayer::kTagGameFirst);
    Node* older = board()->getChildByTag(LeaderboardLayer::kTagGameFirst + 1);
    EXPECT_EQ(textOf(newest, LeaderboardLayer::kTagLine), "waiting to be sent");
    const std::string line = textOf(older, LeaderboardLayer::kTagLine);
    // rfind from position 0 can match only at the start, so this is a test for the prefix.
    EXPECT_EQ(line.rfind("refused: ", 0), 0u) << line;
    // The prefix has 9 characters, so more than 12 means a reason of at least 4.
    EXPECT_GT(line.size(), 12u) << line;
}

TEST_F(LeaderboardPopupTest, watching_an_entry_plays_it_and_back_returns_to_the_popup) {
    openWithBoard();
    ASSERT_TRUE(frameUntil(loaded));
    Node* watch = board()->getChildByTag(LeaderboardLayer::kTagWatchFirst);
    ASSERT_TRUE(watch->isVisible());
    tapMenu(watch);
    ASSERT_TRUE(frameUntil([] { return GamePlayLayer::gamePlayLayer != nullptr; }));
    frames(2);
    Scene* scene = Director::getInstance()->getRunningScene();
    replay::WatchLayer* watching = nullptr;
    for (Node* child : scene->getChildren())
        if (auto* w = dynamic_cast<replay::WatchLayer*>(child)) watching = w;
    ASSERT_NE(watching, nullptr);
    wait(10);
    // The entry's game, playing by itself.
    EXPECT_TRUE(replay::playbackActive());
    back();
    frames(3);
    ASSERT_NE(running<NewGameScene>(), nullptr);
    EXPECT_TRUE(LeaderboardLayer::isShown());
}

TEST_F(LeaderboardPopupTest, the_first_waiting_game_asks_for_a_name_typed_on_the_keyboard) {
    const replay::Replay own = finishedGame(kOwnSeed);
    ASSERT_TRUE(m_server->start());
    m_host.reinstall();
    launchWith(m_server->url());
    ASSERT_TRUE(frameUntil([] { return client()->reachable(); }));
    client()->gameFinished(own);
    wait(2);
    tapTitleButton();
    wait(0.5f);
    ASSERT_TRUE(popup()->nameOpen());
    ASSERT_TRUE(TextInput::active());
    Node* panel = board()->getChildByTag(LeaderboardLayer::kTagNamePanel);
    TextInput::typed("Z!");                         // the popup says what is wrong only at OK
    TextInput::typed("oe");
    // The trailing underscore is the cursor drawn after the typed text, not a part of the name.
    EXPECT_EQ(textOf(panel, LeaderboardLayer::kTagNameText), "Z!oe_");
    tapMenu(panel->getChildByTag(LeaderboardLayer::kTagNameOk));
    EXPECT_EQ(textOf(panel, LeaderboardLayer::kTagNameError), "a name has only letters, digits, spaces and . _ -");
    EXPECT_TRUE(popup()->nameOpen());
    // The three presses take away "e", "o" and "!", leaving "Z", and the next text makes it "Zoe
    // Q".
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(TextInput::keyPressed(Key::Backspace));
    TextInput::typed("oe Q");
    EXPECT_TRUE(TextInput::keyPressed(Key::Enter));  // Enter is OK
    EXPECT_FALSE(popup()->nameOpen());
    EXPECT_FALSE(TextInput::active());
    EXPECT_EQ(client()->name(), "Zoe Q");
    // Nothing hands the game over again: giving the name is what lets the waiting one go out.
    ASSERT_TRUE(frameUntil([] { return client()->submissions().back().state == LeaderboardClient::State::Accepted; }));
}

TEST_F(LeaderboardPopupTest, without_an_answer_from_the_server_the_records_open) {
    // Started and stopped at once, the server leaves a real address at which nobody answers.
    ASSERT_TRUE(m_server->start());
    m_server->stop();
    m_host.reinstall();
    launchWith(m_server->url());
    wait(2);
    tapTitleButton();
    EXPECT_FALSE(LeaderboardLayer::isShown());
    EXPECT_TRUE(RecordsLayer::getInstance()->isOpen());
}

// ---- every screen shape ---------------------------------------------------------------------------

class LeaderboardShapes : public shapes::ShapesTest {
protected:
    void TearDown() override {
        // The game goes down while its server is still there, and the server before the base
        // class, whose data folder it was opened on.
        appShutdown();
        m_server.reset();
        shapes::ShapesTest::TearDown();
    }
    std::unique_ptr<LocalServer> m_server;
    LeaderboardHost m_host;
};

TEST_P(LeaderboardShapes, the_popup_reads_whole_and_its_buttons_act_where_drawn) {
    const replay::Replay own = finishedGame(kOwnSeed);
    m_server = std::make_unique<LocalServer>(m_dataDir);
    ASSERT_TRUE(m_server->start());
    fillBoard(*m_server);
    // The address is set before the launch, since launchAt takes only the screen shape.
    ASSERT_TRUE(client()->setServer(m_server->url()));
    m_host.reinstall();
    launchAt(GetParam());
    ASSERT_TRUE(frameUntil([] { return client()->reachable(); }));
    // Sixteen characters, to try the layout with a long name.
    ASSERT_TRUE(client()->setName("Sixteen_letters_"));
    client()->gameFinished(own);
    ASSERT_TRUE(frameUntil([] { return client()->submissions().back().state != LeaderboardClient::State::Pending; }));
    wait(2);
    auto* title = dynamic_cast<NewGameScene*>(Director::getInstance()->getRunningScene());
    ASSERT_NE(title, nullptr);
    tapNode(title->getLayer()->getChildByTag(NewGameLayer::kTagLeaderboard));
    ASSERT_TRUE(LeaderboardLayer::isShown());
    ASSERT_TRUE(frameUntil([] { return loaded() && !popup()->around().empty(); }));
    wait(0.5f);
    const std::vector<std::string> backdrops = {"Background.jpg", "DotImageColor.png"};
    shapes::expectAllOnScreen(backdrops);
    expectRoomyTargets();
    Node* b = board();
    // A tab, the player's place and a watch button act where they are drawn.
    tapNode(b->getChildByTag(LeaderboardLayer::kTagTabFirst + 5));
    EXPECT_EQ(popup()->tab(), 5);
    tapNode(b->getChildByTag(LeaderboardLayer::kTagTabFirst));
    // The tab is checked together with the lists, so that what is waited for belongs to the first
    // board again.
    ASSERT_TRUE(frameUntil([] { return popup()->tab() == 0 && loaded() && !popup()->around().empty(); }));
    tapNode(b->getChildByTag(LeaderboardLayer::kTagPlace));
    EXPECT_EQ(popup()->view(), LeaderboardLayer::View::Around);
    shapes::expectAllOnScreen(backdrops);
    // The player's games, and the name panel over them.
    tapNode(b->getChildByTag(LeaderboardLayer::kTagGames));
    ASSERT_EQ(popup()->view(), LeaderboardLayer::View::Games);
    shapes::expectAllOnScreen(backdrops);
    expectRoomyTargets();
    tapNode(b->getChildByTag(LeaderboardLayer::kTagName));
    ASSERT_TRUE(popup()->nameOpen());
    shapes::expectAllOnScreen(backdrops);
    // With the panel open only its own buttons are measured; those of the popup beneath are left
    // out.
    expectRoomyTargets();
    Node* panel = b->getChildByTag(LeaderboardLayer::kTagNamePanel);
    tapNode(panel->getChildByTag(LeaderboardLayer::kTagNameCancel));
    EXPECT_FALSE(popup()->nameOpen());
    tapNode(b->getChildByTag(LeaderboardLayer::kTagGames));  // back to the board's top
    // A second press of the games button leads to the top, although the view before the games was
    // Around.
    ASSERT_EQ(popup()->view(), LeaderboardLayer::View::Top);
    ASSERT_TRUE(frameUntil(loaded));
    tapNode(b->getChildByTag(LeaderboardLayer::kTagWatchFirst));
    ASSERT_TRUE(frameUntil([] { return GamePlayLayer::gamePlayLayer != nullptr; }));
}

INSTANTIATE_TEST_SUITE_P(Shapes, LeaderboardShapes, ::testing::ValuesIn(shapes::kShapes), shapes::shapeName);

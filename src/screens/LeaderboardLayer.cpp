// The leaderboard popup: a dim, the board (tabs, the top, the player's place, the buttons
// under it), the list of the player's games in the board's place, and the name panel over it.
#include "screens/LeaderboardLayer.h"

#include <algorithm>
#include <cstdio>

#include "platform/TextButton.h"
#include "platform/TextInput.h"
#include "replay/WatchLayer.h"
#include "screens/NewGameLayer.h"
#include "screens/RecordsLayer.h"
#include "services/SoundManager.h"
#include "services/Utils.h"

using namespace stage;

namespace {

const char* const kFont = "fonts/Myriad Apple.ttf";
const Size kBoardSize(660, 940);                   // about the board's centre, (360, 640)
const Color3B kBoardColour(28, 36, 92);
const Color3B kRimColour(90, 140, 230);
const Color3B kTitleColour(255, 214, 90);
const Color3B kCaptionColour(170, 210, 255);
const Color3B kYouColour(255, 214, 90);
const Color3B kButtonColour(40, 60, 120);
const Color3B kRefusedColour(255, 140, 120);
const float kTitleY = 430;
const float kTabY[2] = {336, 248};                 // a row pitch apart, as everything that is touched
const float kTabX[3] = {-215, 0, 215};
const Size kTabSize(200, 72);
const float kFirstRowY = 150;                      // the list's first row; each next one a pitch lower
const float kButtonsY = -392;
const float kButtonX[3] = {-215, 0, 215};
const Size kButtonSize(200, 72);
const Size kWatchSize(72, 72);
// Used for both halves in wrapped(): a first line of at most 46 characters, and a second one cut
// to 43 plus three dots when it would be longer.
const size_t kLineLength = 46;                     // characters of a state line before it wraps

// Indexed by tab number in the same order as kCaptions; these are the names given to loadTop and
// loadAround. The adventure entries cover a whole world and are spelled "adventure-1", while a
// submission's own board reads "adventure:W:L" and goes through boardCaption.
const char* const kBoards[LeaderboardLayer::kTabs] = {"classic", "challenge", "today",
                                                      "adventure-1", "adventure-2", "adventure-3"};
const char* const kCaptions[LeaderboardLayer::kTabs] = {"CLASSIC", "CHALLENGE", "TODAY", "AMATEUR", "PRO", "MASTER"};
const char* const kWorlds[3] = {"Amateur", "Pro", "Master"};

// 12345 as "12 345", as the records popup writes scores.
std::string grouped(int64_t value) {
    // A negative score is written as 0, so no minus sign enters the grouping. A space goes in
    // wherever the digits left are a multiple of three: 1234567 has 7 digits, so the spaces fall
    // before index 1 (6 left) and index 4 (3 left), giving "1 234 567".
    const std::string digits = std::to_string(value < 0 ? 0 : value);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
        out += digits[i];
    }
    return out;
}

// The size is passed as the scale, so it comes out in pixels only because the picture is a single
// dot. Replacing the picture with a larger one would multiply every rectangle, the dim in
// animationIn included.
Sprite* rectangle(Node* parent, const Vec2& at, const Size& size, const Color3B& colour, int z, int tag = -1) {
    Sprite* s = Sprite::create("gfx/DotImageColor.png");
    s->setPosition(at);
    s->setScale(size.width, size.height);
    s->setColor(colour);
    parent->addChild(s, z, tag);
    return s;
}

// The anchor decides which way a text grows: x 0 keeps the left edge at the point, 1 the right
// edge, 0.5 the middle. Scores and ranks use 1 so that their last digits line up.
Label* label(Node* parent, const std::string& text, float size, const Vec2& at, const Vec2& anchor,
             const Color3B& colour, int tag = -1, int z = 2) {
    Label* l = Label::create(text, kFont, size);
    l->setAnchorPoint(anchor);
    l->setPosition(at);
    l->setColor(colour);
    parent->addChild(l, z, tag);
    return l;
}

// The tag is set twice. The menu carries it so that getChildByTag on the parent finds the button,
// and its first child carries it because the callbacks work out the tab or row from their sender's
// tag.
Menu* button(Node* parent, const std::string& caption, float fontSize, const Size& size, const Vec2& at, int tag,
             std::function<void(Ref*)> handler) {
    Menu* b = createTextButton(caption, kFont, fontSize, size, kButtonColour, std::move(handler));
    b->setPosition(at);
    b->getChildren().front()->setTag(tag);
    parent->addChild(b, 3, tag);
    return b;
}

// Long lines break at the last space before the limit, once.
std::string wrapped(const std::string& text) {
    if (text.size() <= kLineLength) return text;
    // The search starts at index 46, so the first line has 46 characters at most. A 60-character
    // text whose last space in reach is at 40 becomes a line of 40 and one of 19; the space itself
    // is dropped. Without a usable space the text stays on one line.
    const size_t space = text.rfind(' ', kLineLength);
    if (space == std::string::npos || space == 0) return text;
    std::string rest = text.substr(space + 1);
    if (rest.size() > kLineLength) rest = rest.substr(0, kLineLength - 3) + "...";
    return text.substr(0, space) + "\n" + rest;
}

void click() { SoundManager::getInstance()->SMPlaySoundE("sfx/SelectSound.ogg"); }

}  // namespace

LeaderboardLayer* LeaderboardLayer::m_sInstance = nullptr;

// create() hands back an autoreleased object, so the retain is what keeps it between openings. The
// children are built once, here, and later openings reuse them with the last tab and view.
LeaderboardLayer* LeaderboardLayer::getInstance() {
    if (!m_sInstance) {
        m_sInstance = create();
        m_sInstance->retain();
        m_sInstance->initLeaderboard();
    }
    return m_sInstance;
}

// The text input and the client both hold callbacks that capture the instance, so they are
// detached before it is released.
void LeaderboardLayer::destroyInstance() {
    TextInput::end();
    LeaderboardClient::getInstance()->setListener(nullptr);
    stage::releaseSingleInstance(m_sInstance);
}

LeaderboardLayer* LeaderboardLayer::create() { return stage::autoreleaseIfInit(new LeaderboardLayer()); }

bool LeaderboardLayer::init() { return LayerColor::init(); }

bool LeaderboardLayer::isShown() { return m_sInstance && m_sInstance->isOpen(); }

// An index outside the tabs gives an empty string instead of reading past the table; captionOfTab
// does the same.
const char* LeaderboardLayer::boardOfTab(int tab) { return tab >= 0 && tab < kTabs ? kBoards[tab] : ""; }

const char* LeaderboardLayer::captionOfTab(int tab) { return tab >= 0 && tab < kTabs ? kCaptions[tab] : ""; }

// The prefix takes indices 0 to 9, the world digit is at 10, the second colon at 11 and the level
// starts at 12, hence the minimum of 13 characters. "adventure:2:7" becomes "Pro 7". A board that
// fits no pattern is shown under its raw name.
std::string LeaderboardLayer::boardCaption(const std::string& board) {
    if (board == "classic") return "Classic";
    if (board == "challenge") return "Challenge";
    if (board == "today") return "Today";
    // "adventure:W:L"
    if (board.size() >= 13 && board.rfind("adventure:", 0) == 0 && board[10] >= '1' && board[10] <= '3' &&
        board[11] == ':')
        return std::string(kWorlds[board[10] - '1']) + " " + board.substr(12);
    return board;
}

// A pending game reads differently while the player has no name, since then it is the player who
// has to act. The empty result after the switch only serves a state value outside the three cases.
std::string LeaderboardLayer::stateLine(const LeaderboardClient::Submission& s, bool needsName) {
    switch (s.state) {
        case LeaderboardClient::State::Pending: return needsName ? "waiting for your name" : "waiting to be sent";
        case LeaderboardClient::State::Accepted: return "rank " + std::to_string(s.rank);
        case LeaderboardClient::State::Refused: return "refused: " + s.reason;
    }
    return {};
}

// ---- opening and closing -------------------------------------------------------------------------

void LeaderboardLayer::showOnTitle() {
    // The popup opens only over the title scene; on another running scene the cast gives null and
    // the call does nothing.
    auto* title = dynamic_cast<NewGameScene*>(Director::getInstance()->getRunningScene());
    if (!title || !title->getLayer()) return;
    LeaderboardClient* client = LeaderboardClient::getInstance();
    if (!client->configured() || !client->reachable()) {
        // Asked again now, so that the next press finds it if it has come back.
        client->probe();
        RecordsLayer::showOnTitle();
        return;
    }
    showOn(title);
}

void LeaderboardLayer::showOn(NewGameScene* title) {
    // The two popups are kept apart: nothing opens while the records popup is up, and a second
    // call while the board is open returns below without adding the node to a parent twice.
    if (!title || !title->getLayer() || RecordsLayer::isShown()) return;
    LeaderboardLayer* board = getInstance();
    if (board->isOpen()) return;
    title->getLayer()->addChild(board, 10);
    // Listening starts before sendPending at the end, so the accepted count is taken first and a
    // game accepted by that sending counts as new.
    board->listen();
    // The instance remembers its view from the last time. Top and Around are kept, but the list of
    // own games is left so that an opening starts on a board.
    if (board->m_view == View::Games) board->m_view = View::Top;
    board->redraw();
    board->refresh();
    board->animationIn();
    LeaderboardClient* client = LeaderboardClient::getInstance();
    // The first time a game waits for a name, the player is asked for one.
    if (client->needsName() && client->pendingCount() > 0) board->openName();
    client->sendPending();
}

namespace {

// The listener is called without saying what changed, so listen() compares this count with the
// previous one to tell a newly accepted game from other changes.
size_t acceptedCount() {
    const auto& all = LeaderboardClient::getInstance()->submissions();
    return size_t(std::count_if(all.begin(), all.end(), [](const LeaderboardClient::Submission& s) {
        return s.state == LeaderboardClient::State::Accepted;
    }));
}

}  // namespace

// A game the server takes while the popup is open is on the board at once.
void LeaderboardLayer::listen() {
    m_accepted = acceptedCount();
    LeaderboardClient::getInstance()->setListener([this] {
        if (!isOpen()) return;
        const size_t accepted = acceptedCount();
        // Only a rise in the count reloads the board; other changes just redraw from what is held.
        // In the games view the new count is stored without a reload, because both ways back to a
        // board call refresh() themselves.
        if (accepted > m_accepted && m_view != View::Games) {
            m_accepted = accepted;
            refresh();
            return;
        }
        m_accepted = accepted;
        redraw();
    });
}

void LeaderboardLayer::animationIn() {
    // Everything is set back to its starting value because the node is reused: a close by
    // animationOut left the board at scale 0 and the dim transparent, while a close by exit()
    // alone left both fully shown.
    m_board->stopAllActions();
    m_dim->stopAllActions();
    m_dim->setPosition(360, 640);
    m_dim->setScale(920, 1480);
    extendToScreen(m_dim, Cover::Stretch);
    m_board->setScale(0);
    m_dim->setOpacity(0);
    m_dim->runAction(FadeTo::create(0.2f, 150));
    m_board->runAction(ScaleTo::create(0.2f, 1));
}

// The popup stays attached for the 0.2 seconds of the animation; exit() takes it out only when the
// board has shrunk, so isOpen() should not be expected to turn false at once.
void LeaderboardLayer::animationOut() {
    TextInput::end();
    m_dim->runAction(FadeTo::create(0.2f, 0));
    m_board->runAction(
        Sequence::create(ScaleTo::create(0.2f, 0), CallFunc::create(this, &LeaderboardLayer::exit)));
}

// Reached at the end of animationOut and directly from watchButtonCallBack, which closes without
// an animation. It detaches the node only; the instance keeps its tab, view and rows, and showOn
// installs the listener again.
void LeaderboardLayer::exit() {
    TextInput::end();
    LeaderboardClient::getInstance()->setListener(nullptr);
    if (getParent()) removeFromParentAndCleanup(true);
}

void LeaderboardLayer::closeButtonCallBack(Ref*) {
    click();
    // With the name panel open the cross closes just the panel; a second press closes the popup.
    if (nameOpen()) {
        closeName();
        return;
    }
    animationOut();
}

// ---- building -----------------------------------------------------------------------------------

void LeaderboardLayer::initLeaderboard() {
    m_dim = rectangle(this, Vec2(360, 640), Size(920, 1480), Color3B::BLACK, 0);
    m_dim->setOpacity(150);
    m_board = Node::create();
    m_board->setPosition(360, 640);
    addChild(m_board, 1);
    // The rim is a rectangle 8 larger each way, drawn first at the same z, so 4 pixels of it show
    // on each side of the board.
    rectangle(m_board, Vec2(0, 0), Size(kBoardSize.width + 8, kBoardSize.height + 8), kRimColour, 0);
    rectangle(m_board, Vec2(0, 0), kBoardSize, kBoardColour, 0);
    label(m_board, "LEADERBOARD", 46, Vec2(-20, kTitleY), Vec2(0.5f, 0.5f), kTitleColour, kTagTitle);

    Menu* close = Utils::getInstace()->creataNormalButton(
        "gfx/OptionCloseButton.png", "gfx/OptionCloseButton.png", this,
        menuHandler(&LeaderboardLayer::closeButtonCallBack), Rect(0, 0, 66, 64), Rect(0, 0, 66, 64), false,
        Vec2(0, 0));
    close->setPosition(280, kTitleY);
    m_board->addChild(close, 3, kTagClose);

    // Lies at z 2, under the tab buttons at z 3, and is 8 larger than a tab, so it shows as a
    // frame around the chosen one. redraw() moves it there.
    m_tabMark = rectangle(m_board, Vec2(0, 0), Size(kTabSize.width + 8, kTabSize.height + 8), kTitleColour, 2);
    // Two rows of three: tab 4 gets column 4 % 3 = 1 and row 4 / 3 = 1, so "PRO" stands at (0,
    // 248).
    for (int t = 0; t < kTabs; ++t)
        button(m_board, kCaptions[t], 24, kTabSize, Vec2(kTabX[t % 3], kTabY[t / 3]), kTagTabFirst + t,
               [this](Ref* sender) { tabButtonCallBack(sender); });

    // Each line of the list has two nodes at the same height, one for a board entry and one for an
    // own game; showRows and showGames make sure that at most one is visible. Both reuse
    // kTagPlayer and kTagScore, which works because tags are looked up within the row.
    for (int i = 0; i < kRows; ++i) {
        const float y = kFirstRowY - kRowPitch * float(i);
        Node* row = Node::create();
        row->setPosition(0, y);
        m_board->addChild(row, 2, kTagRowFirst + i);
        label(row, "", 30, Vec2(-230, 0), Vec2(1, 0.5f), Color3B::WHITE, kTagRank);
        label(row, "", 30, Vec2(-210, 0), Vec2(0, 0.5f), Color3B::WHITE, kTagPlayer);
        label(row, "", 30, Vec2(196, 0), Vec2(1, 0.5f), kTitleColour, kTagScore);
        // Written as the character itself: the page's font keeps the characters the code writes.
        Menu* watch = button(m_board, "▶", 26, kWatchSize, Vec2(262, y), kTagWatchFirst + i,
                             [this](Ref* sender) { watchButtonCallBack(sender); });
        // The watch button is a child of the board and not of the row, so hiding the row does not
        // hide it; showRows sets its visibility separately.
        watch->setVisible(false);

        Node* game = Node::create();
        game->setPosition(0, y);
        m_board->addChild(game, 2, kTagGameFirst + i);
        label(game, "", 28, Vec2(-300, 16), Vec2(0, 0.5f), Color3B::WHITE, kTagPlayer);
        label(game, "", 28, Vec2(300, 16), Vec2(1, 0.5f), kTitleColour, kTagScore);
        label(game, "", 20, Vec2(-300, -14), Vec2(0, 0.5f), kCaptionColour, kTagLine);
        game->setVisible(false);
    }
    // Two and a half pitches below the first row is midway between the third and the fourth, where
    // the text stands when the list is empty.
    label(m_board, "", 28, Vec2(0, kFirstRowY - kRowPitch * 2.5f), Vec2(0.5f, 0.5f), kCaptionColour, kTagStatus, 4);
    // Stands at y 292, halfway between the two rows of tabs, and takes their place in the games
    // view.
    label(m_board, "YOUR GAMES, NEWEST FIRST", 28, Vec2(0, (kTabY[0] + kTabY[1]) / 2), Vec2(0.5f, 0.5f),
          kCaptionColour, kTagGamesCaption);

    button(m_board, "MY PLACE", 24, kButtonSize, Vec2(kButtonX[0], kButtonsY), kTagPlace,
           [this](Ref* sender) { placeButtonCallBack(sender); });
    button(m_board, "MY GAMES", 24, kButtonSize, Vec2(kButtonX[1], kButtonsY), kTagGames,
           [this](Ref* sender) { gamesButtonCallBack(sender); });
    button(m_board, "NAME", 24, kButtonSize, Vec2(kButtonX[2], kButtonsY), kTagName,
           [this](Ref* sender) { nameButtonCallBack(sender); });

    // The name panel, over everything else on the board.
    m_namePanel = Node::create();
    // The panel covers the board only in drawing. The buttons beneath stay in place, which is why
    // their callbacks return early while nameOpen() is true; a new button on the board needs the
    // same check.
    m_board->addChild(m_namePanel, 20, kTagNamePanel);
    rectangle(m_namePanel, Vec2(0, 20), Size(612, 436), kRimColour, 0);
    rectangle(m_namePanel, Vec2(0, 20), Size(604, 428), kBoardColour, 0);
    label(m_namePanel, "YOUR NAME ON THE BOARDS", 30, Vec2(0, 194), Vec2(0.5f, 0.5f), kTitleColour);
    Menu* box = createTextButton("", kFont, 30, Size(480, 72), Color3B(14, 18, 50),
                                 [this](Ref* sender) { nameBoxButtonCallBack(sender); });
    box->setPosition(0, 110);
    box->getChildren().front()->setTag(kTagNameBox);
    m_namePanel->addChild(box, 1, kTagNameBox);
    // The typed text is a label of its own above the box, rewritten by nameChanged(); the box
    // button keeps an empty caption and only takes the touch.
    label(m_namePanel, "_", 32, Vec2(0, 110), Vec2(0.5f, 0.5f), Color3B::WHITE, kTagNameText, 3);
    label(m_namePanel, "3 to 16 letters, digits, spaces and . _ -", 21, Vec2(0, 44), Vec2(0.5f, 0.5f), kCaptionColour);
    label(m_namePanel, "", 21, Vec2(0, 4), Vec2(0.5f, 0.5f), kRefusedColour, kTagNameError);
    button(m_namePanel, "CANCEL", 28, Size(220, 68), Vec2(-130, -112), kTagNameCancel,
           [this](Ref* sender) { nameCancelButtonCallBack(sender); });
    button(m_namePanel, "OK", 28, Size(220, 68), Vec2(130, -112), kTagNameOk,
           [this](Ref* sender) { nameOkButtonCallBack(sender); });
    m_namePanel->setVisible(false);
}

// ---- what is shown -------------------------------------------------------------------------------

void LeaderboardLayer::setStatus(const std::string& text) {
    m_status = text;
    redraw();
}

void LeaderboardLayer::refresh() {
    // Each load gets a number, and an answer whose number is no longer current is dropped. If tab
    // 1 is pressed at generation 5 and tab 2 at 6, a late answer for tab 1 still carries 5 and
    // cannot fill the board of tab 2.
    const unsigned generation = ++m_generation;
    m_top.clear();
    m_around.clear();
    m_topLoaded = m_aroundLoaded = false;
    m_status = "Loading...";
    redraw();
    LeaderboardClient* client = LeaderboardClient::getInstance();
    // Both lists are requested at once, whatever the view, so that switching between the top and
    // the player's place needs no new load and showRows can learn the player's name.
    client->loadTop(kBoards[m_tab], kRows, [this, generation](const LeaderboardClient::Page& page) {
        if (generation != m_generation) return;
        m_top = page.entries;
        m_topLoaded = true;
        m_status = page.failed ? page.why : "";
        redraw();
    });
    client->loadAround(kBoards[m_tab], [this, generation](const LeaderboardClient::Page& page) {
        if (generation != m_generation) return;
        m_around.clear();
        m_aroundLoaded = true;
        // The player in the middle of a page of rows, as far as there are players around.
        auto you = std::find_if(page.entries.begin(), page.entries.end(), [](const auto& e) { return e.you; });
        if (you != page.entries.end()) {
            const long at = long(you - page.entries.begin()), size = long(page.entries.size());
            // Centres the player, then shifts the window so it stays inside the page. With a kRows
            // of 6 and 20 entries, a player at index 10 gives first = min(7, 14) = 7, and one at
            // 18 gives min(15, 14) = 14, the last six. A page shorter than kRows makes the second
            // term negative, and the outer max turns it into 0.
            const long first = std::max(0L, std::min(at - kRows / 2, size - kRows));
            for (long i = first; i < size && m_around.size() < size_t(kRows); ++i)
                m_around.push_back(page.entries[size_t(i)]);
        }
        redraw();
    });
}

void LeaderboardLayer::showRows() {
    const auto& rows = listed();
    // The top does not say which entry is the player's; the player's place does.
    std::string yours;
    // The name is known only once the second answer of refresh() has arrived; its redraw then
    // colours the player's entry in the top as well. Until then it is empty and the test below
    // skips the comparison.
    for (const auto& e : m_around)
        if (e.you) yours = e.name;
    for (int i = 0; i < kRows; ++i) {
        Node* row = m_board->getChildByTag(kTagRowFirst + i);
        Node* watch = m_board->getChildByTag(kTagWatchFirst + i);
        // This comes before any access to rows[i], which may hold fewer entries than there are row
        // nodes.
        const bool shown = m_view != View::Games && i < int(rows.size());
        row->setVisible(shown);
        watch->setVisible(shown && rows[size_t(i)].replay > 0);
        if (!shown) continue;
        const LeaderboardClient::Entry& e = rows[size_t(i)];
        // The colour is computed for each entry on each call, so a row that showed the player
        // before goes back to white when another entry lands in it.
        const Color3B colour = e.you || (!yours.empty() && e.name == yours) ? kYouColour : Color3B::WHITE;
        auto set = [&](int tag, const std::string& text, bool tint) {
            auto* l = static_cast<Label*>(row->getChildByTag(tag));
            l->setString(text);
            if (tint) l->setColor(colour);
        };
        set(kTagRank, std::to_string(e.rank), true);
        set(kTagPlayer, e.name, true);
        set(kTagScore, grouped(e.score), false);
    }
}

void LeaderboardLayer::showGames() {
    const LeaderboardClient* client = LeaderboardClient::getInstance();
    const auto& all = client->submissions();
    for (int i = 0; i < kRows; ++i) {
        Node* row = m_board->getChildByTag(kTagGameFirst + i);
        // Newest first.
        const bool shown = m_view == View::Games && i < int(all.size());
        row->setVisible(shown);
        if (!shown) continue;
        // Submissions are stored oldest first, so row 0 takes the last one: with 9 games, row 0
        // shows index 8 and row 1 index 7. Games older than the visible rows are not listed.
        const LeaderboardClient::Submission& s = all[all.size() - 1 - size_t(i)];
        static_cast<Label*>(row->getChildByTag(kTagPlayer))->setString(boardCaption(s.board));
        static_cast<Label*>(row->getChildByTag(kTagScore))->setString(grouped(s.score));
        auto* line = static_cast<Label*>(row->getChildByTag(kTagLine));
        line->setString(wrapped(stateLine(s, client->needsName())));
        line->setColor(s.state == LeaderboardClient::State::Refused ? kRefusedColour : kCaptionColour);
        // A refusal may wrap onto two lines; the higher anchor moves the text down so that the
        // second line does not push the first into the caption above it.
        line->setAnchorPoint(Vec2(0, s.state == LeaderboardClient::State::Refused ? 0.7f : 0.5f));
    }
}

// Draws from the members and the client's present state and loads nothing, so it can be called
// after any change, in any order with the answers.
void LeaderboardLayer::redraw() {
    const LeaderboardClient* client = LeaderboardClient::getInstance();
    const bool games = m_view == View::Games;
    m_tabMark->setPosition(kTabX[m_tab % 3], kTabY[m_tab / 3]);
    for (int t = 0; t < kTabs; ++t) m_board->getChildByTag(kTagTabFirst + t)->setVisible(!games);
    m_tabMark->setVisible(!games);
    m_board->getChildByTag(kTagGamesCaption)->setVisible(games);
    showRows();
    showGames();
    // A status set by a load wins on the boards; the empty-board messages appear only when it is
    // blank and the answer is in, so an unanswered request is not taken for an empty board. The
    // games view ignores m_status altogether.
    std::string shown = m_status;
    if (games) shown = client->submissions().empty() ? "No games sent yet" : "";
    else if (shown.empty() && m_view == View::Top && m_topLoaded && m_top.empty()) shown = "No games on this board yet";
    else if (shown.empty() && m_view == View::Around && m_aroundLoaded && m_around.empty())
        shown = "You are not on this board yet";
    else if (shown.empty() && m_view == View::Around && !m_aroundLoaded) shown = "Loading...";
    static_cast<Label*>(m_board->getChildByTag(kTagStatus))->setString(shown);
    setTextButtonCaption(static_cast<Menu*>(m_board->getChildByTag(kTagPlace)),
                         m_view == View::Around ? "TOP" : "MY PLACE");
    setTextButtonCaption(static_cast<Menu*>(m_board->getChildByTag(kTagGames)), games ? "BOARD" : "MY GAMES");
    if (nameOpen()) {
        auto* error = static_cast<Label*>(m_namePanel->getChildByTag(kTagNameError));
        // The client's complaint fills the line only when it is empty, so a message from the check
        // in nameOkButtonCallBack is not overwritten by a redraw.
        if (error->getString().empty() && !client->nameProblem().empty()) error->setString(client->nameProblem());
    }
}

// ---- buttons ----------------------------------------------------------------------------------------

void LeaderboardLayer::tabButtonCallBack(Ref* sender) {
    if (nameOpen() || !sender) return;
    const int tab = static_cast<Node*>(sender)->getTag() - kTagTabFirst;
    if (tab < 0 || tab >= kTabs) return;
    click();
    // The view is kept, so a player looking at their own place sees their place on the new board
    // too.
    m_tab = tab;
    refresh();
}

// From the player's games, back to the board as it was shown.
void LeaderboardLayer::placeButtonCallBack(Ref*) {
    if (nameOpen()) return;
    click();
    const bool fromGames = m_view == View::Games;
    // Top and Around only swap between lists already held. Coming from the games view always leads
    // to Top, with a reload that picks up games accepted meanwhile.
    m_view = m_view == View::Top ? View::Around : View::Top;
    if (fromGames) {
        m_view = View::Top;
        refresh();
    }
    redraw();
}

void LeaderboardLayer::gamesButtonCallBack(Ref*) {
    if (nameOpen()) return;
    click();
    if (m_view == View::Games) {
        m_view = View::Top;
        refresh();
    } else {
        m_view = View::Games;
    }
    redraw();
    // Sent after the view has changed, so answers reach the listener with the list already on
    // screen.
    LeaderboardClient::getInstance()->sendPending();
}

void LeaderboardLayer::watchButtonCallBack(Ref* sender) {
    if (nameOpen() || !sender || m_view == View::Games) return;
    const int row = static_cast<Node*>(sender)->getTag() - kTagWatchFirst;
    const auto& rows = listed();
    // The row is checked again against the present list, since the tag gives only a position, and
    // an entry without a replay has nothing to load.
    if (row < 0 || row >= int(rows.size()) || rows[size_t(row)].replay <= 0) return;
    click();
    setStatus("Loading the game...");
    // Taking a new number ties the replay to this press: choosing a tab or pressing another watch
    // button while it loads raises the counter again, and the game is then not started.
    const unsigned generation = ++m_generation;
    LeaderboardClient::getInstance()->loadReplay(
        rows[size_t(row)].replay, [this, generation](bool ok, const replay::Replay& game, const std::string& why) {
            if (generation != m_generation || !isOpen()) return;
            if (!ok) {
                setStatus(why);
                return;
            }
            std::string refused;
            exit();
            // The instance is still retained after exit(), so its members can be read. Tab and
            // view are copied because the function given to replay::watch runs later and must not
            // rely on what the popup holds by then.
            const int tab = m_tab;
            const View view = m_view;
            if (!replay::watch(game, refused, [tab, view] {
                    NewGameScene* title = NewGameScene::create();
                    if (!title) return;
                    Director::getInstance()->replaceScene(title);
                    // Set before showOn, whose refresh() loads the board of m_tab. getInstance()
                    // is asked again instead of using the old pointer, as the instance may have
                    // been released in the meantime.
                    getInstance()->m_tab = tab;
                    getInstance()->m_view = view;
                    showOn(title);
                }))
                printf("Leaderboard: the game cannot be watched: %s\n", refused.c_str());
        });
}

void LeaderboardLayer::nameButtonCallBack(Ref*) {
    if (nameOpen()) return;
    click();
    openName();
}

void LeaderboardLayer::openName() {
    LeaderboardClient* client = LeaderboardClient::getInstance();
    m_namePanel->setVisible(true);
    // Also clears an old message when the client has no complaint about the name.
    static_cast<Label*>(m_namePanel->getChildByTag(kTagNameError))->setString(client->nameProblem());
    TextInput::begin(client->name(), 16, [this] { nameChanged(); }, [this] { nameOkButtonCallBack(nullptr); });
    // Called by hand so the starting name is on the label at once, without waiting for the first
    // edit.
    nameChanged();
}

void LeaderboardLayer::closeName() {
    TextInput::end();
    m_namePanel->setVisible(false);
    redraw();
}

void LeaderboardLayer::nameChanged() {
    // The underscore stands for the cursor and is only on the label; the name is read from
    // TextInput::text().
    static_cast<Label*>(m_namePanel->getChildByTag(kTagNameText))->setString(TextInput::text() + "_");
}

void LeaderboardLayer::nameBoxButtonCallBack(Ref*) {
    if (!nameOpen()) return;
    // The text is copied before the input starts again, so touching the box goes on from what was
    // typed and not from the stored name.
    const std::string text = TextInput::text();
    TextInput::begin(text, 16, [this] { nameChanged(); }, [this] { nameOkButtonCallBack(nullptr); });
}

// Also called with a null sender when the input itself is confirmed, so the sender must stay
// unused.
void LeaderboardLayer::nameOkButtonCallBack(Ref*) {
    if (!nameOpen()) return;
    click();
    // Read before closeName(), which ends the input. A name that fails the check leaves the panel
    // and the input open for correction.
    const std::string name = TextInput::text();
    const std::string problem = LeaderboardClient::checkName(name);
    auto* error = static_cast<Label*>(m_namePanel->getChildByTag(kTagNameError));
    if (!problem.empty()) {
        error->setString(problem);
        return;
    }
    error->setString("");
    closeName();
    // Given to the client last, so if this calls the listener, the redraw finds the panel already
    // closed.
    LeaderboardClient::getInstance()->setName(name);
}

void LeaderboardLayer::nameCancelButtonCallBack(Ref*) {
    if (!nameOpen()) return;
    click();
    closeName();
}

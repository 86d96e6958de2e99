// The records popup: a dim, the board with its captions, and the figures the store holds.
#include "screens/RecordsLayer.h"

#include <string>

#include "platform/HostCalls.h"
#include "platform/TextButton.h"
#include "play/GamePlayLayer.h"
#include "progress/FileOperation.h"
#include "progress/LevelSelect.h"
#include "replay/Recorder.h"
#include "replay/ReplayKeeper.h"
#include "replay/WatchLayer.h"
#include "screens/AppEntry.h"
#include "screens/NewGameLayer.h"
#include "services/SoundManager.h"
#include "services/Utils.h"

using namespace stage;

namespace {

// Builds the records popup once and refreshes it from storage at each opening through showOnTitle.
// The children on the board are found again by tag, and keptGameOf turns a button's tag into the
// name of a stored replay, which decides both whether the button shows and what it plays.
// m_linking switches those same buttons between watching and sharing. initRecords has to run
// before showRecords, setLinking or say, since these look up the children it adds; getInstance
// sees to that.
const char* const kFont = "fonts/Myriad Apple.ttf";
const float kScoreX = 550;                         // scores end here, on the board
const float kRowY[5] = {590, 500, 380, 285, 190};  // Classic, Challenge, then the three worlds
const Color3B kScoreColour(255, 214, 90);
const Color3B kWatchColour(40, 60, 120);
const Size kWatchSize(44, 52);
const float kWatchX = 576;                         // on the board, right of the scores
const float kLowRowY = 92;                         // the row of buttons at the foot of the board
const float kWordY = 30;                           // the link's hint and word, under that row
// The arrows are written out, not escaped: the page's font is cut to the characters written in the
// game's strings (tools/web/font-chars.sh).
const char* const kWatchCaption = "▶";
const char* const kShareCaption = "↗";
const char* const kLastGameCaption = "LAST GAME ▶";
const char* const kLastGameShareCaption = "LAST GAME ↗";
// The buttons that play a kept game, and so share one in link mode.
const int kKeptGameButtons[] = {RecordsLayer::kTagWatchFirst,     RecordsLayer::kTagWatchFirst + 1,
                                RecordsLayer::kTagWatchFirst + 2, RecordsLayer::kTagWatchFirst + 3,
                                RecordsLayer::kTagWatchFirst + 4, RecordsLayer::kTagLastGame,
                                RecordsLayer::kTagWatchToday};

// 12345 as "12 345": long scores stay readable at a glance.
std::string grouped(int value) {
    // A negative value is shown as 0, so no minus sign gets into the grouping below.
    const std::string digits = std::to_string(value < 0 ? 0 : value);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A space goes in where the digits still to come make whole groups of three: in 12345, i =
        // 2 leaves three digits, giving "12 345". The test on i keeps 123456 from starting with a
        // space.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
        out += digits[i];
    }
    return out;
}

// Anchored at the right, so a longer score grows to the left from kScoreX. The tag is what
// showRecords finds the label by later.
Label* scoreLabel(Node* board, int tag, float y) {
    Label* label = Label::create("0", kFont, 40);
    label->setAnchorPoint(Vec2(1, 0.5f));
    label->setPosition(kScoreX, y);
    label->setColor(kScoreColour);
    board->addChild(label, 1, tag);
    return label;
}

}  // namespace

RecordsLayer* RecordsLayer::m_sInstance = nullptr;

bool RecordsLayer::isShown() { return m_sInstance && m_sInstance->isOpen(); }

RecordsLayer* RecordsLayer::getInstance() {
    if (!m_sInstance) {
        m_sInstance = create();
        // Without this reference the popup would be destroyed when exit() takes it off its parent,
        // and m_sInstance would dangle.
        m_sInstance->retain();
        m_sInstance->initRecords();
    }
    return m_sInstance;
}

void RecordsLayer::destroyInstance() {
    stage::releaseSingleInstance(m_sInstance);
}

RecordsLayer* RecordsLayer::create() { return stage::autoreleaseIfInit(new RecordsLayer()); }

bool RecordsLayer::init() { return LayerColor::init(); }

void RecordsLayer::showOnTitle() {
    auto* title = dynamic_cast<NewGameScene*>(Director::getInstance()->getRunningScene());
    if (!title || !title->getLayer()) return;
    RecordsLayer* records = getInstance();
    // An open popup already has a parent, and a node can have only one, so a second opening must
    // stop before addChild.
    if (records->isOpen()) return;
    // Refreshed before the popup is attached, so it does not come up with the figures of the last
    // opening.
    records->showRecords();
    title->getLayer()->addChild(records, 10);
    records->animationIn();
}

// The dim, the board, a label per figure and the close button.
void RecordsLayer::initRecords() {
    m_dim = Sprite::create("gfx/DotImageColor.png");
    m_dim->setPosition(360, 640);
    m_dim->setScale(920, 1480);
    m_dim->setColor(Color3B::BLACK);
    m_dim->setOpacity(150);
    addChild(m_dim, 0, kTagDim);

    m_board = Sprite::create("gfx/RecordsBoard.png");
    m_board->setPosition(360, 640);
    addChild(m_board, 0, kTagBoard);

    scoreLabel(m_board, kTagClassic, kRowY[0]);
    scoreLabel(m_board, kTagChallenge, kRowY[1]);
    // The worlds take rows 2 to 4 of kRowY: w = 0 gives tags 20 and 30 at height 380. showRecords
    // counts the same worlds from 1 and takes the 1 off again for the tags.
    for (int w = 0; w < 3; ++w) {
        scoreLabel(m_board, kTagWorldScoreFirst + w, kRowY[2 + w]);
        Sprite* star = Sprite::create("gfx/Star_Normal.png");
        star->setPosition(270, kRowY[2 + w]);
        m_board->addChild(star, 1);
        Label* stars = Label::create("0 / 60", kFont, 30);
        stars->setAnchorPoint(Vec2(0, 0.5f));
        stars->setPosition(292, kRowY[2 + w]);
        m_board->addChild(stars, 1, kTagWorldStarsFirst + w);
    }

    Menu* close = Utils::getInstace()->creataNormalButton(
        "gfx/OptionCloseButton.png", "gfx/OptionCloseButton.png", this,
        menuHandler(&RecordsLayer::closeButtonCallBack), Rect(0, 0, 66, 64), Rect(0, 0, 66, 64), false, Vec2(0, 0));
    close->setPosition(550, 710);
    m_board->addChild(close, 1);

    // One handler serves all the buttons that play a kept game; the tag of the sender tells them
    // apart.
    auto watchHandler = [this](Ref* sender) { watchButtonCallBack(sender); };
    for (int row = 0; row < 5; ++row) {
        Menu* watch = createTextButton(kWatchCaption, kFont, 26, kWatchSize, kWatchColour, watchHandler);
        watch->setPosition(kWatchX, kRowY[row]);
        // The menu and the item inside it both carry the tag: showRecords looks the menu up on the
        // board, while watchButtonCallBack reads the tag from the sender it is handed.
        watch->getChildren().front()->setTag(kTagWatchFirst + row);
        m_board->addChild(watch, 2, kTagWatchFirst + row);
    }
    struct Under {
        int tag;
        const char* caption;
        float x, width;
    };
    const Under under[] = {{kTagLastGame, kLastGameCaption, 165, 230}, {kTagToday, "TODAY", 370, 150}};
    for (const Under& u : under) {
        std::function<void(Ref*)> handler = watchHandler;
        // TODAY starts a new game instead of playing a kept one, so it alone leaves the shared
        // handler.
        if (u.tag == kTagToday) handler = [this](Ref* sender) { todayButtonCallBack(sender); };
        Menu* button = createTextButton(u.caption, kFont, 30, Size(u.width, 70), kWatchColour, handler);
        button->setPosition(u.x, kLowRowY);
        button->getChildren().front()->setTag(u.tag);
        m_board->addChild(button, 2, u.tag);
    }
    Label* todayBest = Label::create("0", kFont, 30);
    todayBest->setAnchorPoint(Vec2(0, 0.5f));
    todayBest->setColor(kScoreColour);
    todayBest->setPosition(458, kLowRowY);
    m_board->addChild(todayBest, 2, kTagTodayBest);
    Menu* watchToday = createTextButton(kWatchCaption, kFont, 26, kWatchSize, kWatchColour, watchHandler);
    watchToday->setPosition(kWatchX, kLowRowY);
    watchToday->getChildren().front()->setTag(kTagWatchToday);
    m_board->addChild(watchToday, 2, kTagWatchToday);

    // Top left, across the board from the close button.
    Menu* link = createTextButton("LINK", kFont, 22, Size(104, 56), kWatchColour, [this](Ref* sender) { linkButtonCallBack(sender); });
    link->setPosition(70, 710);
    link->getChildren().front()->setTag(kTagLink);
    m_board->addChild(link, 2, kTagLink);
    // Holds a blank and stays hidden until say() gives it words.
    Label* word = Label::create(" ", kFont, 22);
    word->setPosition(300, kWordY);
    word->setVisible(false);
    m_board->addChild(word, 2, kTagLinkWord);
}

// Returns a name only when its replay really loads; an unknown tag gives an empty string. The
// replays are read into r just to test them, so callers load the one they want again by its name.
std::string RecordsLayer::keptGameOf(int tag) {
    replay::Replay r;
    auto kept = [&r](const std::string& name) { return replay::loadKept(name, r) ? name : std::string(); };
    switch (tag) {
        case kTagWatchFirst: return kept("best:classic");
        case kTagWatchFirst + 1: return kept("best:challenge");
        case kTagLastGame: return kept("last");
        // The best game of an earlier day may still be stored under this name, so its day must
        // match today's before it counts.
        case kTagWatchToday: return replay::loadKept("best:today", r) && r.day == replay::today() ? "best:today" : "";
        default: break;
    }
    // Only the world rows pass, tags 42 to 44; the subtraction below makes them worlds 1 to 3, as
    // in 42 - 40 - 1 = 1.
    if (tag < kTagWatchFirst + 2 || tag > kTagWatchFirst + 4) return {};
    // A world's row plays the best kept game of its levels.
    const int world = tag - kTagWatchFirst - 1;
    std::string best;
    // Starts below zero so that a kept game with a score of 0 still beats having none.
    int bestScore = -1;
    for (int level = 1; level <= 20; ++level) {
        const std::string name = "best:adventure:" + std::to_string(world) + ":" + std::to_string(level);
        // Strictly greater, so between equal scores the lower level is kept.
        if (replay::loadKept(name, r) && r.score > bestScore) {
            bestScore = r.score;
            best = name;
        }
    }
    return best;
}

// The same popup is used for each opening, so this sets again everything an earlier one may have
// left behind: figures, visible buttons, captions and the word at the foot.
void RecordsLayer::showRecords() {
    FileOperation* store = FileOperation::getInstance();
    LevelSelect* state = LevelSelect::getInstance();
    auto text = [this](int tag, const std::string& value) {
        if (auto* label = dynamic_cast<Label*>(m_board->getChildByTag(tag))) label->setString(value);
    };
    text(kTagClassic, grouped(store->loadInteger("sd_vantreolite_data_gameplay_classic")));
    text(kTagChallenge, grouped(store->loadInteger("sd_vantreolite_data_gameplay_challenge")));
    for (int w = 1; w <= 3; ++w) {
        text(kTagWorldScoreFirst + w - 1, grouped(state->getTotalScore(w)));
        text(kTagWorldStarsFirst + w - 1, std::to_string(state->getTotalStars(w)) + " / 60");
    }
    for (int row = 0; row < 5; ++row)
        m_board->getChildByTag(kTagWatchFirst + row)->setVisible(!keptGameOf(kTagWatchFirst + row).empty());
    m_board->getChildByTag(kTagLastGame)->setVisible(!keptGameOf(kTagLastGame).empty());
    const bool today = !keptGameOf(kTagWatchToday).empty();
    replay::Replay r;
    // keptGameOf has already compared the day, so the best of an earlier day gives 0 here and its
    // watch button is hidden.
    const int todayBest = today && replay::loadKept("best:today", r) ? r.score : 0;
    m_board->getChildByTag(kTagWatchToday)->setVisible(today);
    if (auto* label = dynamic_cast<Label*>(m_board->getChildByTag(kTagTodayBest))) label->setString(grouped(todayBest));
    // Reads back the visibility set just above as the record of which games are kept, so it must
    // follow those calls. LINK appears only when there is a game to share and the host can share
    // it.
    bool anyKept = false;
    for (int tag : kKeptGameButtons) anyKept = anyKept || m_board->getChildByTag(tag)->isVisible();
    m_board->getChildByTag(kTagLink)->setVisible(anyKept && HostCalls::get()->canShareReplays());
    // Link mode survives closing the popup, since the instance does; this ends it and brings the
    // watch captions back.
    setLinking(false);
    m_board->getChildByTag(kTagLinkWord)->setVisible(false);
}

// Changes the flag and all the captions together so that they cannot disagree, hidden buttons
// included. The word at the foot is left to the callers.
void RecordsLayer::setLinking(bool on) {
    m_linking = on;
    for (int tag : kKeptGameButtons) {
        const char* caption = tag == kTagLastGame ? (on ? kLastGameShareCaption : kLastGameCaption)
                                                  : (on ? kShareCaption : kWatchCaption);
        setTextButtonCaption(static_cast<Menu*>(m_board->getChildByTag(tag)), caption);
    }
    setTextButtonCaption(static_cast<Menu*>(m_board->getChildByTag(kTagLink)), on ? "CANCEL" : "LINK");
}

void RecordsLayer::say(const std::string& word, bool fades) {
    auto* label = static_cast<Label*>(m_board->getChildByTag(kTagLinkWord));
    // A fade still pending from an earlier word would go on to blank this one.
    label->stopAllActions();
    label->setString(word);
    // A finished FadeOut leaves the opacity at 0 with the label still marked visible, so showing
    // it again is not enough.
    label->setOpacity(255);
    label->setVisible(true);
    if (fades) label->runAction(Sequence::create(DelayTime::create(3), FadeOut::create(0.5f)));
}

void RecordsLayer::linkButtonCallBack(Ref*) {
    SoundManager::getInstance()->SMPlaySoundE("sfx/SelectSound.ogg");
    setLinking(!m_linking);
    // The flag has just been flipped, so true means that sharing begins now. The hint does not
    // fade, as it applies until the mode ends.
    if (m_linking) say("TAP ↗ BESIDE A GAME TO SHARE ITS LINK", false);
    else m_board->getChildByTag(kTagLinkWord)->setVisible(false);
}

// Works through getInstance, so it needs no popup on screen and builds one if there is none. A
// word set while the popup is closed is hidden again by showRecords at the next opening.
void RecordsLayer::linkShared(Shared how) {
    RecordsLayer* records = getInstance();
    switch (how) {
        case Shared::Copied: records->say("LINK COPIED", true); break;
        case Shared::Handed: records->say("LINK SHARED", true); break;
        case Shared::Failed: records->say("THE LINK COULD NOT BE COPIED", true); break;
        case Shared::Cancelled: records->m_board->getChildByTag(kTagLinkWord)->setVisible(false); break;
    }
}

void RecordsLayer::watchButtonCallBack(Ref* sender) {
    // A null sender becomes tag 0, which matches no kept game, so the press ends at the check
    // below.
    const int tag = sender ? static_cast<Node*>(sender)->getTag() : 0;
    const std::string name = keptGameOf(tag);
    replay::Replay r;
    // keptGameOf gives only the name, so the replay is loaded here for use. If it is gone by now,
    // the press does nothing, not even a sound.
    if (name.empty() || !replay::loadKept(name, r)) return;
    SoundManager::getInstance()->SMPlaySoundE("sfx/SelectSound.ogg");
    if (m_linking) {
        setLinking(false);
        // Hidden before the host is called, so that a result which comes back at once through
        // linkShared is not wiped out by this line.
        m_board->getChildByTag(kTagLinkWord)->setVisible(false);
        HostCalls::get()->shareReplay(replay::encode(r));
        return;
    }
    // Leaves at once, without the closing motion, because the screen is about to change. The
    // replay in r is a local, so it does not depend on the popup.
    exit();
    std::string why;
    if (!replay::watch(r, why, [] {
            if (NewGameScene* title = NewGameScene::create()) Director::getInstance()->replaceScene(title);
        }))
        printf("Replays: the kept game cannot be watched: %s\n", why.c_str());
}

// Today's game: Classic with the pieces of the day's seed, the same for every player.
void RecordsLayer::todayButtonCallBack(Ref*) {
    SoundManager::getInstance()->SMPlaySoundE("sfx/SelectSound.ogg");
    exit();
    // The mode and the day are both settled before the play scene is created, since they describe
    // the game it is to start.
    chooseGame(1, 0, 0);
    replay::setNextGameDaily(replay::today());
    if (GamePlayScene* game = GamePlayScene::create()) Director::getInstance()->replaceScene(game);
}

// As the options popup: the dim, made to reach every edge of the screen, fades in while the
// board grows from nothing.
void RecordsLayer::animationIn() {
    // The last step of animationOut is exit(), so a closing motion left running here would take
    // the reopened popup away.
    m_board->stopAllActions();
    m_dim->stopAllActions();
    m_dim->setPosition(360, 640);
    // Place and size go back to their laid-out values each time, so that the stretch starts from
    // the same dim and not from the result of the last one.
    m_dim->setScale(920, 1480);
    extendToScreen(m_dim, Cover::Stretch);
    m_board->setScale(0);
    m_dim->setOpacity(0);
    m_dim->runAction(FadeTo::create(0.2f, 150));
    m_board->runAction(ScaleTo::create(0.2f, 1));
}

// The popup counts as open until the board has shrunk away, because exit() is the last step of its
// sequence; showOnTitle does nothing in that time. The dim takes the same 0.2 seconds, so both are
// gone together.
void RecordsLayer::animationOut() {
    m_dim->runAction(FadeTo::create(0.2f, 0));
    m_board->runAction(Sequence::create(ScaleTo::create(0.2f, 0), CallFunc::create(this, &RecordsLayer::exit)));
}

void RecordsLayer::exit() {
    // The parent check lets this be called on a closed popup. Cleanup stops the actions still
    // running, while the reference taken in getInstance keeps the popup and its children for the
    // next opening.
    if (getParent()) removeFromParentAndCleanup(true);
}

void RecordsLayer::closeButtonCallBack(Ref*) {
    SoundManager::getInstance()->SMPlaySoundE("sfx/SelectSound.ogg");
    animationOut();
}

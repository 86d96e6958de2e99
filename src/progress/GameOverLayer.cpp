// The results popup.
//
// Built once and reused for every game: reset() puts every node back, animationIn() slides
// the panel in and starts the count-up; a button detaches the popup and changes the scene.
#include "progress/GameOverLayer.h"

#include <cstdio>
#include <string>

#include "play/GamePlayLayer.h"
#include "play/TextureManager.h"
#include "progress/AdventureLayer.h"
#include "progress/LevelSelect.h"
#include "screens/NewGameLayer.h"
#include "screens/StoreNotice.h"
#include "services/SoundManager.h"
#include "services/Utils.h"

using namespace stage;

namespace {

enum Tag {
    kDimmer = 1,
    kBestLabel = 2,
    kCountLabel = 3,
    kStarRight = 5,
    kStarMiddle = 6,
    kStarLeft = 7,
    kGameOverLabel = 8,
    kMissionComplete = 9,
    kReplayButton = 11,
    kNextButton = 12,
    kBonusLine = 21,
};

const char* const kFont = "fonts/Myriad Apple.ttf";
const char* const kTickKey = "countTick";
// The bonus line comes to rest on the score row, in the gap between the SCORE caption of the
// board's art (ink to x 198) and the left rim of the score well (from x 368), a little clear of
// both; a line too long for the gap is made smaller.
constexpr float kCaptionRight = 198, kWellLeft = 368, kBonusClearance = 8;
const Vec2 kBonusLinePosition((kCaptionRight + kWellLeft) / 2, 480);
constexpr float kBonusRoom = kWellLeft - kCaptionRight - 2 * kBonusClearance;

// The board is a band across the screen; the panel waits this far right of its resting place.
constexpr float kBoardWidth = 970, kPanelStartX = 960;

void playEffect(const char* file) { SoundManager::getInstance()->SMPlaySoundE(file); }

}  // namespace

GameOverLayer* GameOverLayer::m_sInstance = nullptr;

// The single instance, built on first use and kept for the life of the process.
GameOverLayer* GameOverLayer::getInstance() {
    if (!m_sInstance) {
        m_sInstance = GameOverLayer::create();
        m_sInstance->retain();
        m_sInstance->initGameOver();
    }
    return m_sInstance;
}

void GameOverLayer::destroyInstance() {
    stage::releaseSingleInstance(m_sInstance);
}

bool GameOverLayer::showsMissionComplete() const {
    const Node* complete = m_panel ? m_panel->getChildByTag(kMissionComplete) : nullptr;
    return complete && complete->isVisible();
}

GameOverLayer* GameOverLayer::create() { return stage::autoreleaseIfInit(new GameOverLayer()); }

bool GameOverLayer::init() { return LayerColor::initWithColor(Color4B(0, 0, 0, 0)); }

// Builds every node once.
void GameOverLayer::initGameOver() {
    float ratio = Utils::getInstace()->getRatio();
    std::printf("RATIO %d\n", static_cast<int>(ratio));
    if (ratio == 1.666f) setScale(0.92f);

    auto* dimmer = Sprite::create("gfx/DotImageColor.png");
    dimmer->setScale(1020, 1480);
    dimmer->setColor(Color3B::BLACK);
    dimmer->setPosition(360, 640);
    addChild(dimmer, 0, kDimmer);

    m_panel = Layer::create();

    m_board = Sprite::create("gfx/GameOverBoard.png");
    m_board->setScaleX(kBoardWidth);
    m_board->setPosition(360, 640);
    m_panel->addChild(m_board, 0);

    auto* label = Sprite::create("gfx/GameOverBoardLabel.png");
    label->setPosition(360, 640);
    m_panel->addChild(label, 1, kGameOverLabel);

    auto* complete = Sprite::create("gfx/MissionComplete.png");
    complete->setPosition(360, 640);
    m_panel->addChild(complete, 1, kMissionComplete);

    Texture2D* starTexture = TextureManager::getInstance()->m_gameOverStar;
    const float starX[3] = {560, 360, 160};
    for (float x : starX) {
        auto* hole = Sprite::createWithTexture(starTexture, Rect(150, 0, 150, 150));
        hole->setPosition(x, 725);
        m_panel->addChild(hole, 0);
    }
    const int starTags[3] = {kStarRight, kStarMiddle, kStarLeft};
    for (int i = 0; i < 3; ++i) {
        auto* star = Sprite::createWithTexture(starTexture, Rect(0, 0, 150, 150));
        star->setPosition(starX[i], 725);
        m_panel->addChild(star, 2, starTags[i]);
    }

    auto* best = Label::create("0", kFont, 55);
    best->setAnchorPoint(Vec2(1, 0.5f));
    best->setPosition(600, 608);
    m_panel->addChild(best, 2, kBestLabel);

    auto* count = Label::create("0", kFont, 55);
    count->setAnchorPoint(Vec2(1, 0.5f));
    count->setPosition(600, 538);
    m_panel->addChild(count, 2, kCountLabel);

    Utils* utils = Utils::getInstace();
    Menu* close = utils->creataNormalButton("gfx/OptionCloseButton.png", "gfx/OptionCloseButton.png", this,
                                            menuHandler(&GameOverLayer::menuButtonCallBack),
                                            Rect(0, 0, 66, 64), Rect(0, 0, 66, 64), true, Vec2(0, 0));
    close->setPosition(670, 855);
    m_panel->addChild(close, 1);

    Menu* next = utils->creataNormalButton("gfx/GameOverButtons.png", "gfx/GameOverButtons.png", this,
                                           menuHandler(&GameOverLayer::nextButtonCallBack),
                                           Rect(0, 100, 260, 100), Rect(0, 100, 260, 100), true, Vec2(0, 0));
    next->setPosition(520, 440);
    m_panel->addChild(next, 1, kNextButton);

    Menu* replay = utils->creataNormalButton("gfx/GameOverButtons.png", "gfx/GameOverButtons.png", this,
                                             menuHandler(&GameOverLayer::replayButtonCallBack),
                                             Rect(260, 0, 260, 100), Rect(260, 0, 260, 100), true, Vec2(0, 0));
    replay->setPosition(360, 440);
    m_panel->addChild(replay, 1, kReplayButton);

    auto* bonus = Label::create("Time Remain: ", kFont, 22);
    bonus->setAnchorPoint(Vec2(0.5f, 0.5f));
    bonus->setColor(Color3B(84, 209, 232));
    bonus->setPosition(kBonusLinePosition);
    m_panel->addChild(bonus, 10, kBonusLine);

    addChild(m_panel);
    addChild(StoreNotice::create(), 20);           // says when progress cannot be saved
    reset(0);
}

// Prepares the popup for a finished game; won is 1 for a won level.
void GameOverLayer::reset(int won) {
    unschedule(kTickKey);
    stopAllActions();

    Node* dimmer = getChildByTag(kDimmer);
    dimmer->stopAllActions();
    dimmer->setOpacity(0);
    for (int tag : {kStarRight, kStarMiddle, kStarLeft}) {
        Node* star = m_panel->getChildByTag(tag);
        star->stopAllActions();
        star->setOpacity(0);
        star->setScale(1);
    }
    m_starsShown = 0;
    m_countingBonus = false;

    m_panel->stopAllActions();
    m_panel->setPosition(kPanelStartX, 0);

    m_countStep = m_finalScore / 20;
    if (m_countStep == 0) m_countStep = 1;
    m_shownScore = 0;

    static_cast<Label*>(m_panel->getChildByTag(kBestLabel))->setString(std::to_string(m_bestScore));
    static_cast<Label*>(m_panel->getChildByTag(kCountLabel))->setString("0");

    Node* replay = m_panel->getChildByTag(kReplayButton);
    auto* next = static_cast<Menu*>(m_panel->getChildByTag(kNextButton));
    auto* bonus = static_cast<Label*>(m_panel->getChildByTag(kBonusLine));
    m_panel->getChildByTag(kGameOverLabel)->setVisible(true);
    m_panel->getChildByTag(kMissionComplete)->setVisible(false);
    replay->setPosition(360, 440);
    next->setEnabled(false);
    next->setVisible(false);
    bonus->stopAllActions();
    bonus->setVisible(false);
    bonus->setPosition(kBonusLinePosition);
    bonus->setScale(1);

    LevelSelect* level = LevelSelect::getInstance();
    if (won != 1) {
        if (level->m_mode == 3) m_bestScore = level->m_threeStarScore;
        return;
    }

    if (level->m_yellowLine <= 0) m_remain = 0;
    replay->setPosition(200, 440);
    next->setPosition(520, 440);
    next->setEnabled(true);
    next->setVisible(true);
    m_panel->getChildByTag(kGameOverLabel)->setVisible(false);
    m_panel->getChildByTag(kMissionComplete)->setVisible(true);

    // The level's record: the bonus counts 20 points per second or block left.
    int total = m_finalScore + 20 * m_remain;
    if (total > m_bestScore) m_bestScore = total;
    level->saveLevelComplete(level->m_level);
    level->saveHighScore(m_bestScore, 0);
    int three = level->m_threeStarScore;
    int stars = 0;
    if (total >= three) stars = 3;
    else if (total >= three / 2) stars = 2;
    else if (total >= three / 3) stars = 1;
    if (stars > 0) level->saveLevelStar(stars);

    m_bestScore = three;
    runAction(Sequence::create(DelayTime::create(1), CallFunc::create([] { playEffect("sfx/MissionComplete.ogg"); })));

    bool timed = level->m_yellowLine > 0 && level->m_timeLimit > 0;
    bool blocks = level->m_blockLimit > 0;
    if ((timed || blocks) && m_remain > 0) {
        setBonusText();
        // The first text is the longest: the count only takes digits away.
        const float width = bonus->getContentSize().width;
        if (width > kBonusRoom) bonus->setScale(kBonusRoom / width);
        bonus->setOpacity(0);
        bonus->setVisible(true);
        bonus->runAction(Sequence::create(DelayTime::create(3), FadeTo::create(0.2f, 255),
                                          MoveBy::create(0.3f, Vec2(0, 60)),
                                          CallFunc::create([this] { m_countingBonus = true; })));
    }
}

// "Time Remain: " on a timed level, "Blocks left: " on a block-limited one.
const char* GameOverLayer::bonusWord() const {
    return LevelSelect::getInstance()->m_blockLimit > 0 ? "Blocks left: " : "Time Remain: ";
}

void GameOverLayer::setBonusText() {
    static_cast<Label*>(m_panel->getChildByTag(kBonusLine))->setString(bonusWord() + std::to_string(m_remain));
}

// Dims the screen and slides the panel in after a second; the count-up starts on arrival.
void GameOverLayer::animationIn() {
    fitToScreen();
    getChildByTag(kDimmer)->runAction(Sequence::create(DelayTime::create(1), FadeTo::create(0.3f, 200)));
    m_panel->runAction(Sequence::create(DelayTime::create(1), CallFunc::create([] { playEffect("sfx/Move.ogg"); }),
                                        EaseElasticOut::create(MoveTo::create(0.7f, Vec2(0, 0)), 1.0f),
                                        CallFunc::create([this] { startCounting(); })));
}

// The popup is added to a play screen that may be scaled or moved: the dim covers the whole
// screen, the board's band reaches both side edges, and the panel waits wholly off the right
// edge. Sized afresh for each parent; on screens where the built sizes cover, nothing changes.
void GameOverLayer::fitToScreen() {
    const Rect screen = visibleRectIn(this);
    Node* dimmer = getChildByTag(kDimmer);
    dimmer->setScale(1020, 1480);
    dimmer->setPosition(360, 640);
    extendToCover(dimmer, screen, Cover::Stretch);

    // The panel rests at the popup's origin, so the screen in the popup's space is the band's.
    m_board->setScale(kBoardWidth, 1);
    m_board->setPosition(360, 640);
    const float bandHeight = m_board->getContentSize().height;
    extendToCover(m_board, Rect(screen.getMinX(), 640 - bandHeight / 2, screen.size.width, bandHeight),
                  Cover::Stretch);
    const float bandLeft = m_board->getPositionX() - m_board->getContentSize().width * m_board->getScaleX() / 2;
    if (m_panel->getPositionX() + bandLeft < screen.getMaxX())
        m_panel->setPositionX(screen.getMaxX() - bandLeft);
}

void GameOverLayer::startCounting() { schedule(this, &GameOverLayer::countTick, 0.05f, kTickKey); }

// One count-up tick: the score first, then the bonus at 20 points a unit; at most one star.
void GameOverLayer::countTick(float) {
    if (m_finalScore == 0) return;
    if (m_countingBonus) {
        if (m_remain > 0) {
            --m_remain;
            setBonusText();
            m_shownScore += 20;
        } else {
            m_remain = 0;
            m_panel->getChildByTag(kBonusLine)->setOpacity(0);
        }
    } else {
        m_shownScore += m_countStep;
        if (m_shownScore > m_finalScore) m_shownScore = m_finalScore;
    }
    static_cast<Label*>(m_panel->getChildByTag(kCountLabel))->setString(std::to_string(m_shownScore));

    if (m_starsShown >= 3) return;
    const int r = m_bestScore;   // two thirds of it are taken wide: any stored best fits
    if (m_starsShown == 0 && m_shownScore >= r / 3) {
        popStar(kStarLeft, "sfx/star_1.ogg");
        m_starsShown = 1;
    } else if (m_starsShown == 1 && m_shownScore >= 2LL * r / 3) {
        popStar(kStarMiddle, "sfx/star_2.ogg");
        m_starsShown = 2;
    } else if (m_starsShown == 2 && m_shownScore >= r) {
        popStar(kStarRight, "sfx/star_3.ogg");
        m_starsShown = 3;
    }
}

void GameOverLayer::popStar(int tag, const char* sound) {
    Node* star = m_panel->getChildByTag(tag);
    star->setScale(3);
    star->runAction(Sequence::create(FadeTo::create(0.2f, 255), DelayTime::create(0.2f),
                                     CallFunc::create([sound] { playEffect(sound); }), ScaleTo::create(0.2f, 1)));
}

// Detaches the popup; the clean-up stops its actions and the count-up.
void GameOverLayer::exit() {
    if (getParent()) removeFromParentAndCleanup(true);
}

void GameOverLayer::replayFunc() {
    exit();
    playEffect("sfx/SelectSound.ogg");
    if (GamePlayScene* scene = GamePlayScene::create()) Director::getInstance()->replaceScene(scene);
}

void GameOverLayer::menuButtonCallBack(Ref*) {
    exit();
    playEffect("sfx/SelectSound.ogg");
    if (NewGameScene* scene = NewGameScene::create()) Director::getInstance()->replaceScene(scene);
}

void GameOverLayer::nextButtonCallBack(Ref*) {
    exit();
    playEffect("sfx/SelectSound.ogg");
    if (AdventureScene* scene = AdventureScene::create()) Director::getInstance()->replaceScene(scene);
}

void GameOverLayer::replayButtonCallBack(Ref*) { replayFunc(); }

// The records popup: a dim, the board with its captions, and the figures the store holds.
#include "screens/RecordsLayer.h"

#include <string>

#include "progress/FileOperation.h"
#include "progress/LevelSelect.h"
#include "screens/NewGameLayer.h"
#include "services/SoundManager.h"
#include "services/Utils.h"

using namespace stage;

namespace {

const char* const kFont = "fonts/Myriad Apple.ttf";
const float kScoreX = 550;                         // scores end here, on the board
const float kRowY[5] = {590, 500, 380, 285, 190};  // Classic, Challenge, then the three worlds
const Color3B kScoreColour(255, 214, 90);

// 12345 as "12 345": long scores stay readable at a glance.
std::string grouped(int value) {
    const std::string digits = std::to_string(value < 0 ? 0 : value);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
        out += digits[i];
    }
    return out;
}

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

RecordsLayer* RecordsLayer::getInstance() {
    if (!m_sInstance) {
        m_sInstance = create();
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
    if (records->isOpen()) return;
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
}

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
}

// As the options popup: the dim, made to reach every edge of the screen, fades in while the
// board grows from nothing.
void RecordsLayer::animationIn() {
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

void RecordsLayer::animationOut() {
    m_dim->runAction(FadeTo::create(0.2f, 0));
    m_board->runAction(Sequence::create(ScaleTo::create(0.2f, 0), CallFunc::create(this, &RecordsLayer::exit)));
}

void RecordsLayer::exit() {
    if (getParent()) removeFromParentAndCleanup(true);
}

void RecordsLayer::closeButtonCallBack(Ref*) {
    SoundManager::getInstance()->SMPlaySoundE("sfx/SelectSound.ogg");
    animationOut();
}

// The help popup: the tutorial page over a paused game, closed by its button or the back key.
#include "play/TutLayer.h"

#include "play/GamePlayLayer.h"
#include "services/SoundManager.h"
#include "services/Utils.h"

using namespace stage;

TutLayer* TutLayer::m_sInstance = nullptr;

// The single instance, built once and kept until the process ends.
TutLayer* TutLayer::getInstance() {
    if (!m_sInstance) {
        m_sInstance = create();
        m_sInstance->retain();
        m_sInstance->initTut();
    }
    return m_sInstance;
}

void TutLayer::destroyInstance() {
    stage::releaseSingleInstance(m_sInstance);
}

TutLayer* TutLayer::create() { return stage::autoreleaseIfInit(new TutLayer()); }

bool TutLayer::init() { return LayerColor::init(); }

// Background, dim, the page and the close button, placed by the screen's shape.
void TutLayer::initTut() {
    const float ratio = Utils::getInstace()->getRatio();

    Sprite* background = Sprite::create("gfx/Background.jpg");
    background->setPosition(360, 640);
    addChild(background, 0, kTagBackground);

    Sprite* dim = Sprite::create("gfx/DotImageColor.png");
    dim->setPosition(360, 640);
    dim->setScale(920, 1480);
    dim->setColor(Color3B::BLACK);
    dim->setOpacity(200);
    addChild(dim, 1, kTagDim);

    Sprite* page = Sprite::create("gfx/Tut.png");
    page->setPosition(360, 640);
    addChild(page, 2);

    Menu* close = Utils::getInstace()->creataNormalButton(
        "gfx/OptionCloseButton.png", "gfx/OptionCloseButton.png", this, menuHandler(&TutLayer::closeButtonCallBack),
        Rect(0, 0, 66, 64), Rect(0, 0, 64, 64), true, Vec2(0, 0));
    close->setPosition(680, 1240);
    addChild(close, 3);

    if (ratio == 1.777f || ratio > 1.778f) {
        page->setScale(0.97f);
        close->setPosition(680 - 10, 1240 - 35);
    } else if (ratio == 1.666f || ratio > 1.667f) {
        page->setScale(0.95f);
        page->setPositionY(640 - 40);
        close->setPosition(680, 1240 - 55);
    } else if (ratio >= 1.5f) {
        page->setScale(0.9f);
        page->setPositionY(640 - 40);
        close->setPosition(680 - 35, 1240 - 115);
    } else {
        page->setScale(0.8f);
        page->setPositionY(640 - 50);
        close->setPosition(680, 1240 - 165);
    }
}

// The background and the dim are made for the canvas; the screen may be taller or wider, and
// the play layer the popup stands on smaller (0.76 on 4:3 screens): both reach every edge from
// where the popup is shown.
void TutLayer::onEnter() {
    LayerColor::onEnter();
    Node* background = getChildByTag(kTagBackground);
    background->setScale(1);
    background->setPosition(360, 640);
    extendToScreen(background, Cover::KeepShape);
    Node* dim = getChildByTag(kTagDim);
    dim->setScale(920, 1480);
    dim->setPosition(360, 640);
    extendToScreen(dim, Cover::Stretch);
}

// Resumes the play screen the popup is shown on, then leaves it. A popup that is not on the
// running play screen has no game to resume.
void TutLayer::exit() {
    GamePlayLayer* play = GamePlayLayer::gamePlayLayer;
    if (play && getParent() == play) {
        play->m_helpShown = false;
        play->helpButtonCallBack(this);
    }
    if (getParent()) removeFromParentAndCleanup(true);
}

void TutLayer::closeButtonCallBack(Ref*) {
    const replay::InputScope input(replay::InputKind::HelpClosed);
    if (!input.accepted()) return;
    SoundManager::getInstance()->SMPlaySoundE("sfx/SelectSound.ogg");
    exit();
}

void TutLayer::keyBackClicked() { closeButtonCallBack(this); }

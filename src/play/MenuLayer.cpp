// The pause menu: four buttons that slide in over a paused game.
#include "play/MenuLayer.h"

#include "play/GamePlayLayer.h"
#include "screens/NewGameLayer.h"
#include "screens/OptionLayer.h"
#include "services/SoundManager.h"
#include "services/Utils.h"

using namespace stage;

namespace {

void click() { SoundManager::getInstance()->SMPlaySoundE("sfx/SelectSound.ogg"); }

ActionInterval* slideTo(float x, float y) {
    return EaseElasticOut::create(MoveTo::create(1.0f, Vec2(x, y)), 1.3f);
}

}  // namespace

MenuLayer* MenuLayer::m_sInstance = nullptr;

// The single instance, built once and kept until the process ends.
MenuLayer* MenuLayer::getInstance() {
    if (!m_sInstance) {
        m_sInstance = create();
        m_sInstance->retain();
        m_sInstance->initMenu();
    }
    return m_sInstance;
}

void MenuLayer::destroyInstance() {
    stage::releaseSingleInstance(m_sInstance);
}

MenuLayer* MenuLayer::create() { return stage::autoreleaseIfInit(new MenuLayer()); }

bool MenuLayer::init() { return LayerColor::init(); }

// Board, dim and the four buttons, each button a one-item menu.
void MenuLayer::initMenu() {
    Sprite* board = Sprite::create("gfx/Board.png");
    board->setPosition(270, 640);
    addChild(board, 0, kTagBoard);

    Sprite* dim = Sprite::create("gfx/DotImageColor.png");
    dim->setPosition(360, 640);
    dim->setScale(920, 1480);
    dim->setColor(Color3B::BLACK);
    dim->setOpacity(150);
    addChild(dim, 0, kTagDim);

    struct Button { int tag; float sheetY; float y; MenuHandler handler; };
    const Button buttons[] = {
        {kTagContinue, 500, 840, menuHandler(&MenuLayer::continueButtonCallBack)},
        {kTagOptions, 300, 690, menuHandler(&MenuLayer::optionButtonCallBack)},
        {kTagReplay, 700, 540, menuHandler(&MenuLayer::replayButtonCallBack)},
        {kTagMain, 600, 390, menuHandler(&MenuLayer::mainButtonCalBack)},
    };
    for (const Button& b : buttons) {
        const Rect rect(0, b.sheetY, 393, 100);
        Menu* menu = Utils::getInstace()->creataNormalButton("gfx/Menu_Button.png", "gfx/Menu_Button.png", this,
                                                             b.handler, rect, rect, true, Vec2(0, 0));
        menu->setPosition(360, b.y);
        addChild(menu, 0, b.tag);
    }
}

// Dim clear; continue and replay wait off the left edge, options and main off the right.
void MenuLayer::reset() {
    getChildByTag(kTagDim)->setOpacity(0);
    for (int tag : {kTagContinue, kTagReplay}) getChildByTag(tag)->setPositionX(-300);
    for (int tag : {kTagOptions, kTagMain}) getChildByTag(tag)->setPositionX(1020);
}

void MenuLayer::moveButton(int tag, float x) {
    Node* button = getChildByTag(tag);
    button->runAction(slideTo(x, button->getPositionY()));
}

void MenuLayer::animationIn() {
    reset();
    getChildByTag(kTagDim)->runAction(FadeTo::create(0.2f, 100));
    getChildByTag(kTagBoard)->setOpacity(255);
    for (int tag : {kTagContinue, kTagOptions, kTagReplay, kTagMain}) moveButton(tag, 360);
}

// The game resumes 0.6 s after the menu starts to leave, in exit().
void MenuLayer::animationOut() {
    getChildByTag(kTagDim)->runAction(
        Sequence::create(FadeTo::create(0.2f, 0), DelayTime::create(0.4f), CallFunc::create(this, &MenuLayer::exit)));
    getChildByTag(kTagBoard)->setOpacity(0);
    for (int tag : {kTagContinue, kTagReplay}) moveButton(tag, -300);
    for (int tag : {kTagOptions, kTagMain}) moveButton(tag, 1020);
}

// Resumes the play screen the menu is shown on, then leaves it. A menu that is not on the
// running play screen has no game to resume.
void MenuLayer::exit() {
    // An options popup opened from this menu leaves with it: left behind on a detached menu
    // it would count as open for ever and lock the title screen's buttons.
    OptionLayer* options = OptionLayer::getInstance();
    if (options->getParent() == this) options->exit();
    GamePlayLayer* play = GamePlayLayer::gamePlayLayer;
    if (play && getParent() == play) {
        play->m_pauseMenuShown = false;
        play->pauseButtonCallBack(this);
    }
    if (getParent()) removeFromParentAndCleanup(true);
}

// Restarts the game on screen. The host may call this at any time: with no play screen
// there is nothing to restart.
void MenuLayer::replayFunc() {
    const bool gameOnScreen = GamePlayLayer::gamePlayLayer != nullptr;
    exit();
    if (!gameOnScreen) return;
    click();
    if (GamePlayScene* scene = GamePlayScene::create()) Director::getInstance()->replaceScene(scene);
}

void MenuLayer::continueButtonCallBack(Ref*) {
    const replay::InputScope input(replay::InputKind::Continue);
    if (!input.accepted()) return;
    click();
    animationOut();
}

void MenuLayer::optionButtonCallBack(Ref*) {
    click();
    OptionLayer* options = OptionLayer::getInstance();
    if (options->getParent()) return;
    addChild(options, 10);
    coverButtons(options);
    options->animationIn();
}

// Touches that miss the options' own buttons would reach the four buttons below (a REPLAY or
// MAIN MENU the player cannot see): they answer only while nothing lies over them.
void MenuLayer::coverButtons(Node* popup) {
    m_cover = popup;
    for (int tag : {kTagContinue, kTagOptions, kTagReplay, kTagMain})
        if (auto* menu = dynamic_cast<Menu*>(getChildByTag(tag))) menu->setEnabled(popup == nullptr);
}

void MenuLayer::removeChild(Node* child, bool cleanup) {
    const bool uncovered = child && child == m_cover;
    LayerColor::removeChild(child, cleanup);
    if (uncovered) coverButtons(nullptr);
}

void MenuLayer::replayButtonCallBack(Ref*) { replayFunc(); }

void MenuLayer::mainButtonCalBack(Ref*) {
    exit();
    click();
    if (NewGameScene* scene = NewGameScene::create()) Director::getInstance()->replaceScene(scene);
}

void MenuLayer::keyBackClicked() { continueButtonCallBack(this); }

// The dim is made for the canvas; the screen may be taller or wider, and the play layer the
// menu stands on smaller (0.76 on 4:3 screens): it reaches every edge from where it is shown.
void MenuLayer::onEnter() {
    LayerColor::onEnter();
    Node* dim = getChildByTag(kTagDim);
    dim->setScale(920, 1480);
    extendToScreen(dim, Cover::Stretch);
}

// The play screen below is leaving (a new game or the title replaced it while the menu was
// open): an options popup opened from here goes too, so that it never stays "open" on a
// menu that is no longer shown.
void MenuLayer::onExit() {
    OptionLayer* options = OptionLayer::getInstance();
    if (options->getParent() == this) options->exit();
    LayerColor::onExit();
}

// The world select screen.
#include "progress/AdventureWorldLayer.h"

#include <algorithm>

#include "progress/AdventureLayer.h"
#include "progress/LevelSelect.h"
#include "screens/NewGameLayer.h"
#include "services/SoundManager.h"
#include "services/Utils.h"

using namespace stage;

namespace {

// Shows the three Adventure worlds and opens the level grid of the one chosen. init places the
// world buttons beside the screen and ends with animationIn, which moves them to the middle; a
// choice and the back button both run animationOut and then fade to another scene. The choice
// travels through LevelSelect: chooseWorld writes the world number there before it creates the
// grid's scene, which reads it while being built. The scene class keeps the layer alive with a
// reference of its own.
const Color3B kGreen(95, 176, 114);

// The layout shifts of one screen-shape class.
struct WorldBand {
    // titleDrop lowers the title from the top edge and barRise lifts the bottom bar, so both move
    // inwards as the ratio falls.
    float titleDrop, barRise;
    Vec2 backMenu;
    float squareScale;
};

// The first match wins, from the highest ratio down: 1.7 takes the second row, 1.5 the third and
// 1.33 the last.
WorldBand bandFor(float ratio) {
    if (ratio == 1.777f || ratio > 1.778f) return {0, 0, Vec2(100, 200), 900};
    if (ratio == 1.666f || ratio > 1.667f) return {20, 30, Vec2(100, 220), 900};
    if (ratio >= 1.5f) return {80, 90, Vec2(100, 300), 750};
    return {140, 150, Vec2(100, 350), 700};
}

void playEffect(const char* file) { SoundManager::getInstance()->SMPlaySoundE(file); }

// Where the world buttons wait and where they leave to: beside the screen, however wide it is.
float leftOfScreen(float by) { return std::min(0.0f, visibleRectIn(nullptr).getMinX()) - by; }
// The farther of the canvas edge and the visible edge counts. On a canvas 720 wide, a visible edge
// at 800 with by = 200 gives 1000; a visible edge at or inside 720 gives 920.
float rightOfScreen(float by) {
    return std::max(Director::getInstance()->getWinSize().width, visibleRectIn(nullptr).getMaxX()) + by;
}

}  // namespace

AdventureWorldLayer* AdventureWorldLayer::create() { return stage::autoreleaseIfInit(new AdventureWorldLayer()); }

bool AdventureWorldLayer::init() {
    if (!LayerColor::initWithColor(Color4B(255, 255, 255, 255))) return false;
    // The same mode the level grid sets before it reads the progress.
    LevelSelect::getInstance()->setMode(3);
    SoundManager::getInstance()->SMStopMusic();
    setKeypadEnabled(true);
    setKeyboardEnabled(true);

    Size win = Director::getInstance()->getWinSize();
    float w = win.width, h = win.height;
    WorldBand band = bandFor(Utils::getInstace()->getRatio());

    auto* background = Sprite::create("gfx/BackgroundBlack.jpg");
    background->setPosition(w / 2, h / 2);
    addChild(background);
    extendToScreen(background, Cover::KeepShape);

    auto* tint = Sprite::create("gfx/DotImageColor.png");
    tint->setColor(kGreen);
    tint->setScale(1280);
    tint->setPosition(360, 640);
    tint->setOpacity(220);
    addChild(tint);
    extendToScreen(tint, Cover::Stretch);

    auto* title = Sprite::create("gfx/SelectWorldTitle.jpg");
    title->setPosition(w / 2, h - title->getContentSize().height / 2 - band.titleDrop);
    addChild(title);

    auto* square = Sprite::create("gfx/DotImageColor.png");
    square->setRotation(30);
    square->setScale(band.squareScale);
    square->setPosition(360, 640);
    square->setOpacity(30);
    // One degree a second, repeated without end, so a full turn takes six minutes.
    square->runAction(RepeatForever::create(RotateBy::create(1, 1)));
    addChild(square);

    Utils* utils = Utils::getInstace();
    // Captures by reference, so it must not be kept beyond init. rowY picks the world's row, 100
    // points high, in the shared button picture, and the same cut serves both button states.
    auto worldButton = [&](float rowY, MenuHandler handler, Vec2 start) {
        Menu* menu = utils->creataNormalButton("gfx/WorldButton.png", "gfx/WorldButton.png", this, handler,
                                               Rect(0, rowY, 393, 100), Rect(0, rowY, 393, 100), true, Vec2(0, 0));
        menu->setPosition(start);
        addChild(menu);
        return menu;
    };
    // Half of the 393-point button is 196.5, so a button centred 200 points past the edge starts
    // fully out of sight.
    const float left = leftOfScreen(200), right = rightOfScreen(200);
    m_amateur = worldButton(0, menuHandler(&AdventureWorldLayer::amatuerButtonCallBack), Vec2(left, 770));
    m_pro = worldButton(100, menuHandler(&AdventureWorldLayer::proButtonCallBack), Vec2(right, 645));
    m_master = worldButton(200, menuHandler(&AdventureWorldLayer::masterButtonCallBack), Vec2(left, 520));

    auto* bar = Sprite::create("gfx/DotImageColor.png");
    bar->setScale(w, 60);
    bar->setOpacity(150);
    bar->setPosition(w / 2, 60 + band.barRise);
    addChild(bar);
    extendAcrossScreen(bar);

    auto* normal = Sprite::create("gfx/Buttons.png", Rect(280, 0, 140, 140));
    normal->setFlipX(true);
    auto* pressed = Sprite::create("gfx/Buttons.png", Rect(280, 0, 140, 140));
    pressed->setFlipX(true);
    pressed->setScale(1.1f);
    auto* back = MenuItemSprite::create(normal, pressed, this, menuHandler(&AdventureWorldLayer::backButtonCallBack));
    Menu* backMenu = Menu::create(back);
    backMenu->setPosition(band.backMenu);
    addChild(backMenu);

    // Comes after the world buttons are made, because animationIn uses all three menu pointers
    // without a check.
    animationIn();
    return true;
}

// The three worlds fly in one after the other.
void AdventureWorldLayer::animationIn() {
    float w = Director::getInstance()->getWinSize().width;
    // The height is read from the button itself, so the move is purely sideways and the rows are
    // set only in init.
    auto flyIn = [w](Menu* menu) {
        return EaseElasticOut::create(MoveTo::create(1, Vec2(w / 2, menu->getPositionY())), 0.6f);
    };
    // The sound sits between the delay and the move, so it plays as the first button sets off at
    // 0.5 seconds; the others follow at 0.6 and 0.7 without one.
    m_amateur->runAction(Sequence::create(DelayTime::create(0.5f), CallFunc::create([] { playEffect("sfx/Move.ogg"); }),
                                          flyIn(m_amateur)));
    m_pro->runAction(Sequence::create(DelayTime::create(0.6f), flyIn(m_pro)));
    m_master->runAction(Sequence::create(DelayTime::create(0.7f), flyIn(m_master)));
}

// The worlds leave to the sides. A fly-in still under way is stopped first so the two moves
// do not fight over the button.
void AdventureWorldLayer::animationOut() {
    auto flyOut = [](Menu* menu, float x) {
        return EaseElasticOut::create(MoveTo::create(0.7f, Vec2(x, menu->getPositionY())), 1.3f);
    };
    // This also cancels a fly-in still waiting in its delay, together with the sound queued in the
    // first button's sequence.
    m_amateur->stopAllActions();
    m_pro->stopAllActions();
    m_master->stopAllActions();
    // The edge is asked for again here, so the exit goes by the screen as it is now, not as it was
    // in init.
    m_amateur->runAction(flyOut(m_amateur, leftOfScreen(300)));
    // Started 0.05 seconds after the first button, and the third after 0.1, so they leave in the
    // order they came.
    m_pro->runAction(Sequence::create(DelayTime::create(0.05f), flyOut(m_pro, rightOfScreen(300))));
    m_master->runAction(Sequence::create(DelayTime::create(0.1f), flyOut(m_master, leftOfScreen(300))));
}

void AdventureWorldLayer::chooseWorld(int world) {
    animationOut();
    playEffect("sfx/SelectSound.ogg");
    // Must come before AdventureScene::create, whose layer picks its title and total score by this
    // number while it is built.
    LevelSelect::getInstance()->m_world = world;
    if (AdventureScene* scene = AdventureScene::create())
        Director::getInstance()->replaceScene(TransitionFade::create(0.7f, scene, Color3B::BLACK));
}

// The grid expects worlds 1 to 3 and takes the title at the number minus one, so these values must
// agree with its title list.
void AdventureWorldLayer::amatuerButtonCallBack(Ref*) { chooseWorld(1); }
void AdventureWorldLayer::proButtonCallBack(Ref*) { chooseWorld(2); }
void AdventureWorldLayer::masterButtonCallBack(Ref*) { chooseWorld(3); }

void AdventureWorldLayer::backButtonCallBack(Ref*) {
    animationOut();
    playEffect("sfx/SelectSound.ogg");
    if (NewGameScene* scene = NewGameScene::create())
        Director::getInstance()->replaceScene(TransitionFade::create(0.7f, scene, Color3B::BLACK));
}

bool AdventureWorldLayer::keyPressed(Key key) { return m_keyFocus.keyPressed(key, this); }

// Takes the same way out as the back button, with its sound and fade.
void AdventureWorldLayer::keyBackClicked() { backButtonCallBack(this); }

// ---- the scene ----------------------------------------------------------------------------

AdventureWorldScene* AdventureWorldScene::create() { return stage::autoreleaseIfInit(new AdventureWorldScene()); }

bool AdventureWorldScene::init() {
    if (!Scene::init()) return false;
    m_layer = AdventureWorldLayer::create();
    if (!m_layer) return false;
    // Held in addition to the parent's reference, so m_layer cannot dangle if the layer is removed
    // from the scene early.
    m_layer->retain();
    addChild(m_layer);
    return true;
}

AdventureWorldScene::~AdventureWorldScene() {
    // Gives back the reference taken in init; the pointer is null if init failed before that.
    if (m_layer) m_layer->release();
}

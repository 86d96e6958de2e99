// The mode select screen: the Classic and Challenge pictures slide in from opposite sides.
#include "screens/SelectModeLayer.h"

#include "play/GamePlayLayer.h"
#include "progress/LevelSelect.h"
#include "screens/NewGameLayer.h"
#include "screens/ScreenEdges.h"
#include "services/SoundManager.h"
#include "services/Utils.h"

using namespace stage;

namespace {

// Lays out the mode select screen and starts the chosen game. init places the pictures on a 720 by
// 1280 canvas, shifts them by a band chosen from the screen ratio, then calls reset and
// animationIn, which read the band's values from the fields. A mode button fills in the shared
// LevelSelect state before it creates the play scene that replaces this one. The scene class only
// wraps the layer and holds a reference of its own to it.
void click() { SoundManager::getInstance()->SMPlaySoundE("sfx/SelectSound.ogg"); }

// Serves both the way in and the way out. The callers pass the button's present height as y, so
// the motion is purely sideways.
ActionInterval* slideTo(float x, float y) {
    return EaseElasticOut::create(MoveTo::create(0.7f, Vec2(x, y)), 1.3f);
}

// Where the mode buttons wait off screen (before the band's Y shifts).
constexpr Vec2 kClassicPark{720 + 400, 640 + 150};
// The two wait beyond opposite sides of the 720-wide canvas, at x 1120 and -400, and at different
// heights, 790 and 270.
constexpr Vec2 kChallengePark{-400, 640 - 370};

// A one-item menu of two pictures cut from one sheet.
Menu* sheetButton(const char* file, const Rect& normalRect, const Rect& selectedRect, Ref* target,
                  MenuHandler handler) {
    Sprite* normal = Sprite::create(file, normalRect);
    Sprite* selected = Sprite::create(file, selectedRect);
    return Menu::create(MenuItemSprite::create(normal, selected, target, handler));
}

}  // namespace

// ---- scene ----------------------------------------------------------------------------------

SelectModeScene* SelectModeScene::create() { return stage::autoreleaseIfInit(new SelectModeScene()); }

bool SelectModeScene::init() {
    if (!Scene::init()) return false;
    m_layer = SelectModeLayer::create();
    if (!m_layer) return false;
    // A reference besides the one addChild takes, so the pointer getLayer returns lasts as long as
    // the scene; the destructor gives it back.
    m_layer->retain();
    addChild(m_layer);
    return true;
}

SelectModeScene::~SelectModeScene() {
    // m_layer is still null if init failed before creating it.
    if (m_layer) m_layer->release();
}

// ---- layer ----------------------------------------------------------------------------------

SelectModeLayer* SelectModeLayer::create() { return stage::autoreleaseIfInit(new SelectModeLayer()); }

// The title theme, if it plays, goes on here: set-up stops no music.
bool SelectModeLayer::init() {
    if (!LayerColor::initWithColor(Color4B(255, 255, 255, 255))) return false;
    setKeypadEnabled(true);
    setKeyboardEnabled(true);
    const float ratio = Utils::getInstace()->getRatio();

    Sprite* background = Sprite::create("gfx/Background.jpg");
    background->setPosition(360, 640);
    addChild(background);
    extendToScreen(background, Cover::KeepShape);

    Sprite* heading = Sprite::create("gfx/TitleSelectMode.jpg");
    // Half the picture's height below 1280 puts its top edge exactly at the top of the canvas.
    heading->setPosition(360, 1280 - heading->getContentSize().height / 2);
    addChild(heading);

    // Turns the other way from the title's.
    Sprite* overlay = Sprite::create("gfx/DotImageColor.png");
    overlay->setPosition(360, 640);
    overlay->setScale(900);
    overlay->setRotation(30);
    overlay->setOpacity(30);
    overlay->runAction(RepeatForever::create(RotateBy::create(1, -1)));
    addChild(overlay);

    Menu* classic = sheetButton("gfx/SelectMode.png", Rect(0, 0, 600, 600), Rect(600, 0, 600, 600), this,
                                menuHandler(&SelectModeLayer::classicButtonCallBack));
    // Gets no position here; reset() places both mode buttons once the band is known.
    addChild(classic, 0, kTagClassic);
    Menu* challenge = sheetButton("gfx/SelectMode.png", Rect(0, 600, 600, 600), Rect(600, 600, 600, 600), this,
                                  menuHandler(&SelectModeLayer::challengeButtonCallBack));
    addChild(challenge, 0, kTagChallenge);

    // The back arrow is the play screen's arrow turned to face left.
    Sprite* backNormal = Sprite::create("gfx/Buttons.png", Rect(280, 0, 140, 140));
    backNormal->setFlipX(true);
    Sprite* backSelected = Sprite::create("gfx/Buttons.png", Rect(280, 0, 140, 140));
    backSelected->setFlipX(true);
    // At 1.1 the 140-wide picture grows by 14, so half of that, 7, is the offset that centres it
    // below.
    backSelected->setScale(1.1f);
    Menu* back = Menu::create(MenuItemSprite::create(backNormal, backSelected, this,
                                                     menuHandler(&SelectModeLayer::backButtonCallBack)));
    // Keep the enlarged picture centred on the normal one.
    backSelected->setPosition(-7, -7);
    back->setPosition(100, 210);
    addChild(back);

    Sprite* strip = Sprite::create("gfx/DotImageColor.png");
    strip->setPosition(360, 60);
    strip->setScale(720, 60);
    strip->setOpacity(150);
    addChild(strip);

    classic->setScale(0.9f);
    challenge->setScale(0.9f);

    struct Band { float headingDown, stripUp, buttonScale; Vec2 backBy; float classicShift, challengeShift, classicX, challengeX; };
    // These starting values hold for the tallest screens, and for a ratio of 0 or less, which no
    // branch matches.
    Band band = {0, 0, 0.9f, Vec2(0, 0), -25, 25, 220, 430};
    // The tests run from tall screens to squat ones, so their order matters: a ratio of 1.6 fails
    // the first two and takes the third band, with buttons at 0.77. The empty branch keeps the
    // starting values.
    if (ratio == 1.777f || ratio > 1.778f) {
    } else if (ratio == 1.666f || ratio > 1.667f) {
        band = {20, 30, 0.9f, Vec2(10, 10), -35, 30, 220, 430};
    } else if (ratio >= 1.5f) {
        band = {80, 90, 0.77f, Vec2(20, 90), -150, -30, 160, 400};
    } else if (ratio > 0) {
        band = {140, 150, 0.7f, Vec2(20, 160), -230, -50, 120, 390};
    }
    // The band's offset goes in first; raiseToScreenTop then adds its rise to the resulting
    // position, and only where the safe rectangle reaches above the canvas.
    heading->setPositionY(heading->getPositionY() - band.headingDown);
    raiseToScreenTop(heading);
    strip->setPositionY(strip->getPositionY() + band.stripUp);
    extendAcrossScreen(strip);
    classic->setScale(band.buttonScale);
    challenge->setScale(band.buttonScale);
    back->setPosition(back->getPosition() + band.backBy);
    // reset() and animationIn() read these four fields, so they must be filled before the calls
    // below.
    m_classicShift = band.classicShift;
    m_challengeShift = band.challengeShift;
    m_classicX = band.classicX;
    m_challengeX = band.challengeX;

    reset();
    animationIn();
    return true;
}

// Parks the mode buttons off screen at their band's heights.
void SelectModeLayer::reset() {
    // In the squattest band the heights come to 790 - 230 = 560 for Classic and 270 - 50 = 220 for
    // Challenge. The slides keep whatever height is set here.
    getChildByTag(kTagClassic)->setPosition(kClassicPark.x, kClassicPark.y + m_classicShift);
    getChildByTag(kTagChallenge)->setPosition(kChallengePark.x, kChallengePark.y + m_challengeShift);
}

// Needs reset() first, since it reads the height from each button. Both wait half a second, then
// slide to the band's resting x.
void SelectModeLayer::animationIn() {
    Node* classic = getChildByTag(kTagClassic);
    Node* challenge = getChildByTag(kTagChallenge);
    classic->runAction(Sequence::create(DelayTime::create(0.5f), slideTo(m_classicX, classic->getPositionY())));
    challenge->runAction(
        Sequence::create(DelayTime::create(0.5f), slideTo(m_challengeX, challenge->getPositionY())));
}

// Stops the music and sends the buttons back to where they were parked. It does not change the
// scene; the button callbacks do that.
void SelectModeLayer::animationOut() {
    SoundManager::getInstance()->SMStopMusic();
    Node* classic = getChildByTag(kTagClassic);
    Node* challenge = getChildByTag(kTagChallenge);
    classic->runAction(slideTo(kClassicPark.x, classic->getPositionY()));
    challenge->runAction(slideTo(kChallengePark.x, challenge->getPositionY()));
}

// The flags go after setMode, which clears them; the play scene is made before the buttons leave.
void SelectModeLayer::classicButtonCallBack(Ref*) {
    LevelSelect* state = LevelSelect::getInstance();
    state->setMode(1);
    state->m_speedUp = true;
    state->m_risingRows = false;
    state->m_scoreToTime = false;
    click();
    if (GamePlayScene* scene = GamePlayScene::create()) Director::getInstance()->replaceScene(scene);
    animationOut();
}

void SelectModeLayer::challengeButtonCallBack(Ref*) {
    LevelSelect* state = LevelSelect::getInstance();
    state->setMode(2);
    // All three flags are on here, while Classic sets only m_speedUp.
    state->m_speedUp = true;
    state->m_risingRows = true;
    state->m_scoreToTime = true;
    click();
    if (GamePlayScene* scene = GamePlayScene::create()) Director::getInstance()->replaceScene(scene);
    animationOut();
}

void SelectModeLayer::backButtonCallBack(Ref*) {
    animationOut();
    click();
    if (NewGameScene* scene = NewGameScene::create())
        Director::getInstance()->replaceScene(TransitionFade::create(0.7f, scene, Color3B::BLACK));
}

// The focus object handles the key for this layer, and its answer is passed on as the result.
bool SelectModeLayer::keyPressed(Key key) { return m_keyFocus.keyPressed(key, this); }

void SelectModeLayer::keyBackClicked() { backButtonCallBack(this); }

// The title screen: four big buttons fly in from the sides, two small ones sit at the bottom;
// the options, rate, exit and records popups open over it.
#include "screens/NewGameLayer.h"

#include "play/TextureManager.h"
#include "progress/AdventureWorldLayer.h"
#include "screens/ExitLayer.h"
#include "screens/OptionLayer.h"
#include "screens/RateLayer.h"
#include "screens/LeaderboardLayer.h"
#include "screens/RecordsLayer.h"
#include "screens/ScreenEdges.h"
#include "screens/SelectModeLayer.h"
#include "screens/StoreNotice.h"
#include "services/AdsManager.h"
#include "services/Scoreloop.h"
#include "services/SoundManager.h"
#include "services/Utils.h"

using namespace stage;

namespace {

// A sound or the music as a step of an action sequence, so that it obeys the options.
FiniteTimeAction* soundStep(const char* file) {
    // The step holds only the pointer, and it is read when the sequence gets there, long after
    // this function has returned. So file must outlive the sequence: a string literal does, the
    // c_str() of a local string would not.
    return CallFuncND::create([](Node* n, void* f) { SoundManager::getInstance()->SMPlaySound(n, f); },
                              const_cast<char*>(file));
}
FiniteTimeAction* musicStep(const char* file) {
    return CallFuncND::create([](Node* n, void* f) { SoundManager::getInstance()->SMPlayMusic(n, f); },
                              const_cast<char*>(file));
}

void click() { SoundManager::getInstance()->SMPlaySoundE("sfx/SelectSound.ogg"); }

// The Y at which each big button enters and leaves.
constexpr float kPlayY = 870, kAdventureY = 755, kLeaderboardY = 640, kOptionsY = 525;

}  // namespace

// ---- scene ----------------------------------------------------------------------------------

NewGameScene* NewGameScene::create() { return stage::autoreleaseIfInit(new NewGameScene()); }

bool NewGameScene::init() {
    if (!Scene::init()) return false;
    // create() runs the layer's whole set-up, including starting the fly-in, before the layer has
    // a parent. A null result makes this init fail too.
    m_layer = NewGameLayer::create();
    if (!m_layer) return false;
    // The scene holds its own reference besides the one addChild takes, so the pointer getLayer()
    // hands out stays valid even if the layer is removed from the scene. The destructor gives this
    // reference back.
    m_layer->retain();
    addChild(m_layer);
    return true;
}

NewGameScene::~NewGameScene() {
    // m_layer is still null when init stopped early, at Scene::init or at the layer's creation.
    if (m_layer) m_layer->release();
}

// ---- layer ----------------------------------------------------------------------------------

NewGameLayer* NewGameLayer::create() { return stage::autoreleaseIfInit(new NewGameLayer()); }

bool NewGameLayer::init() {
    if (!LayerColor::initWithColor(Color4B(255, 255, 255, 255))) return false;
    // Silences whatever the previous screen was playing; the title theme starts later, as the last
    // step of the play button's sequence in animationIn.
    SoundManager::getInstance()->SMStopMusic();
    setKeypadEnabled(true);
    setKeyboardEnabled(true);
    const float ratio = Utils::getInstace()->getRatio();
    Utils* utils = Utils::getInstace();

    Sprite* background = Sprite::createWithTexture(TextureManager::getInstance()->m_background);
    background->setPosition(360, 640);
    // Children with the same z order are drawn in the order they are added. The background must
    // come first, then the title, then the faint overlay that tints both; the big buttons, added
    // after them, stay untinted.
    addChild(background);
    extendToScreen(background, Cover::KeepShape);

    Sprite* title = Sprite::create("gfx/Title.png");
    title->setPosition(360, 1280 - title->getContentSize().height / 2);
    addChild(title);

    Sprite* overlay = Sprite::create("gfx/DotImageColor.png");
    overlay->setPosition(360, 640);
    overlay->setScale(900);
    overlay->setRotation(30);
    overlay->setOpacity(30);
    // One degree each second, so a full turn takes six minutes. The scale of 900 set above is
    // replaced near the end of init by the value chosen for the screen's shape.
    overlay->runAction(RepeatForever::create(RotateBy::create(1, 1)));
    addChild(overlay);

    struct Big { float sheetY; float x, y; int tag; MenuHandler handler; };
    // Each row is one 100-point strip of the shared button sheet, starting at sheetY. The x values
    // lie outside the 720-point width: art 393 wide centred on -200 ends at -3.5, and centred on
    // 920 it begins at 723.5. The buttons are therefore out of sight until animationIn moves them
    // to x 360.
    const Big bigs[] = {
        {0, -200, kPlayY, kTagPlay, menuHandler(&NewGameLayer::playButtonCallBack)},
        {900, 920, kAdventureY, kTagAdventure, menuHandler(&NewGameLayer::adventureButtonCallBack)},
        {100, -200, kLeaderboardY, kTagLeaderboard, menuHandler(&NewGameLayer::leaderBoardCallBack)},
        {300, 920, kOptionsY, kTagOptions, menuHandler(&NewGameLayer::optionButtonCallBack)},
    };
    for (const Big& b : bigs) {
        const Rect rect(0, b.sheetY, 393, 100);
        Menu* menu = utils->creataNormalButton("gfx/Menu_Button.png", "gfx/Menu_Button.png", this, b.handler, rect,
                                               rect, true, Vec2(0, 0));
        menu->setPosition(b.x, b.y);
        // animationIn and animationOut find the buttons by these tags and use the result without a
        // null check, so all four must be added, each with its own tag, before either runs.
        addChild(menu, 0, b.tag);
    }

    Menu* rate = utils->creataNormalButton("gfx/MenuButton2.png", "gfx/MenuButton2.png", this,
                                           menuHandler(&NewGameLayer::rateButtonCallBack), Rect(0, 0, 84, 84),
                                           Rect(0, 0, 84, 84), true, Vec2(-2, -2));
    rate->setPosition(80, 220);
    addChild(rate, 3, kTagRate);

    Menu* more = utils->creataNormalButton("gfx/MoreGame.png", "gfx/MoreGame.png", this,
                                           menuHandler(&NewGameLayer::moreButtonCallBack), Rect(0, 0, 263, 84),
                                           Rect(0, 0, 263, 84), true, Vec2(-2, -2));
    more->setPosition(550, 220);
    addChild(more, 3);

    Sprite* strip = Sprite::create("gfx/DotImageColor.png");
    strip->setPosition(360, 60);
    strip->setScale(720, 60);
    strip->setOpacity(150);
    addChild(strip);

    Sprite* rightBox = Sprite::create("gfx/Box1.png");
    // Half the picture's width plus 10 leaves a 10-point margin at the right edge; the left box
    // mirrors it.
    rightBox->setPosition(720 - rightBox->getContentSize().width / 2 - 10, 80);
    addChild(rightBox);

    Sprite* leftBox = Sprite::create("gfx/Box2.png");
    leftBox->setPosition(leftBox->getContentSize().width / 2 + 10, 80);
    addChild(leftBox);

    addChild(StoreNotice::create(), 20);           // says when progress cannot be saved

    // Shorter screens: the small buttons rise, the title comes down, the bottom row rises.
    struct Band { float smallY, titleDown, bottomUp, overlayScale; };
    // The branches below run from the longest screens to the shortest and the first match wins, so
    // their order matters. A ratio of 1.6 fails the first two and takes the 1.5 band: small
    // buttons at 280, title 80 lower, strip from 60 to 150, boxes from 80 to 170. A ratio of zero
    // or less matches none and keeps these starting values.
    Band band = {220, 0, 0, 900};                  // 9:16 and longer: as built
    if (ratio == 1.777f || ratio > 1.778f) {
    } else if (ratio == 1.666f || ratio > 1.667f) {
        band = {230, 20, 30, 900};
    } else if (ratio >= 1.5f) {
        band = {280, 80, 90, 750};
    } else if (ratio > 0) {
        band = {290, 140, 150, 700};
    }
    const auto [smallY, titleDown, bottomUp, overlayScale] = band;
    rate->setPositionY(smallY);
    more->setPositionY(smallY);
    title->setPositionY(title->getPositionY() - titleDown);
    for (Node* n : {static_cast<Node*>(strip), static_cast<Node*>(rightBox), static_cast<Node*>(leftBox)})
        n->setPositionY(n->getPositionY() + bottomUp);
    overlay->setScale(overlayScale);
    extendAcrossScreen(strip);

    // Comes after the buttons are added, because it looks them up by tag.
    animationIn();
    AdsManager::getInstance()->showMobileCoreStickeez();
    return true;
}

// The big buttons fly in one after another; the title theme follows 3.5 s after set-up.
void NewGameLayer::animationIn() {
    // The elastic ease carries a button past x 360 and back before it settles, all within the one
    // second.
    auto moveIn = [](float y) { return EaseElasticOut::create(MoveTo::create(1.0f, Vec2(360, y)), 0.6f); };
    // The sound steps take no time, so the theme starts at 0.5 + 1.0 + 2.0 = 3.5 s. Changing any
    // of these delays moves the music too.
    getChildByTag(kTagPlay)->runAction(Sequence::create(DelayTime::create(0.5f), soundStep("sfx/Move.ogg"),
                                                        soundStep("sfx/TitleSFX.ogg"), moveIn(kPlayY),
                                                        DelayTime::create(2.0f), musicStep("sfx/TitleTheme.mp3")));
    getChildByTag(kTagAdventure)->runAction(Sequence::create(DelayTime::create(0.6f), moveIn(kAdventureY)));
    getChildByTag(kTagLeaderboard)->runAction(Sequence::create(DelayTime::create(0.7f), moveIn(kLeaderboardY)));
    getChildByTag(kTagOptions)->runAction(Sequence::create(DelayTime::create(0.8f), moveIn(kOptionsY)));
}

// The big buttons leave to alternate sides, a little apart.
void NewGameLayer::animationOut() {
    // The end points, -300 and 1020, are 100 points farther out than the places the buttons came
    // from. Each button keeps its own height, so it only slides sideways.
    auto moveOut = [](float x, float y) { return EaseElasticOut::create(MoveTo::create(0.7f, Vec2(x, y)), 1.3f); };
    getChildByTag(kTagPlay)->runAction(moveOut(-300, kPlayY));
    getChildByTag(kTagAdventure)->runAction(Sequence::create(DelayTime::create(0.05f), moveOut(1020, kAdventureY)));
    getChildByTag(kTagLeaderboard)->runAction(Sequence::create(DelayTime::create(0.1f), moveOut(-300, kLeaderboardY)));
    getChildByTag(kTagOptions)->runAction(Sequence::create(DelayTime::create(0.15f), moveOut(1020, kOptionsY)));
}

// Title buttons still receive touches under a popup, so each handler checks first (asking
// builds no popup that was never opened).
bool NewGameLayer::anyPopupOpen() const {
    // A popup added to the title must also be listed in optionButtonCallBack, which has its own
    // shorter check, and in keyPressed and keyBackClicked.
    return OptionLayer::isShown() || RateLayer::isShown() || ExitLayer::isShown() || RecordsLayer::isShown() ||
           LeaderboardLayer::isShown();
}

void NewGameLayer::playButtonCallBack(Ref*) {
    if (anyPopupOpen()) return;
    // The slide starts on the outgoing scene and lasts 0.7 s, as long as the fade, so the buttons
    // are seen leaving while the screen changes.
    animationOut();
    click();
    if (SelectModeScene* scene = SelectModeScene::create())
        Director::getInstance()->replaceScene(TransitionFade::create(0.7f, scene, Color3B::BLACK));
}

void NewGameLayer::adventureButtonCallBack(Ref*) {
    if (anyPopupOpen()) return;
    animationOut();
    click();
    if (AdventureWorldScene* scene = AdventureWorldScene::create())
        Director::getInstance()->replaceScene(TransitionFade::create(0.7f, scene, Color3B::BLACK));
}

void NewGameLayer::leaderBoardCallBack(Ref*) {
    if (anyPopupOpen()) return;
    // Unlike the options and rate handlers, this one adds no popup itself; what opens is decided
    // behind this call.
    Scoreloop::getInstance()->openLeaderBoard();
}

// Pressed again while the options are open, it only clicks.
void NewGameLayer::optionButtonCallBack(Ref*) {
    // OptionLayer is left out of this check on purpose: with the options open the press goes on to
    // the click and stops at isOpen() below, before the single instance could be added to a parent
    // a second time.
    if (RateLayer::isShown() || ExitLayer::isShown() || RecordsLayer::isShown() || LeaderboardLayer::isShown())
        return;
    click();
    OptionLayer* options = OptionLayer::getInstance();
    if (options->isOpen()) return;
    // Added before animationIn, which stretches the popup's dim to the screen edges from where it
    // now sits. Z order 10 puts it over the title's buttons (0 and 3) and under the store notice
    // (20).
    addChild(options, 10);
    options->animationIn();
}

void NewGameLayer::rateButtonCallBack(Ref*) {
    if (anyPopupOpen()) return;
    click();
    RateLayer* rate = RateLayer::getInstance();
    // No isOpen() test is needed here, since anyPopupOpen() has already ruled out a rate popup
    // with a parent.
    addChild(rate, 10);
    rate->animationIn();
}

void NewGameLayer::moreButtonCallBack(Ref*) {
    if (anyPopupOpen()) return;
    AdsManager::getInstance()->showMobileCoreWall(1);
}

// The keys work on the open popup's buttons, else on the title's own.
bool NewGameLayer::keyPressed(Key key) {
    // With a popup open, the search for buttons starts at that popup, so the keys cannot press a
    // title button beneath it. getInstance() is called only after isShown() says yes, so a key
    // press builds no popup.
    Node* root = this;
    if (OptionLayer::isShown()) root = OptionLayer::getInstance();
    else if (RateLayer::isShown()) root = RateLayer::getInstance();
    else if (ExitLayer::isShown()) root = ExitLayer::getInstance();
    else if (RecordsLayer::isShown()) root = RecordsLayer::getInstance();
    else if (LeaderboardLayer::isShown()) root = LeaderboardLayer::getInstance();
    return m_keyFocus.keyPressed(key, root);
}

// Closes the first open popup (records, leaderboard, options, rate, exit), else asks whether to
// leave.
void NewGameLayer::keyBackClicked() {
    if (RecordsLayer::isShown()) {
        RecordsLayer::getInstance()->closeButtonCallBack(this);
    } else if (LeaderboardLayer::isShown()) {
        LeaderboardLayer::getInstance()->closeButtonCallBack(this);
    } else if (OptionLayer::isShown()) {
        // Uses the popup's own close handler, so the back key gives the same click and shrinking
        // as a touch. The popup counts as shown until exit() detaches it 0.2 s later, and until
        // then the title's buttons stay blocked.
        OptionLayer::getInstance()->closeButtonCallBack(this);
    } else if (RateLayer::isShown()) {
        RateLayer::getInstance()->noButtonCallBack(this);
    } else if (ExitLayer::isShown()) {
        ExitLayer::getInstance()->noButtonCallBack(this);
    } else {
        // Reached only when the exit popup has no parent, so adding it here is valid.
        ExitLayer* exitPopup = ExitLayer::getInstance();
        addChild(exitPopup, 10);
        exitPopup->animationIn();
    }
}

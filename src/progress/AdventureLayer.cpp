// The level grid of one Adventure world.
#include "progress/AdventureLayer.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "play/GamePlayLayer.h"
#include "play/TextureManager.h"
#include "progress/AdventureWorldLayer.h"
#include "progress/LevelSelect.h"
#include "services/SoundManager.h"
#include "services/Utils.h"

using namespace stage;

namespace {

// Builds the level grid of the world held in LevelSelect and starts the play scene for the level
// pressed. init picks a layout by the screen's shape, then adds the pictures and buttons from back
// to front, reading the progress from LevelSelect on the way. A button carries its level number as
// its tag; the press handler reads it back, stores it in LevelSelect and replaces the scene. The
// scene class holds the layer with a reference of its own until it is destroyed.
const Color3B kBlue(41, 114, 181);
// Indexed by the world number minus one.
const char* const kWorldTitles[3] = {"gfx/AmatuerTitle.jpg", "gfx/ProTitle.jpg", "gfx/MasterTitle.jpg"};

// The layout of one screen-shape class.
struct GridBand {
    // x0 and y0 place the first button; dx and dy are the steps between columns and between rows.
    float buttonScale, x0, dx, y0, dy;
    // titleDrop lowers the title from the top edge, barRise lifts the bottom bar above its base
    // height of 60, and totalY is the height of the score strip's middle line.
    float titleDrop, barRise, totalY;
    Vec2 backMenu;
    float backScale;
};

// The tests run from the highest ratio down and the first match wins: 1.7 fails the first and
// takes the second, 1.6 takes the third, and 1.33 falls through to the last.
GridBand bandFor(float ratio) {
    if (ratio == 1.777f || ratio > 1.778f) return {1, 120, 160, 960, 150, 0, 0, 210, Vec2(100, 210), 1};
    if (ratio == 1.666f || ratio > 1.667f) return {1, 120, 160, 960, 150, 20, 30, 210, Vec2(100, 220), 1};
    if (ratio >= 1.5f) return {0.93f, 110, 150, 880, 130, 80, 90, 250, Vec2(100, 260), 1};
    return {0.9f, 90, 150, 810, 110, 140, 150, 290, Vec2(60, 250), 0.9f};
}

// The total strip is a tab on the right edge of the screen, 400 points wide; a label too long
// for it widens it to the left, as far as the back button allows, and past that is made
// smaller.
constexpr float kStripWidth = 400, kStripHeight = 66;
constexpr float kLabelInset = 20;    // from the strip's right end to the label's
constexpr float kLabelMargin = 8;    // strip left of a widened label: what three digits have
constexpr float kBackGap = 10;       // between the back button and the strip
constexpr float kBackHalfWidth = 70;  // the back picture is 140 points wide

void playEffect(const char* file) { SoundManager::getInstance()->SMPlaySoundE(file); }

}  // namespace

AdventureLayer* AdventureLayer::create() { return stage::autoreleaseIfInit(new AdventureLayer()); }

bool AdventureLayer::init() {
    if (!LayerColor::initWithColor(Color4B(255, 255, 255, 255))) return false;
    setKeypadEnabled(true);
    setKeyboardEnabled(true);
    setTouchEnabled(true);

    Size win = Director::getInstance()->getWinSize();
    float w = win.width, h = win.height;
    GridBand band = bandFor(Utils::getInstace()->getRatio());
    LevelSelect* select = LevelSelect::getInstance();

    auto* background = Sprite::create("gfx/BackgroundBlack.jpg");
    background->setPosition(w / 2, h / 2);
    addChild(background);
    extendToScreen(background, Cover::KeepShape);

    auto* tint = Sprite::create("gfx/DotImageColor.png");
    tint->setColor(kBlue);
    tint->setScale(1280);
    tint->setPosition(360, 640);
    tint->setOpacity(220);
    addChild(tint);
    extendToScreen(tint, Cover::Stretch);

    // The world number serves as an index here, so it is checked first; with any other number the
    // screen is built without a title.
    if (select->m_world >= 1 && select->m_world <= 3) {
        auto* title = Sprite::create(kWorldTitles[select->m_world - 1]);
        title->setPosition(w / 2, h - title->getContentSize().height / 2 - band.titleDrop);
        addChild(title);
    }

    // The strip keeps to the screen's right edge, which lies past the canvas on wide screens.
    const Rect screen = visibleRectIn(this);
    // The half point of slack keeps a rounding difference from counting as a wider screen: on a
    // canvas 720 wide, a visible edge at 720.3 still gives 720.
    const float right = screen.getMaxX() > w + 0.5f ? screen.getMaxX() : w;
    auto* total = Label::create("Total Score: " + std::to_string(select->getTotalScore(select->m_world)),
                                "fonts/Myriad Apple.ttf", 45);
    // Anchored at its right end, so a longer score grows to the left and shrinking it leaves the
    // right end in place.
    total->setAnchorPoint(Vec2(1, 0.5f));
    // The label keeps inside the safe area while the strip runs on to the edge, so a screen
    // cut-out does not cover the digits.
    const float labelRight = std::min(right, Director::getInstance()->getSafeRect().getMaxX()) - kLabelInset;
    total->setPosition(labelRight, band.totalY);
    // The leftmost point the strip may reach; in the first band this is 100 + 70 * 1 + 10 = 180.
    const float leftmost = band.backMenu.x + kBackHalfWidth * band.backScale + kBackGap;
    // With the right edge at 720 and inside the safe area, the label ends at 700, which leaves 700
    // - 8 - 180 = 512 points.
    const float room = labelRight - kLabelMargin - leftmost;
    const float labelWidth = total->getContentSize().width;
    if (labelWidth > room) total->setScale(room / labelWidth);
    // Inset, label and margin together, but at least 400. With an inset of 20, a label of 300
    // needs 328 and the strip stays at 400; a label of 450 widens it to 478.
    const float stripWidth =
        std::max(kStripWidth, right - labelRight + std::min(labelWidth, room) + kLabelMargin);

    auto* strip = Sprite::create("gfx/DotImageColor.png");
    strip->setColor(Color3B::BLACK);
    strip->setAnchorPoint(Vec2(1, 0.5f));
    // The scale factors are given as a size in points, which relies on the picture being one point
    // wide and high.
    strip->setScale(stripWidth, kStripHeight);
    strip->setPosition(right, band.totalY);
    strip->setOpacity(180);
    // The strip goes in before the label so that the label is drawn over it, although the label
    // had to be made first to give the strip its width.
    addChild(strip);
    addChild(total);

    // Kept ahead of the progress reads below, which pass LevelSelect neither a mode nor a world.
    select->setMode(3);
    int complete = select->getLevelComplete();
    int stars[24];
    // Levels count from 1 and the array from 0: the stars of level 7 are at index 6.
    for (int level = 1; level <= 24; ++level) stars[level - 1] = select->getLevelStar(level);

    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 4; ++c) {
            // Numbered row by row from the top left: r = 2, c = 1 gives 4 * 2 + 1 + 1 = 10.
            int n = 4 * r + c + 1;
            // A level is open once the one before it is complete. With complete = 5, level 6 is
            // open (5 > 5 is false) and level 7 is locked (6 > 5).
            Menu* menu = createLevelButton(n, n - 1 > complete, stars[n - 1]);
            menu->setScale(band.buttonScale);
            // Heights grow upwards, so the rows are subtracted: in the first band level 10 stands
            // at 120 + 160 = 280 across and 960 - 300 = 660 up.
            menu->setPosition(band.x0 + band.dx * c, band.y0 - band.dy * r);
            addChild(menu);
        }

    auto* normal = Sprite::create("gfx/Buttons.png", Rect(280, 0, 140, 140));
    normal->setFlipX(true);
    auto* pressed = Sprite::create("gfx/Buttons.png", Rect(280, 0, 140, 140));
    pressed->setFlipX(true);
    pressed->setScale(1.1f);
    auto* back = MenuItemSprite::create(normal, pressed, this, menuHandler(&AdventureLayer::backButtonCallBack));
    Menu* backMenu = Menu::create(back);
    backMenu->setPosition(band.backMenu);
    backMenu->setScale(band.backScale);
    addChild(backMenu);

    auto* bar = Sprite::create("gfx/DotImageColor.png");
    bar->setScale(w, 60);
    bar->setOpacity(150);
    bar->setPosition(w / 2, 60 + band.barRise);
    addChild(bar);
    extendAcrossScreen(bar);
    return true;
}

// One picture of a level button: the plate, the number or the lock, and three star marks.
Sprite* AdventureLayer::createLevelPicture(int level, bool locked, int stars) {
    TextureManager* textures = TextureManager::getInstance();
    // Both plates lie side by side in one picture, the open one at 0 and the locked one at 115.
    auto* plate = Sprite::createWithTexture(textures->m_adventureLevelButton,
                                            locked ? Rect(115, 0, 115, 115) : Rect(0, 0, 115, 115));
    if (locked) {
        auto* lock = Sprite::createWithTexture(textures->m_adventureLevelImage, Rect(0, 0, 60, 60));
        lock->setPosition(57, 77);
        plate->addChild(lock);
    } else {
        Sprite* number = Utils::getInstace()->creatNumberLevel(level);
        number->setPosition(57, 75);
        plate->addChild(number);
    }
    const float starX[3] = {25, 57, 89};
    const int earned = locked ? 0 : stars;   // a locked level shows none, whatever is stored
    for (int k = 0; k < 3; ++k) {
        // Earned marks fill from the left: with two stars, k = 0 and 1 take the cut at 30 and k =
        // 2 the cut at 0.
        Rect cut = k < earned ? Rect(30, 60, 30, 30) : Rect(0, 60, 30, 30);
        auto* mark = Sprite::createWithTexture(textures->m_adventureLevelImage, cut);
        mark->setPosition(starX[k], 22);
        plate->addChild(mark);
    }
    return plate;
}

Menu* AdventureLayer::createLevelButton(int level, bool locked, int stars) {
    // Two separate pictures are needed, as a node has one parent and the pressed one is moved and
    // enlarged on its own.
    Sprite* normal = createLevelPicture(level, locked, stars);
    Sprite* pressed = createLevelPicture(level, locked, stars);
    auto* item = MenuItemSprite::create(normal, pressed, this, menuHandler(&AdventureLayer::levelButtonCallBack));
    pressed->setPosition(-5, -5);
    pressed->setScale(1.1f);
    // levelButtonCallBack learns the level from this tag.
    item->setTag(level);
    Menu* menu = Menu::create(item);
    // The lock works only through the disabled menu; the callback does not check it again.
    menu->setEnabled(!locked);
    return menu;
}

void AdventureLayer::reset() {}
void AdventureLayer::animationIn() {}
void AdventureLayer::animationOut() { SoundManager::getInstance()->SMStopMusic(); }

void AdventureLayer::levelButtonCallBack(Ref* sender) {
    int level = static_cast<Node*>(sender)->getTag();
    // Stored before the play scene is created, so the choice is already in place while that scene
    // is being built.
    LevelSelect::getInstance()->setLevel(level);
    playEffect("sfx/SelectSound.ogg");
    // If the scene cannot be made, the grid stays on screen.
    if (GamePlayScene* scene = GamePlayScene::create()) Director::getInstance()->replaceScene(scene);
    std::printf("Level: %d\n", level);
}

void AdventureLayer::backButtonCallBack(Ref*) {
    animationOut();
    playEffect("sfx/SelectSound.ogg");
    if (AdventureWorldScene* scene = AdventureWorldScene::create())
        Director::getInstance()->replaceScene(TransitionFade::create(0.7f, scene, Color3B::BLACK));
}

bool AdventureLayer::keyPressed(Key key) { return m_keyFocus.keyPressed(key, this); }

void AdventureLayer::keyBackClicked() { backButtonCallBack(this); }

// ---- the scene ----------------------------------------------------------------------------

AdventureScene* AdventureScene::create() { return stage::autoreleaseIfInit(new AdventureScene()); }

bool AdventureScene::init() {
    if (!Scene::init()) return false;
    m_layer = AdventureLayer::create();
    if (!m_layer) return false;
    // A reference besides the one held by the parent, so the pointer from getLayer stays valid as
    // long as the scene does.
    m_layer->retain();
    addChild(m_layer);
    return true;
}

AdventureScene::~AdventureScene() {
    // Null when init stopped before the layer was made.
    if (m_layer) m_layer->release();
}

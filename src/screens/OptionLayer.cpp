// The options popup: five switch rows on a board, a close button and a restore button that
// turns them all back on. A switch reaches the store the moment it flips: the store's writes
// never hold up a frame, and the game may end in any way with the popup still open (the
// window closed, the page left, the phone ending the application in the background).
#include "screens/OptionLayer.h"

#include <array>

#include "progress/FileOperation.h"
#include "services/SoundManager.h"
#include "services/Utils.h"

using namespace stage;

namespace {

const char* const kKeys[5] = {
    "sd_vantreolite_data_option_music",   "sd_vantreolite_data_option_sfx",
    "sd_vantreolite_data_option_gesture", "sd_vantreolite_data_option_rotate",
    "sd_vantreolite_data_option_forecast",
};

// Row buttons and check boxes, top to bottom, in the board's own coordinates.
const Vec2 kRowPositions[5] = {{267, 576}, {267, 485}, {267, 394}, {267, 303}, {267, 212}};
const Vec2 kBoxPositions[5] = {{480, 573}, {480, 482}, {480, 391}, {480, 300}, {480, 209}};

// "Right" and "Left" end here, clear of the turning row's check box (whose frame is drawn a
// little inside its 100-point picture).
const float kDirectionRight = 426;

}  // namespace

OptionLayer* OptionLayer::m_sInstance = nullptr;

// The single instance, made once and kept until the process ends. It reads the switches at
// once (the whole game reads them here); its board is built when it is first shown, so that
// asking for a switch never costs the frame the building of the board and its text.
OptionLayer* OptionLayer::getInstance() {
    if (!m_sInstance) {
        m_sInstance = create();
        m_sInstance->retain();
        m_sInstance->initOption();
    }
    return m_sInstance;
}

bool OptionLayer::isShown() { return m_sInstance && m_sInstance->isOpen(); }

void OptionLayer::destroyInstance() {
    stage::releaseSingleInstance(m_sInstance);
}

OptionLayer* OptionLayer::create() { return stage::autoreleaseIfInit(new OptionLayer()); }

bool OptionLayer::init() { return LayerColor::init(); }

// Reads the switches from the store; the dim, the board and its rows are built when the popup
// is first shown (build()).
void OptionLayer::initOption() {
    FileOperation* store = FileOperation::getInstance();
    m_music = store->loadBool(kKeys[0]);
    m_sfx = store->loadBool(kKeys[1]);
    m_gesture = store->loadBool(kKeys[2]);
    m_rotate = store->loadBool(kKeys[3]);
    m_forecast = store->loadBool(kKeys[4]);
}

void OptionLayer::onEnter() {
    build();
    LayerColor::onEnter();
}

// The dim, the board and its rows, once.
void OptionLayer::build() {
    if (m_board) return;
    m_dim = Sprite::create("gfx/DotImageColor.png");
    m_dim->setPosition(360, 640);
    m_dim->setScale(920, 1480);
    m_dim->setColor(Color3B::BLACK);
    m_dim->setOpacity(150);
    addChild(m_dim, 0, kTagDim);

    m_board = Sprite::create("gfx/OptionBoard.png");
    m_board->setPosition(360, 640);
    addChild(m_board, 0, kTagBoard);
    const Size boardSize = m_board->getContentSize();

    for (int row = 0; row < 5; ++row) {
        Sprite* normal = Sprite::create("gfx/OptionChoose.png");
        normal->setOpacity(0);
        Sprite* selected = Sprite::create("gfx/OptionChoose.png");
        MenuItemSprite* item =
            MenuItemSprite::create(normal, selected, this, menuHandler(&OptionLayer::musicButtonCallBack));
        item->setTag(row + 1);
        Menu* menu = Menu::create(item);
        menu->setPosition(kRowPositions[row]);
        m_board->addChild(menu);

        Sprite* box = Sprite::create("gfx/OptionCheckBox.png", Rect(0, 0, 100, 100));
        box->setPosition(kBoxPositions[row]);
        m_board->addChild(box);

        m_ticks[row] = Sprite::create("gfx/OptionCheckBox.png", Rect(200, 0, 100, 100));
        m_ticks[row]->setPosition(kBoxPositions[row]);
        m_board->addChild(m_ticks[row], 0, kTagTickFirst + row);

        if (row == 2) {
            m_directionLabel = Label::create("Left", "fonts/Myriad Apple.ttf", 45);
            m_directionLabel->setAnchorPoint(Vec2(1, 0.5f));
            m_directionLabel->setPosition(kDirectionRight, 297);
            m_board->addChild(m_directionLabel, 0, kTagDirectionLabel);
        }
    }

    Utils* utils = Utils::getInstace();
    Menu* close = utils->creataNormalButton("gfx/OptionCloseButton.png", "gfx/OptionCloseButton.png", this,
                                            menuHandler(&OptionLayer::closeButtonCallBack), Rect(0, 0, 66, 64),
                                            Rect(0, 0, 66, 64), false, Vec2(0, 0));
    close->setPosition(boardSize.width - 50, boardSize.height - 50);
    m_board->addChild(close);

    Menu* restore = utils->creataNormalButton("gfx/OptionRestore.png", "gfx/OptionRestore.png", this,
                                              menuHandler(&OptionLayer::restoreDefault), Rect(0, 0, 363, 97),
                                              Rect(0, 0, 363, 97), true, Vec2(0, 0));
    restore->setPosition(boardSize.width / 2, 85);
    m_board->addChild(restore);

    showOption();
}

// Ticks follow the switches; the direction label names the turning direction.
void OptionLayer::showOption() {
    if (!m_board) return build();                  // built as the switches are
    const std::array<bool, 5> values = switches();
    for (int row = 0; row < 5; ++row) m_ticks[row]->setVisible(values[row]);
    m_directionLabel->setString(m_rotate ? "Right" : "Left");
}

void OptionLayer::reset() {
    build();
    m_board->setScale(0);
}

// The dim fades in while the board grows from nothing. The popup has just been added to the
// screen that opens it (the title, or the pause menu on a play screen that may be scaled and
// moved): the dim is made to reach every edge from there.
void OptionLayer::animationIn() {
    reset();                                       // built first
    m_dim->setPosition(360, 640);
    m_dim->setScale(920, 1480);
    extendToScreen(m_dim, Cover::Stretch);
    m_dim->setOpacity(0);
    m_dim->runAction(FadeTo::create(0.2f, 150));
    m_board->runAction(ScaleTo::create(0.2f, 1));
}

// The dim fades out while the board shrinks away; then the popup leaves.
void OptionLayer::animationOut() {
    build();
    m_dim->runAction(FadeTo::create(0.2f, 0));
    m_board->runAction(Sequence::create(ScaleTo::create(0.2f, 0), CallFunc::create(this, &OptionLayer::exit)));
}

void OptionLayer::exit() {
    if (getParent()) removeFromParentAndCleanup(true);
}

// One handler for the five rows: the row button's tag says which switch flips; the store has
// it at once.
void OptionLayer::musicButtonCallBack(Ref* sender) {
    SoundManager::getInstance()->SMPlaySoundE("sfx/SelectSound.ogg");
    const int tag = sender ? static_cast<Node*>(sender)->getTag() : 0;
    switch (tag) {
    case 1:
        m_music = !m_music;
        // Music is switched by volume: a theme already playing goes on, silent or audible.
        SoundManager::getInstance()->SetVolume(m_music ? 1.0f : 0.0f);
        break;
    case 2: m_sfx = !m_sfx; break;
    case 3: m_gesture = !m_gesture; break;
    case 4: m_rotate = !m_rotate; break;
    case 5: m_forecast = !m_forecast; break;
    default: break;
    }
    if (tag >= 1 && tag <= 5) FileOperation::getInstance()->saveBool(kKeys[tag - 1], switches()[tag - 1]);
    showOption();
}

// All five back on. Music on means full volume, as its row makes it: a theme silenced by the
// music switch is heard again.
void OptionLayer::restoreDefault(Ref*) {
    SoundManager::getInstance()->SMPlaySoundE("sfx/SelectSound.ogg");
    m_music = m_sfx = m_gesture = m_rotate = m_forecast = true;
    if (AudioEngine::getInstance()->getBackgroundMusicVolume() != 1.0f) SoundManager::getInstance()->SetVolume(1.0f);
    FileOperation* store = FileOperation::getInstance();
    for (const char* key : kKeys) store->saveBool(key, true);
    showOption();
}

// Every switch is in the store already.
void OptionLayer::closeButtonCallBack(Ref*) {
    SoundManager::getInstance()->SMPlaySoundE("sfx/SelectSound.ogg");
    animationOut();
}

std::array<bool, 5> OptionLayer::switches() const { return {m_music, m_sfx, m_gesture, m_rotate, m_forecast}; }

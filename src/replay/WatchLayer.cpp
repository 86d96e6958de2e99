// The controls over a watched game, and starting to watch.
#include "replay/WatchLayer.h"

#include "platform/TextButton.h"
#include "play/GamePlayLayer.h"
#include "replay/Player.h"
#include "services/SoundManager.h"

using namespace stage;

namespace replay {

namespace {

// Runs a recorded game's scene under a layer of controls that steers it through the director's
// steps per frame. watch() starts playback, puts the layer on the scene, makes it the input root
// and runs the scene. Buttons and keys share the same handlers, which change m_speed or m_paused
// and let apply() pass both on. Watching ends once, through the back button or onExit(), with
// m_left as the guard between them.
const char* const kFont = "fonts/Myriad Apple.ttf";
constexpr int kWatchZOrder = 100;                  // above the play layer and its popups
const Size kButtonSize(150, 70);

std::string speedCaption(int speed) { return "x" + std::to_string(speed); }

void click() { SoundManager::getInstance()->SMPlaySoundE("sfx/SelectSound.ogg"); }

}  // namespace

WatchLayer* WatchLayer::create() { return stage::autoreleaseIfInit(new WatchLayer()); }

// The mark and the buttons stand along the top of the safe rectangle, over the play layer's
// own menu buttons, which do nothing while a game is watched.
bool WatchLayer::init() {
    if (!Layer::init()) return false;
    const Rect safe = Director::getInstance()->getSafeRect();
    // The row's centre line: half a button height plus a 12 point margin below the safe top.
    const float top = safe.getMaxY() - kButtonSize.height / 2 - 12;

    Label* mark = Label::create("REPLAY", kFont, 44);
    if (!mark) return false;
    mark->setColor(Color3B(255, 70, 70));
    mark->setAnchorPoint(Vec2(0, 0.5f));
    mark->setPosition(safe.getMinX() + 20, top);
    addChild(mark, 1, kTagMark);

    struct Spec {
        int tag;
        const char* caption;
        void (WatchLayer::*handler)(Ref*);
        float fromRight;
    };
    const Spec specs[] = {
        {kTagSpeed, "x1", &WatchLayer::speedButtonCallBack, 3},
        {kTagPause, "PAUSE", &WatchLayer::pauseButtonCallBack, 2},
        {kTagBack, "BACK", &WatchLayer::backButtonCallBack, 1},
    };
    for (const Spec& spec : specs) {
        // Copied so that the lambda holds the member pointer itself; a reference to spec would
        // dangle once init() returns.
        auto handler = spec.handler;
        Menu* button = createTextButton(spec.caption, kFont, 30, kButtonSize, Color3B(40, 60, 120),
                                        [this, handler](Ref* sender) { (this->*handler)(sender); });
        if (!button) return false;
        // Slots are 160 points apart, a 150 point button and a 10 point gap: BACK, PAUSE and the
        // speed button sit 92, 252 and 412 points left of the safe right edge.
        button->setPosition(safe.getMaxX() - 12 - (kButtonSize.width + 10) * (spec.fromRight - 0.5f), top);
        addChild(button, 1, spec.tag);
    }
    setKeypadEnabled(true);
    setKeyboardEnabled(true);
    return true;
}

void WatchLayer::apply() {
    // Pausing is zero steps a frame. m_speed keeps its value meanwhile, so a speed picked during a
    // pause shows in the caption at once and takes effect on resuming.
    Director::getInstance()->setStepsPerFrame(m_paused ? 0 : m_speed);
    setTextButtonCaption(static_cast<Menu*>(getChildByTag(kTagSpeed)), speedCaption(m_speed));
    setTextButtonCaption(static_cast<Menu*>(getChildByTag(kTagPause)), m_paused ? "PLAY" : "PAUSE");
}

void WatchLayer::speedButtonCallBack(Ref*) {
    click();
    // Cycles 1, 2, 4 and back to 1.
    m_speed = m_speed >= 4 ? 1 : m_speed * 2;
    apply();
}

void WatchLayer::pauseButtonCallBack(Ref*) {
    click();
    m_paused = !m_paused;
    apply();
}

// Back to where the watching began; the player's own switches and store come back.
void WatchLayer::backButtonCallBack(Ref*) {
    if (m_left) return;
    // Set before anything else, so that an onExit() brought on by m_onLeave finds the watching
    // already ended and does not stop it twice.
    m_left = true;
    click();
    stopPlayback();
    Director* director = Director::getInstance();
    director->setStepsPerFrame(1);
    director->setInputRoot(nullptr);
    // Last, when playback has stopped and the director is back at one step a frame with no input
    // root, so the next screen does not inherit the watching speed.
    if (m_onLeave) m_onLeave();
}

void WatchLayer::keyBackClicked() { backButtonCallBack(this); }

bool WatchLayer::keyPressed(Key key) {
    switch (key) {
        case Key::Space: case Key::P: case Key::PadStart: pauseButtonCallBack(this); return true;
        case Key::Right: case Key::PadRight:
            // Unlike the button, the key does not wrap round: at x4 it is taken but changes
            // nothing.
            if (m_speed < 4) speedButtonCallBack(this);
            return true;
        case Key::Left: case Key::PadLeft:
            if (m_speed > 1) {
                m_speed /= 2;
                click();
                apply();
            }
            return true;
        case Key::Escape: case Key::Backspace: case Key::PadB: backButtonCallBack(this); return true;
        default: return false;
    }
}

// The scene went some other way (the host started a game): the watching ends with it.
void WatchLayer::onExit() {
    if (!m_left) {
        m_left = true;
        stopPlayback();
        Director* director = Director::getInstance();
        director->setStepsPerFrame(1);
        // Cleared only while it is still this layer, since another screen may have set its own
        // root by now. m_onLeave is not called on this path, as the scene is already going
        // elsewhere.
        if (director->getInputRoot() == this) director->setInputRoot(nullptr);
    }
    Layer::onExit();
}

bool watch(const Replay& replay, std::string& why, std::function<void()> onLeave) {
    GamePlayScene* scene = startPlayback(replay, true, why);
    if (!scene) return false;
    WatchLayer* controls = WatchLayer::create();
    if (!controls) {
        // Playback has already begun by this point, so it has to be stopped before reporting
        // failure.
        stopPlayback();
        why = "the replay controls could not be made";
        return false;
    }
    controls->m_onLeave = std::move(onLeave);
    scene->addChild(controls, kWatchZOrder);
    Director* director = Director::getInstance();
    director->setInputRoot(controls);
    // Matches the layer's initial m_speed of 1 and its "x1" caption, whatever step count was set
    // before.
    director->setStepsPerFrame(1);
    if (director->getRunningScene()) director->replaceScene(scene);
    else director->runWithScene(scene);
    return true;
}

}  // namespace replay

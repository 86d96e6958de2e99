#include "screens/StoreNotice.h"

#include "platform/Actions.h"
#include "platform/Director.h"
#include "platform/Label.h"
#include "platform/Layer.h"
#include "platform/UserDefault.h"

using namespace stage;

namespace {

const char* const kFont = "fonts/Myriad Apple.ttf";
constexpr float kWidth = 600, kHeight = 112;  // the panel, in design points
constexpr float kMargin = 16;                 // below the top of the safe part
constexpr float kShownFor = 5;                // seconds, between the fades
constexpr float kCheckEvery = 0.5f;

StoreNotice::Told s_told = StoreNotice::Told::Nothing;

}  // namespace

StoreNotice* StoreNotice::create() {
    return stage::autoreleaseIfInit(new StoreNotice());
}

StoreNotice::Told StoreNotice::lastTold() {
    return s_told;
}

void StoreNotice::forgetTold() {
    s_told = Told::Nothing;
}

bool StoreNotice::init() {
    if (!Node::init()) return false;
    // A dark band with white text, like the game's popups, readable over any screen.
    LayerColor* panel = LayerColor::create(Color4B(20, 24, 40, 220), kWidth, kHeight);
    panel->setCascadeOpacityEnabled(true);
    panel->setOpacity(0);
    panel->setVisible(false);
    m_title = Label::create("", kFont, 32);
    m_title->setPosition(kWidth / 2, kHeight * 0.66f);
    panel->addChild(m_title);
    m_detail = Label::create("", kFont, 24);
    m_detail->setColor(Color3B(255, 214, 90));
    m_detail->setPosition(kWidth / 2, kHeight * 0.27f);
    panel->addChild(m_detail);
    addChild(panel);
    m_panel = panel;
    return true;
}

void StoreNotice::onEnter() {
    Node::onEnter();
    // The screen's part clear of notches, in the parent's points (screens and popups lie at
    // the canvas's origin): the panel hangs from its top, centred.
    const Rect safe = Director::getInstance()->getSafeRect();
    m_panel->setPosition(safe.getMinX() + (safe.size.width - kWidth) / 2, safe.getMaxY() - kMargin - kHeight);
    check(0);
    schedule(this, &StoreNotice::check, kCheckEvery, "store-notice");
}

void StoreNotice::onExit() {
    unschedule("store-notice");
    Node::onExit();
}

// Tells what changed since the last notice: progress that cannot be saved, or that is saved again.
void StoreNotice::check(float) {
    UserDefault* store = UserDefault::getInstance();
    if (!store->keepsChanges()) {
        if (s_told == Told::CannotSave) return;
        s_told = Told::CannotSave;
        if (store->isPersistent())
            tell("Progress cannot be saved right now", "The game keeps trying");
        else
            tell("Progress cannot be saved", "What you win is kept until the game is closed");
    } else if (s_told == Told::CannotSave) {
        s_told = Told::SavedAgain;
        tell("Progress is saved again", "Nothing was lost");
    }
}

void StoreNotice::tell(const char* title, const char* detail) {
    m_title->setString(title);
    m_detail->setString(detail);
    m_panel->stopAllActions();
    m_panel->setVisible(true);
    m_panel->setOpacity(0);
    m_panel->runAction(Sequence::create(FadeIn::create(0.3f), DelayTime::create(kShownFor),
                                        FadeOut::create(0.6f),
                                        CallFuncN::create([](Node* n) { n->setVisible(false); })));
}

#include "screens/LinkNotice.h"

#include "platform/Actions.h"
#include "platform/Director.h"
#include "platform/Label.h"
#include "platform/Layer.h"

using namespace stage;

namespace {

const char* const kFont = "fonts/Myriad Apple.ttf";
constexpr float kWidth = 640, kHeight = 124;       // the panel, in design points
constexpr float kShownFor = 8;                     // seconds, between the fades

}  // namespace

namespace LinkNotice {

void show(const std::string& why) {
    Scene* scene = Director::getInstance()->getRunningScene();
    if (!scene) return;
    if (Node* old = scene->getChildByTag(kTag)) old->removeFromParentAndCleanup(true);
    LayerColor* panel = LayerColor::create(Color4B(20, 24, 40, 230), kWidth, kHeight);
    panel->setCascadeOpacityEnabled(true);
    Label* title = Label::create(kTitle, kFont, 32);
    title->setPosition(kWidth / 2, kHeight * 0.68f);
    panel->addChild(title);
    Label* detail = Label::create(why, kFont, 24);
    detail->setColor(Color3B(255, 214, 90));
    detail->setPosition(kWidth / 2, kHeight * 0.28f);
    // A long reason is drawn smaller rather than cut.
    const float room = kWidth - 32;
    if (detail->getContentSize().width > room) detail->setScale(room / detail->getContentSize().width);
    panel->addChild(detail);
    // Centred across the safe part of the screen, a third of the way down it.
    const Rect safe = Director::getInstance()->getSafeRect();
    panel->setPosition(safe.getMinX() + (safe.size.width - kWidth) / 2, safe.getMaxY() - safe.size.height / 3 - kHeight / 2);
    panel->setOpacity(0);
    scene->addChild(panel, 1000, kTag);
    panel->runAction(Sequence::create(FadeIn::create(0.3f), DelayTime::create(kShownFor), FadeOut::create(0.6f),
                                      CallFuncN::create([](Node* n) { n->setVisible(false); })));
}

}  // namespace LinkNotice

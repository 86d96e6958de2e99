// The exit and rate popups' common build and motions.
#include "screens/SlidePopup.h"

#include "services/SoundManager.h"
#include "services/Utils.h"

using namespace stage;

namespace {

// "sfx/Move.ogg" as a step of an action sequence, so that it obeys the effects switch.
FiniteTimeAction* moveSound() {
    return CallFuncND::create([](Node* n, void* f) { SoundManager::getInstance()->SMPlaySound(n, f); },
                              const_cast<char*>("sfx/Move.ogg"));
}

}  // namespace

bool SlidePopup::init() { return LayerColor::init(); }

// Dim, then the panel with the board, the label and the two buttons; ends with reset().
void SlidePopup::build(const Look& look) {
    Sprite* dim = Sprite::create("gfx/DotImageColor.png");
    dim->setPosition(360, 640);
    dim->setScale(920, 1480);
    dim->setColor(Color3B::BLACK);
    dim->setOpacity(0);
    addChild(dim, 0, kTagDim);

    m_panel = Layer::create();
    addChild(m_panel, 0);

    Sprite* board = Sprite::create(look.board);
    board->setPosition(360, 640);
    board->setScaleX(970);
    m_panel->addChild(board);

    Sprite* label = Sprite::create(look.label);
    label->setPosition(360, 640);
    m_panel->addChild(label);

    Utils* utils = Utils::getInstace();
    Menu* yes = utils->creataNormalButton(look.buttons, look.buttons, this, look.yesHandler, look.yesRect,
                                          look.yesRect, true, Vec2(0, 0));
    yes->setPosition(500, look.buttonsY);
    m_panel->addChild(yes);

    Menu* no = utils->creataNormalButton(look.buttons, look.buttons, this, menuHandler(&SlidePopup::noButtonCallBack),
                                         look.noRect, look.noRect, true, Vec2(0, 0));
    no->setPosition(220, look.buttonsY);
    if (look.focusRestsOnNo)
        for (Node* child : no->getChildren())
            if (auto* item = dynamic_cast<MenuItem*>(child)) item->setFocusRest(true);
    m_panel->addChild(no);

    reset();
}

// Runs only at the build: later openings slide in from wherever the last close left the panel.
void SlidePopup::reset() {
    getChildByTag(kTagDim)->setOpacity(0);
    m_panel->setPosition(920, 0);
}

// The popup has just been added to the screen that opens it: the dim reaches every edge of
// the screen from there, whatever its shape.
void SlidePopup::animationIn() {
    Node* dim = getChildByTag(kTagDim);
    dim->setPosition(360, 640);
    dim->setScale(920, 1480);
    extendToScreen(dim, Cover::Stretch);
    dim->runAction(FadeTo::create(0.3f, 200));
    m_panel->runAction(
        Sequence::create(moveSound(), EaseElasticOut::create(MoveTo::create(0.7f, Vec2(0, 0)), 1.0f)));
}

// The popup leaves as soon as the dim has faded, which cuts the panel's slide short.
void SlidePopup::animationOut() {
    getChildByTag(kTagDim)->runAction(
        Sequence::create(moveSound(), FadeTo::create(0.2f, 0), CallFunc::create(this, &SlidePopup::exit)));
    m_panel->runAction(
        Sequence::create(moveSound(), EaseElasticOut::create(MoveTo::create(0.7f, Vec2(1020, 0)), 1.0f)));
}

void SlidePopup::exit() {
    if (getParent()) removeFromParentAndCleanup(true);
}

void SlidePopup::noButtonCallBack(Ref*) {
    SoundManager::getInstance()->SMPlaySoundE("sfx/SelectSound.ogg");
    animationOut();
}

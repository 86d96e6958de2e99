// The world select screen: Amateur, Pro and Master fly in from the sides.
#pragma once

#include "platform/KeyFocus.h"
#include "platform/stage.h"

// Declares the world select layer and the scene that wraps it. init fills the three menu pointers
// before either animation uses them, and the world callbacks all pass through chooseWorld.
class AdventureWorldLayer : public stage::LayerColor {
public:
    static AdventureWorldLayer* create();
    bool init() override;
    void keyBackClicked() override;
    bool keyPressed(stage::Key key) override;    // arrows move the focus, Enter presses

    void animationIn();
    void animationOut();

    void amatuerButtonCallBack(stage::Ref* sender);
    void proButtonCallBack(stage::Ref* sender);
    void masterButtonCallBack(stage::Ref* sender);
    void backButtonCallBack(stage::Ref* sender);

private:
    void chooseWorld(int world);
    // Borrowed pointers: the menus are children of the layer, which keeps them alive.
    stage::Menu* m_amateur = nullptr;
    stage::Menu* m_pro = nullptr;
    stage::Menu* m_master = nullptr;
    stage::KeyFocus m_keyFocus;
};

class AdventureWorldScene : public stage::Scene {
public:
    static AdventureWorldScene* create();
    ~AdventureWorldScene() override;
    bool init() override;
    AdventureWorldLayer* getLayer() const { return m_layer; }

private:
    // Retained by init and released by the destructor.
    AdventureWorldLayer* m_layer = nullptr;
};

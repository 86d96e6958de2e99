// Buttons of a filled rectangle and a caption.
#include "platform/TextButton.h"

#include "platform/Label.h"
#include "platform/Layer.h"
#include "platform/Menu.h"

namespace stage {

namespace {

// Builds a button from two filled rectangles, one for each state, with the same caption centred on
// both, and wraps them in a menu item and a menu. The caption label carries a fixed tag, by which
// a later caption change finds it again in both pictures.
Node* face(const std::string& caption, const std::string& fontFile, float fontSize, const Size& size,
           const Color3B& fill) {
    LayerColor* box = LayerColor::create(Color4B(fill.r, fill.g, fill.b, 230), size.width, size.height);
    if (!box) return nullptr;
    // A label that cannot be made is left out, and the button keeps its plain rectangle.
    if (Label* label = Label::create(caption, fontFile, fontSize)) {
        label->setPosition(size.width / 2, size.height / 2);
        box->addChild(label, 1, kTextButtonCaptionTag);
    }
    return box;
}

}  // namespace

Menu* createTextButton(const std::string& caption, const std::string& fontFile, float fontSize, const Size& size,
                       const Color3B& fill, std::function<void(Ref*)> callback) {
    // Each channel is halved in whole numbers: 200, 101, 50 becomes 100, 50, 25.
    const Color3B pressed(fill.r / 2, fill.g / 2, fill.b / 2);
    Node* normal = face(caption, fontFile, fontSize, size, fill);
    Node* selected = face(caption, fontFile, fontSize, size, pressed);
    if (!normal || !selected) return nullptr;
    MenuItemSprite* item = MenuItemSprite::create(normal, selected, std::move(callback));
    return item ? Menu::create(item) : nullptr;
}

// Both pictures show the caption.
void setTextButtonCaption(Menu* button, const std::string& caption) {
    if (!button || button->getChildren().empty()) return;
    // Relies on the item being the menu's first child, as createTextButton leaves it; another kind
    // of child is ignored.
    auto* item = dynamic_cast<MenuItemSprite*>(button->getChildren().front());
    if (!item) return;
    for (Node* picture : {item->getNormalImage(), item->getSelectedImage()})
        if (auto* label = picture ? dynamic_cast<Label*>(picture->getChildByTag(kTextButtonCaptionTag)) : nullptr)
            label->setString(caption);
}

}  // namespace stage

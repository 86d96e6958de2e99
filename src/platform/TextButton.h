// A button drawn without a picture of its own: a filled rectangle with a caption, darker while
// pressed. For controls that have no artwork (the controls over a replay).
#pragma once

#include <functional>
#include <string>

#include "platform/Types.h"

namespace stage {

class Menu;
class Ref;

// A menu of one button of that size, centred on the menu's position.
Menu* createTextButton(const std::string& caption, const std::string& fontFile, float fontSize, const Size& size,
                       const Color3B& fill, std::function<void(Ref*)> callback);
void setTextButtonCaption(Menu* button, const std::string& caption);
inline constexpr int kTextButtonCaptionTag = 1;    // the caption label in both pictures

}  // namespace stage

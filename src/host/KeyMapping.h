// SDL's key codes and game-controller buttons as the game's keys, the same in the window and
// in the page.
#pragma once

#include "platform/Layer.h"

namespace host {

// The game's key for an SDL key code or game-controller button; Key::Unknown for the rest.
stage::Key keyForKeycode(int sdlKeycode);
stage::Key keyForPadButton(int sdlControllerButton);

}  // namespace host

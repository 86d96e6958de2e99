/*
 * Two stateless lookups, one for SDL key codes and one for controller buttons, each turn a single
 * SDL number into a game key. Whatever a switch doesn't list comes back as Key::Unknown, so a
 * caller needs no check of its own before asking.
 */
#include "host/KeyMapping.h"

#include <SDL.h>

namespace host {

stage::Key keyForKeycode(int sdlKeycode) {
    using stage::Key;
    // Key codes follow the keyboard layout, not the key's position, and a letter keeps its
    // lower-case code while Shift is held.
    switch (sdlKeycode) {
        case SDLK_LEFT: return Key::Left;
        case SDLK_RIGHT: return Key::Right;
        case SDLK_UP: return Key::Up;
        case SDLK_DOWN: return Key::Down;
        case SDLK_SPACE: return Key::Space;
        case SDLK_RETURN: case SDLK_KP_ENTER: return Key::Enter;
        case SDLK_ESCAPE: return Key::Escape;
        // SDLK_AC_BACK is the Back key of phones and some keyboards; sharing Backspace's case
        // gives both the same game key.
        case SDLK_BACKSPACE: case SDLK_AC_BACK: return Key::Backspace;
        case SDLK_TAB: return Key::Tab;
        case SDLK_a: return Key::A;
        case SDLK_d: return Key::D;
        case SDLK_p: return Key::P;
        case SDLK_s: return Key::S;
        case SDLK_w: return Key::W;
        case SDLK_x: return Key::X;
        case SDLK_z: return Key::Z;
        case SDLK_F11: return Key::F11;
        default: return Key::Unknown;
    }
}

stage::Key keyForPadButton(int sdlControllerButton) {
    using stage::Key;
    // Pad buttons get keys of their own, so PadB can still be told from Escape.
    switch (sdlControllerButton) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return Key::PadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return Key::PadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return Key::PadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return Key::PadRight;
        case SDL_CONTROLLER_BUTTON_A: return Key::PadA;
        case SDL_CONTROLLER_BUTTON_B: return Key::PadB;
        case SDL_CONTROLLER_BUTTON_X: return Key::PadX;
        case SDL_CONTROLLER_BUTTON_Y: return Key::PadY;
        case SDL_CONTROLLER_BUTTON_START: return Key::PadStart;
        default: return Key::Unknown;
    }
}

}  // namespace host

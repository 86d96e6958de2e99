// SDL's key codes and controller buttons as the game's keys, which both hosts share.
#include <gtest/gtest.h>

#include <SDL.h>

#include "host/KeyMapping.h"

using stage::Key;

// Checks two translations that end in the one stage::Key enum: keyboard codes through
// host::keyForKeycode and controller buttons through host::keyForPadButton. Several codes may
// share a key, as both Enter keys do, while the pad has keys of its own. The last row of either
// table is a code that must come out as Key::Unknown.
TEST(HostKeyMap, sdl_keys_and_pad_buttons_map_to_the_game_keys) {
    struct Case { int sdl; Key key; };
    const Case keys[] = {
        {SDLK_LEFT, Key::Left}, {SDLK_RIGHT, Key::Right}, {SDLK_UP, Key::Up}, {SDLK_DOWN, Key::Down},
        {SDLK_SPACE, Key::Space}, {SDLK_RETURN, Key::Enter}, {SDLK_KP_ENTER, Key::Enter},
        {SDLK_ESCAPE, Key::Escape}, {SDLK_BACKSPACE, Key::Backspace}, {SDLK_AC_BACK, Key::Backspace},
        {SDLK_TAB, Key::Tab}, {SDLK_a, Key::A}, {SDLK_d, Key::D}, {SDLK_p, Key::P}, {SDLK_s, Key::S},
        {SDLK_w, Key::W}, {SDLK_x, Key::X}, {SDLK_z, Key::Z}, {SDLK_F11, Key::F11}, {SDLK_q, Key::Unknown},
    };
    // The code is streamed as a number, which tells a failing row from its neighbours.
    for (const Case& c : keys) EXPECT_EQ(host::keyForKeycode(c.sdl), c.key) << c.sdl;
    const Case pads[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, Key::PadUp}, {SDL_CONTROLLER_BUTTON_DPAD_DOWN, Key::PadDown},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, Key::PadLeft}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, Key::PadRight},
        {SDL_CONTROLLER_BUTTON_A, Key::PadA}, {SDL_CONTROLLER_BUTTON_B, Key::PadB},
        {SDL_CONTROLLER_BUTTON_X, Key::PadX}, {SDL_CONTROLLER_BUTTON_START, Key::PadStart},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, Key::Unknown},
    };
    for (const Case& c : pads) EXPECT_EQ(host::keyForPadButton(c.sdl), c.key) << c.sdl;
}

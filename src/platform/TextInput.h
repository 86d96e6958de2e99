// Text typed by the player, for the rare screen that asks for some (a display name). A screen
// begins an entry with the text so far; the host hands over what the keyboard types (the
// desktop: SDL's text input; the browser: a hidden field of the page that has the focus, so
// that a phone shows its keyboard) and the keys that edit it; the screen reads text() when it
// is told of a change and ends the entry when it closes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/Layer.h"

namespace stage {

class TextInput {
public:
    using Listener = std::function<void()>;

    // Starts taking text (ending an entry under way): changed runs after every change of the
    // text, entered when the player presses Enter. At most maxLength bytes are kept.
    static void begin(const std::string& text, size_t maxLength, Listener changed, Listener entered);
    static void end();
    static bool active();
    static const std::string& text();

    // The host's side. Typed text (UTF-8); control characters are left out.
    static void typed(const std::string& text);
    // Backspace takes the last character off, Enter enters: true when the key was taken (an
    // entry is under way), and the host then does nothing more with it.
    static bool keyPressed(Key key);
    // The browser: reads the page's field (once a frame, from the host's loop).
    static void update();
};

}  // namespace stage

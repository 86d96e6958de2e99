// The entry under way, and in the browser the page's hidden field that carries it.
#include "platform/TextInput.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <algorithm>
#else
#include <SDL.h>
#endif

namespace stage {

namespace {

struct Entry {
    bool active = false;
    std::string text;
    size_t maxLength = 0;
    TextInput::Listener changed, entered;
};

Entry& entry() {
    static Entry e;
    return e;
}

// The text cut to whole UTF-8 characters within the limit, with control characters left out.
std::string cleaned(const std::string& text, size_t maxLength) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        if (i + length > text.size()) break;
        if (c < 0x20 || c == 0x7f) {
            ++i;
            continue;
        }
        if (out.size() + length > maxLength) break;
        out.append(text, i, length);
        i += length;
    }
    return out;
}

void setText(const std::string& text) {
    Entry& e = entry();
    const std::string next = cleaned(text, e.maxLength);
    if (next == e.text) return;
    e.text = next;
    if (e.changed) e.changed();
}

#ifdef __EMSCRIPTEN__
// One hidden field, made on first use; keys typed into it stay away from the game's own key
// handling, and Enter is noted for update() to pass on.
EM_JS(void, pageFieldBegin, (const char* text, int maxLength), {
    var field = document.getElementById('quorrin-text');
    if (!field) {
        field = document.createElement('input');
        field.id = 'quorrin-text';
        field.type = 'text';
        field.autocomplete = 'off';
        field.setAttribute('autocapitalize', 'off');
        field.setAttribute('aria-label', 'name');
        // Out of sight but focusable; 16px keeps a phone from zooming in on it.
        field.style.cssText = 'position:fixed;left:0;bottom:0;width:1px;height:1px;opacity:0;' +
                              'border:0;padding:0;font-size:16px';
        var stop = function(e) {
            e.stopPropagation();
            if (e.type === 'keydown' && e.key === 'Enter') { Module.quorrinTextEntered = true; e.preventDefault(); }
        };
        field.addEventListener('keydown', stop);
        field.addEventListener('keyup', stop);
        field.addEventListener('keypress', stop);
        document.body.appendChild(field);
        // Some phones show their keyboard only for a focus given while a touch is handled:
        // while an entry is under way, every touch that ends gives the field the focus again.
        var refocus = function() { if (Module.quorrinWantsText) field.focus(); };
        document.addEventListener('touchend', refocus, true);
        document.addEventListener('click', refocus, true);
    }
    field.maxLength = maxLength;
    field.value = UTF8ToString(text);
    Module.quorrinTextEntered = false;
    Module.quorrinWantsText = true;
    field.focus();
});

EM_JS(void, pageFieldEnd, (), {
    var field = document.getElementById('quorrin-text');
    if (field) field.blur();
    Module.quorrinTextEntered = false;
    Module.quorrinWantsText = false;
});

EM_JS(void, pageFieldSet, (const char* text), {
    var field = document.getElementById('quorrin-text');
    if (field) field.value = UTF8ToString(text);
});

// The field's text into out (cut to size), and its whole length in bytes; -1 without a field.
EM_JS(int, pageFieldText, (char* out, int size), {
    var field = document.getElementById('quorrin-text');
    if (!field) return -1;
    stringToUTF8(field.value, out, size);
    return lengthBytesUTF8(field.value);
});

EM_JS(int, pageFieldEntered, (), {
    var entered = Module.quorrinTextEntered ? 1 : 0;
    Module.quorrinTextEntered = false;
    return entered;
});
#endif

}  // namespace

void TextInput::begin(const std::string& text, size_t maxLength, Listener changed, Listener entered) {
    Entry& e = entry();
    e.active = true;
    e.maxLength = maxLength;
    e.text = cleaned(text, maxLength);
    e.changed = std::move(changed);
    e.entered = std::move(entered);
#ifdef __EMSCRIPTEN__
    pageFieldBegin(e.text.c_str(), int(maxLength));
#else
    SDL_StartTextInput();
#endif
}

void TextInput::end() {
    Entry& e = entry();
    if (!e.active) return;
    e.active = false;
    e.changed = nullptr;
    e.entered = nullptr;
#ifdef __EMSCRIPTEN__
    pageFieldEnd();
#else
    SDL_StopTextInput();
#endif
}

bool TextInput::active() { return entry().active; }

const std::string& TextInput::text() { return entry().text; }

void TextInput::typed(const std::string& text) {
    if (!active()) return;
    setText(entry().text + text);
#ifdef __EMSCRIPTEN__
    pageFieldSet(entry().text.c_str());
#endif
}

bool TextInput::keyPressed(Key key) {
    Entry& e = entry();
    if (!e.active) return false;
    if (key == Key::Backspace) {
        std::string text = e.text;
        while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
        if (!text.empty()) text.pop_back();
        setText(text);
#ifdef __EMSCRIPTEN__
        pageFieldSet(e.text.c_str());
#endif
        return true;
    }
    if (key == Key::Enter) {
        if (Listener entered = e.entered) entered();
        return true;
    }
    // Escape still means back; other keys (arrows, letters as keys) go nowhere else meanwhile.
    return key != Key::Escape;
}

void TextInput::update() {
#ifdef __EMSCRIPTEN__
    if (!active()) return;
    char text[256];
    const int length = pageFieldText(text, sizeof text);
    if (length >= 0) setText(std::string(text, size_t(std::min(length, int(sizeof text) - 1))));
    if (pageFieldEntered() && active())
        if (Listener entered = entry().entered) entered();
#endif
}

}  // namespace stage

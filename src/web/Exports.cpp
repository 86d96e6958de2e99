// The functions the page calls (listed in the link's exported functions): the back key, and
// what the page's tests read (frames, sound requests, the store, the view's layout). The
// benchmark's export is in a build of its own (bench/web/PlayStepExport.cpp), not in the page
// players download.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/AudioEngine.h"
#include "platform/Director.h"
#include "platform/GLView.h"
#include "platform/Label.h"
#include "platform/Menu.h"
#include "platform/Sprite.h"
#include "platform/Texture2D.h"
#include "platform/UserDefault.h"
#include "web/WebHost.h"
#include "web/WebStore.h"

namespace {

void appendNumber(std::string& out, double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", v);
    out += text;
}

void appendNumbers(std::string& out, std::initializer_list<double> values) {
    out += '[';
    bool first = true;
    for (double v : values) {
        if (!first) out += ',';
        first = false;
        appendNumber(out, v);
    }
    out += ']';
}

void appendString(std::string& out, const std::string& text) {
    out += '"';
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += char(c);
        }
    }
    out += '"';
}

// The box of a node's content rectangle in design points: [left, bottom, right, top].
void appendBox(std::string& out, const stage::Node* node) {
    const stage::Size size = node->getContentSize();
    const stage::AffineTransform t = node->nodeToWorldTransform();
    const stage::Vec2 corners[] = {t.apply({0, 0}), t.apply({size.width, 0}), t.apply({0, size.height}),
                                   t.apply({size.width, size.height})};
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const stage::Vec2& c : corners) {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
    }
    appendNumbers(out, {x0, y0, x1, y1});
}

struct Found {
    std::string texts = "[", buttons = "[", pictures = "[";
};

// The texts and pictures drawn (opacity above 0 as drawn) and the buttons that can be pressed
// (enabled items of enabled menus) of a visible subtree.
void collect(const stage::Node* node, unsigned opacity, Found& found) {
    if (!node->isVisible()) return;
    const unsigned displayed = unsigned(node->getOpacity()) * opacity / 255u;
    const unsigned handedDown = node->isCascadeOpacityEnabled() ? displayed : 255u;
    if (const auto* label = dynamic_cast<const stage::Label*>(node)) {
        if (displayed > 0 && !label->getString().empty()) {
            std::string& texts = found.texts;
            if (texts.size() > 1) texts += ',';
            texts += "{\"text\":";
            appendString(texts, label->getString());
            texts += ",\"box\":";
            appendBox(texts, node);
            texts += '}';
        }
    } else if (const auto* sprite = dynamic_cast<const stage::Sprite*>(node);
               sprite && sprite->getTexture() && displayed > 0) {
        std::string& pictures = found.pictures;
        if (pictures.size() > 1) pictures += ',';
        pictures += "{\"picture\":";
        appendString(pictures, sprite->getTexture()->getPath());
        const stage::Rect& r = sprite->getTextureRect();
        pictures += ",\"rect\":";
        appendNumbers(pictures, {r.origin.x, r.origin.y, r.size.width, r.size.height});
        pictures += ",\"box\":";
        appendBox(pictures, node);
        pictures += '}';
    } else if (const auto* item = dynamic_cast<const stage::MenuItem*>(node)) {
        const auto* menu = dynamic_cast<const stage::Menu*>(node->getParent());
        if (item->isEnabled() && menu && menu->isEnabled()) {
            std::string picture;
            if (const auto* button = dynamic_cast<const stage::MenuItemSprite*>(item))
                if (const auto* normal = dynamic_cast<const stage::Sprite*>(button->getNormalImage()))
                    if (normal->getTexture()) picture = normal->getTexture()->getPath();
            std::string& buttons = found.buttons;
            if (buttons.size() > 1) buttons += ',';
            buttons += "{\"picture\":";
            appendString(buttons, picture);
            buttons += ",\"box\":";
            appendBox(buttons, node);
            buttons += '}';
        }
    }
    for (const stage::Node* child : node->getChildren()) collect(child, handedDown, found);
}

}  // namespace

extern "C" {

// The back key: the page's history handler calls it when the player goes back.
EMSCRIPTEN_KEEPALIVE void quorrin_back() {
    if (web::WebHost* host = web::WebHost::instance()) host->backKey();
}

// The player's first gesture (storage.js calls it from the event): opens the sound device.
// 1 when there is one.
EMSCRIPTEN_KEEPALIVE int quorrin_unlock_audio() {
    web::WebHost* host = web::WebHost::instance();
    return host && host->unlockAudio() ? 1 : 0;
}

// The audio engine's whole request log, one request a line (as --audio-log writes it). The
// text stays valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* quorrin_audio_log() {
    static std::string text;
    text.clear();
    for (const stage::AudioLogEntry& entry : stage::AudioEngine::getInstance()->getLog()) {
        text += entry.line();
        text += '\n';
    }
    return text.c_str();
}

// A settings key as the game reads it.
EMSCRIPTEN_KEEPALIVE int quorrin_store_int(const char* key, int defaultValue) {
    if (!key) return defaultValue;
    return stage::UserDefault::getInstance()->getIntegerForKey(key, defaultValue);
}

// Frames the game has run since it started.
EMSCRIPTEN_KEEPALIVE int quorrin_frames() {
    web::WebHost* host = web::WebHost::instance();
    return host ? static_cast<int>(host->frameCount()) : 0;
}

// 1 when the settings store is kept in IndexedDB, 0 when it lasts only for this visit.
EMSCRIPTEN_KEEPALIVE int quorrin_storage_persistent() { return web::storeIsPersistent() ? 1 : 0; }

// How the view lays the game out, as JSON: the frame (the canvas's backing store) and its
// safe-area insets in pixels, the scale (pixels per point) and where the canvas's top-left
// corner falls in the frame, the visible and the safe rectangles in design points, and the
// texts, buttons and pictures (file and rectangle of it) of the running scene with their
// boxes in design points ([left, bottom, right, top], y up). The page's tests check with it that nothing is cut or under the insets.
// The text stays valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* quorrin_view_layout() {
    static std::string text;
    const stage::GLView* view = stage::GLView::getInstance();
    const stage::Size frame = view->getFrameSize();
    const stage::Rect safe = view->getSafeRect();
    const stage::Rect visible = stage::Director::getInstance()->getVisibleRect();
    const stage::Vec2 origin = view->getViewportOrigin();
    // The insets as the view has them: where its safe rectangle falls in the frame.
    const stage::Vec2 safeTopLeft = view->designToFrame({safe.getMinX(), safe.getMaxY()});
    const stage::Vec2 safeBottomRight = view->designToFrame({safe.getMaxX(), safe.getMinY()});
    text = "{\"frame\":";
    appendNumbers(text, {frame.width, frame.height});
    text += ",\"insets\":";
    appendNumbers(text, {safeTopLeft.x, safeTopLeft.y, frame.width - safeBottomRight.x, frame.height - safeBottomRight.y});
    text += ",\"scale\":";
    appendNumber(text, view->getScaleX());
    text += ",\"origin\":";
    appendNumbers(text, {origin.x, origin.y});
    text += ",\"visible\":";
    appendNumbers(text, {visible.getMinX(), visible.getMinY(), visible.getMaxX(), visible.getMaxY()});
    text += ",\"safe\":";
    appendNumbers(text, {safe.getMinX(), safe.getMinY(), safe.getMaxX(), safe.getMaxY()});
    Found found;
    if (const stage::Scene* scene = stage::Director::getInstance()->getRunningScene()) collect(scene, 255, found);
    text += ",\"texts\":" + found.texts + "],\"buttons\":" + found.buttons + "],\"pictures\":" + found.pictures +
            "]}";
    return text.c_str();
}

}  // extern "C"

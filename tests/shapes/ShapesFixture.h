// Every screen at every screen shape: what a screen shows and where its buttons can be
// touched, in design points, against the visible and the safe rectangles of the view.
//
// A test launches the game at one shape of kShapes (with its safe-area insets), brings a screen
// up as a player would, and checks what `onScreen` finds: every text and every picture of the
// screen's own lies inside the screen, every text and touch area also clear of the insets.
// Backgrounds, dims and the decorations meant to run past the edges are named per screen and
// skipped.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/stage.h"
#include "screens/AppEntry.h"
#include "support/DataDirTest.h"
#include "support/Drive.h"

namespace shapes {

struct Shape {
    const char* name;
    int w, h;
    float insetLeft = 0, insetTop = 0, insetRight = 0, insetBottom = 0;  // frame pixels
};

// Phones of today (19.5:9 to 21:9, one with a notch and a gesture bar), a foldable's inner
// screen, a tablet, and the shapes the layout was made for.
inline const Shape kShapes[] = {
    {"16x9", 720, 1280},
    {"20x9", 1080, 2400},
    {"19.5x9", 1170, 2532},
    {"21x9", 1080, 2520},
    {"20x9-odd", 1082, 2402},
    {"foldable", 1768, 2208},
    {"16x10", 1200, 1920},
    {"4x3", 768, 1024},
    {"5x3", 480, 800},
    {"19.5x9-notch", 1170, 2532, 0, 141, 0, 102},
    {"square", 1200, 1200},
};

// One thing drawn or touchable, with its box in design points.
struct Seen {
    std::string what;  // a picture's path, a text in quotes, or "button" and its picture
    stage::Rect box;
    bool text = false, button = false;
};

inline std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << s.what << " at (" << s.box.getMinX() << ", " << s.box.getMinY() << ") - (" << s.box.getMaxX()
               << ", " << s.box.getMaxY() << ")";
}

// The box of a node's content rectangle in design points, whatever its rotation and scale.
inline stage::Rect worldBox(const stage::Node* node, const stage::Rect& local) {
    return node->nodeToWorldTransform().applyToRect(local);
}

// The part of a picture file that is not see-through, in its pixels (y down); the whole
// picture when it cannot be read. Read once per file.
struct Ink {
    int w = 0, h = 0;
    std::vector<unsigned char> alpha;
};

inline const Ink& inkOfFile(const std::string& path) {
    static std::map<std::string, Ink> cache;
    auto found = cache.find(path);
    if (found != cache.end()) return found->second;
    Ink ink;
    if (SDL_Surface* loaded = IMG_Load(path.c_str())) {
        if (SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0)) {
            ink.w = argb->w, ink.h = argb->h;
            ink.alpha.resize(size_t(ink.w) * size_t(ink.h));
            for (int y = 0; y < ink.h; ++y) {
                const auto* row = static_cast<const uint32_t*>(argb->pixels) + size_t(y) * size_t(argb->pitch / 4);
                for (int x = 0; x < ink.w; ++x) ink.alpha[size_t(y) * size_t(ink.w) + size_t(x)] = row[x] >> 24;
            }
            SDL_FreeSurface(argb);
        }
        SDL_FreeSurface(loaded);
    }
    return cache.emplace(path, std::move(ink)).first->second;
}

// A sprite's inked rectangle in its own space (y up from its lower-left corner): the pixels of
// its texture rectangle that are more than faintly opaque.
inline stage::Rect inkedLocal(const stage::Sprite* sprite) {
    const stage::Size size = sprite->getContentSize();
    const stage::Rect whole(0, 0, size.width, size.height);
    const Ink& ink = inkOfFile(sprite->getTexture()->getPath());
    const stage::Rect r = sprite->getTextureRect();
    if (ink.w == 0 || r.size.width <= 0 || r.size.height <= 0) return whole;
    int x0 = int(r.getMaxX()), x1 = int(r.getMinX()) - 1, y0 = int(r.getMaxY()), y1 = int(r.getMinY()) - 1;
    for (int y = std::max(0, int(r.getMinY())); y < std::min(ink.h, int(r.getMaxY())); ++y)
        for (int x = std::max(0, int(r.getMinX())); x < std::min(ink.w, int(r.getMaxX())); ++x)
            if (ink.alpha[size_t(y) * size_t(ink.w) + size_t(x)] > 16) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    if (x1 < x0) return stage::Rect(size.width / 2, size.height / 2, 0, 0);  // wholly clear
    // Texture pixels to the sprite's points (the content size may differ from the rectangle's).
    const float kx = size.width / r.size.width, ky = size.height / r.size.height;
    float left = (x0 - r.getMinX()) * kx, right = (x1 + 1 - r.getMinX()) * kx;
    float top = size.height - (y0 - r.getMinY()) * ky, bottom = size.height - (y1 + 1 - r.getMinY()) * ky;
    if (sprite->isFlipX()) std::swap(left, right), left = size.width - left, right = size.width - right;
    if (sprite->isFlipY()) std::swap(top, bottom), top = size.height - top, bottom = size.height - bottom;
    return stage::Rect(left, bottom, right - left, top - bottom);
}

inline std::string pictureOf(const stage::Node* node) {
    const auto* sprite = dynamic_cast<const stage::Sprite*>(node);
    if (!sprite || !sprite->getTexture()) return "";
    return sprite->getTexture()->getPath();
}

// Walks a visible subtree: drawn sprites and labels (opacity above 0 as drawn) and the touch
// areas of enabled items of enabled menus, where their pictures are inked.
inline void collect(const stage::Node* node, unsigned opacity, std::vector<Seen>& out) {
    if (!node->isVisible()) return;
    const unsigned displayed = unsigned(node->getOpacity()) * opacity / 255u;
    const unsigned handedDown = node->isCascadeOpacityEnabled() ? displayed : 255u;
    const stage::Size size = node->getContentSize();
    const stage::Rect local(0, 0, size.width, size.height);
    if (const auto* label = dynamic_cast<const stage::Label*>(node)) {
        if (displayed > 0 && !label->getString().empty())
            out.push_back({"\"" + label->getString() + "\"", worldBox(node, local), true, false});
    } else if (const auto* item = dynamic_cast<const stage::MenuItem*>(node)) {
        const auto* menu = dynamic_cast<const stage::Menu*>(node->getParent());
        if (item->isEnabled() && menu && menu->isEnabled()) {
            std::string picture;
            stage::Rect box = worldBox(node, local);
            if (const auto* sprite = dynamic_cast<const stage::MenuItemSprite*>(item)) {
                picture = pictureOf(sprite->getNormalImage());
                // The player touches a button where its picture is drawn: a see-through margin
                // around it may run past the edge (it does at the shapes the layout was made for).
                if (!picture.empty())
                    box = worldBox(sprite->getNormalImage(),
                                   inkedLocal(static_cast<const stage::Sprite*>(sprite->getNormalImage())));
            }
            out.push_back({"button " + picture, box, false, true});
        }
    } else if (!pictureOf(node).empty() && displayed > 0 && size.width > 0 && size.height > 0) {
        const stage::Rect inked = inkedLocal(static_cast<const stage::Sprite*>(node));
        if (inked.size.width > 0) out.push_back({pictureOf(node), worldBox(node, inked), false, false});
    }
    for (const stage::Node* child : node->getChildren()) collect(child, handedDown, out);
}

inline std::vector<Seen> onScreen() {
    std::vector<Seen> out;
    if (stage::Scene* scene = stage::Director::getInstance()->getRunningScene()) collect(scene, 255, out);
    return out;
}

inline bool inside(const stage::Rect& box, const stage::Rect& area) {
    constexpr float kSlack = 0.5f;  // half a point: rounding of positions and text widths
    return box.getMinX() >= area.getMinX() - kSlack && box.getMaxX() <= area.getMaxX() + kSlack &&
           box.getMinY() >= area.getMinY() - kSlack && box.getMaxY() <= area.getMaxY() + kSlack;
}

inline bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Every text, picture and button found, but those whose picture ends in one of `skipped`
// (backgrounds, dims, decorations that run past the edges): pictures inside the visible
// rectangle, texts and buttons inside the safe one.
inline void expectAllOnScreen(const std::vector<std::string>& skipped = {}) {
    stage::Director* director = stage::Director::getInstance();
    const stage::Rect visible = director->getVisibleRect(), safe = director->getSafeRect();
    int checked = 0;
    for (const Seen& s : onScreen()) {
        const bool skip = std::any_of(skipped.begin(), skipped.end(),
                                      [&](const std::string& tail) { return !tail.empty() && endsWith(s.what, tail); });
        if (skip) continue;
        ++checked;
        const stage::Rect& area = s.text || s.button ? safe : visible;
        EXPECT_TRUE(inside(s.box, area)) << s << " is not inside (" << area.getMinX() << ", " << area.getMinY()
                                         << ") - (" << area.getMaxX() << ", " << area.getMaxY() << ")";
    }
    EXPECT_GT(checked, 0) << "nothing on screen";
}

// The picture named covers the whole visible rectangle (a background or a popup's dim).
inline void expectCoversScreen(const std::string& picture) {
    const stage::Rect visible = stage::Director::getInstance()->getVisibleRect();
    bool found = false;
    for (const Seen& s : onScreen()) {
        if (!endsWith(s.what, picture)) continue;
        found = true;
        EXPECT_LE(s.box.getMinX(), visible.getMinX() + 0.5f) << s;
        EXPECT_GE(s.box.getMaxX(), visible.getMaxX() - 0.5f) << s;
        EXPECT_LE(s.box.getMinY(), visible.getMinY() + 0.5f) << s;
        EXPECT_GE(s.box.getMaxY(), visible.getMaxY() - 0.5f) << s;
    }
    EXPECT_TRUE(found) << picture << " is not on screen";
}

// The drawn box of the first picture whose path ends in `picture`, for tests that place
// things relative to one another.
inline stage::Rect boxOf(const std::string& picture) {
    for (const Seen& s : onScreen())
        if (endsWith(s.what, picture)) return s.box;
    ADD_FAILURE() << picture << " is not on screen";
    return stage::Rect();
}

// A test per screen and shape: a store folder of its own and the launch at the shape.
class ShapesTest : public DataDirTest, public support::Drive, public ::testing::WithParamInterface<Shape> {
protected:
    static void launchAt(const Shape& shape) {
        stage::GLView::getInstance()->setSafeAreaInsets(shape.insetLeft, shape.insetTop, shape.insetRight,
                                                        shape.insetBottom);
        appInit(shape.w, shape.h);
        frames(1);
    }
};

inline std::string shapeName(const ::testing::TestParamInfo<Shape>& info) {
    std::string name = info.param.name;
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

}  // namespace shapes

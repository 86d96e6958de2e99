// Screen shape, bounded random numbers, menu buttons, level-number sprites and the flying star.
#include "services/Utils.h"

#include <climits>
#include <cstdlib>

#include "platform/Actions.h"
#include "platform/Director.h"
#include "platform/GLView.h"
#include "platform/Menu.h"
#include "platform/Sprite.h"
#include "platform/Texture2D.h"

namespace {
bool g_hasSeedOverride = false;
long g_seedOverride = 0;
}  // namespace

void setSeedOverride(long seed) {
    g_hasSeedOverride = true;
    g_seedOverride = seed;
}

void clearSeedOverride() {
    g_hasSeedOverride = false;
    g_seedOverride = 0;
}

bool hasSeedOverride() {
    return g_hasSeedOverride;
}

long seedOverride() {
    return g_seedOverride;
}

Utils* Utils::m_sInstance = nullptr;

Utils* Utils::getInstace() {
    if (!m_sInstance) m_sInstance = new Utils();
    return m_sInstance;
}

// Greatest common divisor by repeated subtraction; 1 when either number is 1 or less.
int Utils::findBCNN(int a, int b) {
    if (b <= 1 || a <= 1) return 1;
    while (a != b) {
        if (a > b)
            a -= b;
        else
            b -= a;
    }
    return a;
}

// Shape class of the device screen. The screens compare the four fixed classes for equality,
// so they are returned as these exact single-precision constants.
float Utils::getRatio() {
    stage::GLView* view = stage::Director::getInstance()->getOpenGLView();
    if (!view) view = stage::GLView::getInstance();
    // Taller than 16:9 or wider than 4:3, the view keeps the nearer of those shapes whole and
    // reports a frame of that shape, so every screen lays out as it does there.
    const stage::Size frame = view->getLayoutFrameSize();
    const int w = static_cast<int>(frame.width);
    const int h = static_cast<int>(frame.height);
    // No frame yet: the design canvas's own shape rather than a division by zero.
    if (w <= 0 || h <= 0) return 1.777f;
    const int g = findBCNN(w, h);
    const float rw = static_cast<float>(w) / static_cast<float>(g);
    const float rh = static_cast<float>(h) / static_cast<float>(g);
    if (rw == 9 && rh == 16) return 1.777f;
    if (rw == 3 && rh == 5) return 1.666f;
    if (rw == 3 && rh == 4) return 1.333f;
    if (rw == 2 && rh == 3) return 1.5f;
    return rh / rw;
}

float Utils::abs(float x) {
    return x < 0 ? -x : x;
}

// A whole number from low on, drawn modulo the next power of ten above the range: values the
// modulus reaches above high all collapse onto high (random(0, 6) gives 6 four times in ten).
float Utils::random(float low, float high) {
    if (low > high) return 0;
    float d = high - low;
    long long m = 1;
    while (d > 10) {
        if (m <= LLONG_MAX / 100) m *= 10;  // no overflow for absurd ranges
        d /= 10;
    }
    const long long r = static_cast<long long>(lrand48()) % (10 * m);
    const float v = low + static_cast<float>(r);
    return v > high ? high : v;
}

// A menu holding one two-picture button; the caller places the menu and adds it.
stage::Menu* Utils::creataNormalButton(const char* normalFile, const char* selectedFile, stage::Ref* target,
                                       stage::MenuHandler handler, stage::Rect normalRect,
                                       stage::Rect selectedRect, bool enlarge, stage::Vec2 offset) {
    stage::Sprite* normal = stage::Sprite::create(normalFile, normalRect);
    stage::Sprite* selected = stage::Sprite::create(selectedFile, selectedRect);
    stage::MenuItemSprite* item = stage::MenuItemSprite::create(normal, selected, target, handler);
    if (enlarge) selected->setScale(1.1f);
    if (offset.x == 0 || offset.y == 0)
        selected->setPosition(-12, -5);
    else
        selected->setPosition(offset);
    return stage::Menu::create(item);
}

// The level number in the grid's digit pictures: one digit centred on the origin, or a pair
// around it.
stage::Sprite* Utils::creatNumberLevel(int number) {
    const int ones = number % 10;
    const int tens = number / 10;
    stage::Texture2D* digits = stage::TextureCache::getInstance()->addImage("gfx/Adventure_LeveNumbers.png");
    auto digitSprite = [digits](int d) {
        return stage::Sprite::createWithTexture(digits, stage::Rect(50.0f * d, 0, 50, 50));
    };

    stage::Sprite* container = stage::Sprite::create();
    if (tens != 0) {
        stage::Sprite* tensSprite = digitSprite(tens);
        tensSprite->setPositionX(tens == 1 ? -18.0f : tens == 2 ? -17.0f : 45.0f);
        container->addChild(tensSprite);
    }
    stage::Sprite* onesSprite = digitSprite(ones);
    if (tens != 0) onesSprite->setPositionX(tens == 1 ? 12.0f : tens == 2 ? 17.0f : 45.0f);
    container->addChild(onesSprite);
    return container;
}

// A star that flies in on a curve from the right, growing and brightening, then settles at the
// target at full opacity and size. It stays on the layer.
void Utils::createStarBezier(stage::Node* layer, stage::Vec2 target, float duration) {
    stage::Sprite* star = stage::Sprite::create("gfx/Star_Normal.png");
    layer->addChild(star, 3);
    star->setOpacity(0);
    star->setPosition(820, target.y - 100);

    stage::BezierConfig curve;
    curve.endPosition = target;
    curve.controlPoint_1 = stage::Vec2(300, target.y + 100);
    curve.controlPoint_2 = stage::Vec2(300, target.y - 400);
    star->runAction(stage::Sequence::create(
        stage::Spawn::create(stage::BezierTo::create(duration, curve), stage::ScaleTo::create(duration, 3.0f),
                             stage::FadeTo::create(duration, 200)),
        stage::Spawn::create(stage::FadeTo::create(duration * 0.5f, 255),
                             stage::ScaleTo::create(duration * 0.5f, 1.0f))));
}

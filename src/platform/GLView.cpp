// The device frame and its mapping to the design canvas.
#include "platform/GLView.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/Director.h"
#include "platform/TouchDispatcher.h"

namespace stage {

GLView* GLView::getInstance() {
    static GLView* s_instance = new GLView();
    return s_instance;
}

void GLView::reset() { *this = GLView(); }

void GLView::setFrameSize(float width, float height) {
    m_frameSize = Size(width, height);
    update();
}

void GLView::setSafeAreaInsets(float left, float top, float right, float bottom) {
    m_insetLeft = std::max(0.0f, left);
    m_insetTop = std::max(0.0f, top);
    m_insetRight = std::max(0.0f, right);
    m_insetBottom = std::max(0.0f, bottom);
    update();
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    m_designSize = Size(width, height);
    m_policy = policy;
    update();
}

// Insets larger than the frame leave a safe rectangle of one pixel in the middle.
Rect GLView::safeFramePixels() const {
    const float w = std::max(1.0f, m_frameSize.width - m_insetLeft - m_insetRight);
    const float h = std::max(1.0f, m_frameSize.height - m_insetTop - m_insetBottom);
    const float x = std::min(m_insetLeft, m_frameSize.width - w);
    const float y = std::min(m_insetTop, m_frameSize.height - h);
    return Rect(x, y, w, h);
}

// Compared by cross-multiplying, so that a frame of exactly 16:9 or 4:3 counts as kept.
GLView::Shape GLView::shapeOf(const Rect& safe) const {
    if (m_policy != ResolutionPolicy::NoBorder) return Shape::Kept;
    const float w = safe.size.width, h = safe.size.height;
    if (h * m_designSize.width > w * m_designSize.height) return Shape::Tall;
    if (h * 3 < w * 4) return Shape::Wide;
    return Shape::Kept;
}

// No border: one scale, the larger ratio, the canvas centred and cropped equally on both
// sides (beyond 16:9 and 4:3 the nearest kept shape, see the header). Show all: the smaller
// ratio, bars on two sides. Exact fit: each axis its own. The viewport origin is where the
// canvas's top-left corner falls, in frame pixels.
void GLView::update() {
    const Size& f = m_frameSize;
    const Size& d = m_designSize;
    if (f.width <= 0 || f.height <= 0 || d.width <= 0 || d.height <= 0) {
        m_scaleX = m_scaleY = 1;
        m_viewportOrigin = Vec2();
        return;
    }
    const Rect safe = safeFramePixels();
    const float sx = safe.size.width / d.width, sy = safe.size.height / d.height;
    switch (m_policy) {
    case ResolutionPolicy::NoBorder:
        switch (shapeOf(safe)) {
        case Shape::Kept: m_scaleX = m_scaleY = std::max(sx, sy); break;
        case Shape::Tall: m_scaleX = m_scaleY = sx; break;
        case Shape::Wide: m_scaleX = m_scaleY = safe.size.height / (d.width * 4 / 3); break;
        }
        break;
    case ResolutionPolicy::ShowAll: m_scaleX = m_scaleY = std::min(sx, sy); break;
    case ResolutionPolicy::ExactFit:
        m_scaleX = sx;
        m_scaleY = sy;
        break;
    }
    m_viewportOrigin = Vec2(safe.origin.x + (safe.size.width - d.width * m_scaleX) / 2,
                            safe.origin.y + (safe.size.height - d.height * m_scaleY) / 2);
}

Size GLView::getVisibleSize() const {
    if (m_frameSize.width <= 0 || m_frameSize.height <= 0) return m_designSize;
    return getVisibleRect().size;
}

Vec2 GLView::getVisibleOrigin() const {
    if (m_frameSize.width <= 0 || m_frameSize.height <= 0) return Vec2();
    return getVisibleRect().origin;
}

// A rectangle of frame pixels (from the top-left, y down) in design points (y up); an edge
// that falls within a thousandth of a point of the canvas's is the canvas's.
Rect GLView::pixelsToDesign(const Rect& pixels) const {
    const Vec2 topLeft = frameToDesign(pixels.getMinX(), pixels.getMinY());
    const Vec2 bottomRight = frameToDesign(pixels.getMaxX(), pixels.getMaxY());
    auto snap = [](float v, float edge) { return std::fabs(v - edge) < 1e-3f ? edge : v; };
    const float left = snap(topLeft.x, 0), right = snap(bottomRight.x, m_designSize.width);
    const float bottom = snap(bottomRight.y, 0), top = snap(topLeft.y, m_designSize.height);
    return Rect(left, bottom, right - left, top - bottom);
}

Rect GLView::getVisibleRect() const {
    if (m_frameSize.width <= 0 || m_frameSize.height <= 0 || m_designSize.width <= 0 || m_designSize.height <= 0)
        return Rect(0, 0, m_designSize.width, m_designSize.height);
    return pixelsToDesign(Rect(0, 0, m_frameSize.width, m_frameSize.height));
}

Rect GLView::getSafeRect() const {
    if (m_frameSize.width <= 0 || m_frameSize.height <= 0 || m_designSize.width <= 0 || m_designSize.height <= 0)
        return Rect(0, 0, m_designSize.width, m_designSize.height);
    return pixelsToDesign(safeFramePixels());
}

Size GLView::getLayoutFrameSize() const {
    if (m_frameSize.width <= 0 || m_frameSize.height <= 0) return m_frameSize;
    const Rect safe = safeFramePixels();
    switch (m_designSize.width > 0 && m_designSize.height > 0 ? shapeOf(safe) : Shape::Kept) {
    case Shape::Tall: return Size(720, 1280);
    case Shape::Wide: return Size(768, 1024);
    case Shape::Kept: break;
    }
    return safe.size;
}

// Without a design resolution the canvas is the frame itself, only turned y up.
Vec2 GLView::frameToDesign(float px, float py) const {
    const float height = m_designSize.height > 0 ? m_designSize.height : m_frameSize.height;
    return Vec2((px - m_viewportOrigin.x) / m_scaleX, height - (py - m_viewportOrigin.y) / m_scaleY);
}

Vec2 GLView::designToFrame(const Vec2& p) const {
    const float height = m_designSize.height > 0 ? m_designSize.height : m_frameSize.height;
    return Vec2(p.x * m_scaleX + m_viewportOrigin.x, (height - p.y) * m_scaleY + m_viewportOrigin.y);
}

namespace {

std::vector<std::pair<intptr_t, Vec2>> toDesign(const GLView& view, int num, intptr_t ids[], float xs[], float ys[]) {
    std::vector<std::pair<intptr_t, Vec2>> touches;
    if (num <= 0 || !ids || !xs || !ys) return touches;
    touches.reserve(static_cast<size_t>(num));
    for (int i = 0; i < num; ++i) touches.emplace_back(ids[i], view.frameToDesign(xs[i], ys[i]));
    return touches;
}

}  // namespace

void GLView::handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]) {
    Director::getInstance()->getTouchDispatcher()->touchesBegan(toDesign(*this, num, ids, xs, ys));
}

void GLView::handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]) {
    Director::getInstance()->getTouchDispatcher()->touchesMoved(toDesign(*this, num, ids, xs, ys));
}

void GLView::handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]) {
    Director::getInstance()->getTouchDispatcher()->touchesEnded(toDesign(*this, num, ids, xs, ys));
}

void GLView::handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[]) {
    Director::getInstance()->getTouchDispatcher()->touchesCancelled(toDesign(*this, num, ids, xs, ys));
}

}  // namespace stage

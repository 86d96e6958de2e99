// The device frame and its mapping to the design canvas.
#include "platform/GLView.h"

#include <algorithm>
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

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    m_designSize = Size(width, height);
    m_policy = policy;
    update();
}

// No border: one scale, the larger ratio, the canvas centred and cropped equally on both
// sides. Show all: the smaller ratio, bars on two sides. Exact fit: each axis its own.
// The viewport origin is where the canvas's top-left corner falls, in frame pixels.
void GLView::update() {
    const Size& f = m_frameSize;
    const Size& d = m_designSize;
    if (f.width <= 0 || f.height <= 0 || d.width <= 0 || d.height <= 0) {
        m_scaleX = m_scaleY = 1;
        m_viewportOrigin = Vec2();
        return;
    }
    const float sx = f.width / d.width, sy = f.height / d.height;
    switch (m_policy) {
    case ResolutionPolicy::NoBorder: m_scaleX = m_scaleY = std::max(sx, sy); break;
    case ResolutionPolicy::ShowAll: m_scaleX = m_scaleY = std::min(sx, sy); break;
    case ResolutionPolicy::ExactFit:
        m_scaleX = sx;
        m_scaleY = sy;
        break;
    }
    m_viewportOrigin = Vec2((f.width - d.width * m_scaleX) / 2, (f.height - d.height * m_scaleY) / 2);
}

Size GLView::getVisibleSize() const {
    if (m_frameSize.width <= 0 || m_frameSize.height <= 0) return m_designSize;
    return Size(std::min(m_designSize.width, m_frameSize.width / m_scaleX),
                std::min(m_designSize.height, m_frameSize.height / m_scaleY));
}

Vec2 GLView::getVisibleOrigin() const {
    const Size visible = getVisibleSize();
    return Vec2((m_designSize.width - visible.width) / 2, (m_designSize.height - visible.height) / 2);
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

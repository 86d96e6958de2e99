// Where a node really shows on the screen: the running scene is drawn off-screen at the view's
// frame size with the node shown and again with it hidden, and the pixels that differ are the
// node's ink. Lets a test ask whether a text stays inside its panel or clear of a picture,
// whatever transparent margin the pictures have and whatever the screen's shape.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "platform/stage.h"

namespace support {

// A rectangle of frame pixels, y down; right and bottom are one past the last pixel.
struct PixelBox {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(const PixelBox& b) const {
        return b.left >= left && b.right <= right && b.top >= top && b.bottom <= bottom;
    }
    bool intersects(const PixelBox& b) const {
        return !empty() && !b.empty() && b.left < right && left < b.right && b.top < bottom && top < b.bottom;
    }
    PixelBox grown(int by) const { return {left - by, top - by, right + by, bottom + by}; }
};

inline std::ostream& operator<<(std::ostream& out, const PixelBox& b) {
    return out << "[" << b.left << ".." << b.right << " x " << b.top << ".." << b.bottom << ")";
}

// Frame pixels per point of the node's parent space (the view's scale times the scale of every
// node above); enough for the uniformly scaled screens of the game.
inline float pixelsPerPoint(stage::Node* node) {
    float scale = stage::GLView::getInstance()->getScaleX();
    for (stage::Node* n = node->getParent(); n; n = n->getParent()) scale *= n->getScaleX();
    return scale;
}

// The frame pixels covered by a node's content rectangle (its own transform included).
inline PixelBox frameBoxOf(stage::Node* node) {
    const stage::Size size = node->getContentSize();
    const stage::Vec2 corners[4] = {{0, 0}, {size.width, 0}, {0, size.height}, {size.width, size.height}};
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (const stage::Vec2& c : corners) {
        const stage::Vec2 px = stage::GLView::getInstance()->designToFrame(node->convertToWorldSpace(c));
        minX = std::min(minX, px.x), maxX = std::max(maxX, px.x);
        minY = std::min(minY, px.y), maxY = std::max(maxY, px.y);
    }
    return {int(std::floor(minX)), int(std::floor(minY)), int(std::ceil(maxX)), int(std::ceil(maxY))};
}

class FrameInk {
public:
    FrameInk() {
        const stage::Size frame = stage::GLView::getInstance()->getFrameSize();
        m_width = int(frame.width), m_height = int(frame.height);
        m_renderer = stage::Renderer::createOffscreen(m_width, m_height);
    }
    PixelBox whole() const { return {0, 0, m_width, m_height}; }

    // The running scene drawn now; the pixels of the area, row by row.
    std::vector<stage::Color4B> grab(const PixelBox& area) {
        const PixelBox a = clipped(area);
        stage::Director::getInstance()->drawScene(*m_renderer);
        std::vector<stage::Color4B> pixels;
        pixels.reserve(size_t(std::max(0, a.right - a.left)) * size_t(std::max(0, a.bottom - a.top)));
        for (int y = a.top; y < a.bottom; ++y)
            for (int x = a.left; x < a.right; ++x) pixels.push_back(m_renderer->readPixel(x, y));
        return pixels;
    }
    stage::Color4B pixel(int x, int y) { return m_renderer->readPixel(x, y); }

    // The box of the pixels of the area that change when the nodes are hidden (empty when none).
    PixelBox inkOf(const std::vector<stage::Node*>& nodes, const PixelBox& area) {
        const PixelBox a = clipped(area);
        const std::vector<stage::Color4B> shown = grab(a);
        std::vector<bool> wasVisible;
        for (stage::Node* n : nodes) wasVisible.push_back(n->isVisible()), n->setVisible(false);
        const std::vector<stage::Color4B> hidden = grab(a);
        for (size_t i = 0; i < nodes.size(); ++i) nodes[i]->setVisible(wasVisible[i]);
        PixelBox ink{a.right, a.bottom, a.left, a.top};
        const int w = a.right - a.left;
        for (size_t i = 0; i < shown.size(); ++i) {
            const stage::Color4B &p = shown[i], &q = hidden[i];
            if (p.r == q.r && p.g == q.g && p.b == q.b) continue;
            const int x = a.left + int(i) % w, y = a.top + int(i) / w;
            ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x + 1);
            ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y + 1);
        }
        return ink.empty() ? PixelBox{} : ink;
    }
    PixelBox inkOf(stage::Node* node) { return inkOf(std::vector<stage::Node*>{node}, frameBoxOf(node).grown(4)); }

private:
    PixelBox clipped(const PixelBox& b) const {
        return {std::max(b.left, 0), std::max(b.top, 0), std::min(b.right, m_width), std::min(b.bottom, m_height)};
    }

    std::unique_ptr<stage::Renderer> m_renderer;
    int m_width = 0, m_height = 0;
};

}  // namespace support

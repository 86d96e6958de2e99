// A fading ribbon behind a moving node.
//
// The streak is itself the node that moves: each update it ages its points, forgets those
// older than the fade time and records its position (in its parent's space) when it has
// moved farther than the minimum segment since the last point. It is drawn in its parent's
// space as a strip of width stroke through the points and the current position, opaque at
// the head and fading out along the trail, tinted with the node's colour.
#include "platform/MotionStreak.h"

#include <algorithm>
#include <cmath>

#include "platform/Director.h"
#include "platform/Renderer.h"
#include "platform/Texture2D.h"

namespace stage {

MotionStreak* MotionStreak::create(float fade, float minSeg, float stroke, const Color3B& color,
                                   const std::string& textureFile) {
    MotionStreak* streak = new MotionStreak();
    streak->Node::init();
    streak->m_fade = fade;
    streak->m_minSeg = minSeg;
    streak->m_stroke = stroke;
    streak->m_color = color;
    if (!textureFile.empty()) {
        // Without its picture the ribbon is drawn in plain colour.
        streak->m_texture = TextureCache::getInstance()->addImage(textureFile);
        if (streak->m_texture) streak->m_texture->retain();
    }
    streak->autorelease();
    return streak;
}

MotionStreak::~MotionStreak() {
    if (m_texture) m_texture->release();
}

void MotionStreak::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void MotionStreak::update(float dt) {
    // The points are only ever drawn: frames no one will see keep none.
    if (!Director::getInstance()->framesDrawn()) {
        m_points.clear();
        return;
    }
    for (Point& p : m_points) p.age += dt;
    // Oldest first, so the dead ones are a prefix.
    auto alive =
        std::find_if(m_points.begin(), m_points.end(), [this](const Point& p) { return p.age < m_fade; });
    m_points.erase(m_points.begin(), alive);
    if (m_points.empty() || m_points.back().position.distance(m_position) > m_minSeg)
        m_points.push_back(Point{m_position, 0});
}

void MotionStreak::reset() {
    m_points.clear();
}

void MotionStreak::visit(Renderer& renderer, const AffineTransform& parentTransform, uint8_t parentOpacity) {
    if (!m_visible) return;
    const unsigned alpha = unsigned(m_opacity) * parentOpacity / 255u;

    std::vector<Point> points = m_points;
    if (!points.empty() && points.back().position != m_position) points.push_back(Point{m_position, 0});
    const size_t n = points.size();
    if (n >= 2 && alpha > 0 && m_stroke > 0) {
        std::vector<StreakVertex> vertices;
        vertices.reserve((n - 1) * 6);
        std::vector<StreakVertex> left(n), right(n);
        Vec2 normal(0, m_stroke / 2);
        for (size_t i = 0; i < n; ++i) {
            const Vec2 along = points[std::min(i + 1, n - 1)].position - points[i == 0 ? 0 : i - 1].position;
            const float length = along.length();
            if (length > 1e-4f) normal = Vec2(-along.y, along.x) * (m_stroke / 2 / length);
            const float life = m_fade > 0 ? std::clamp(1 - points[i].age / m_fade, 0.0f, 1.0f) : 1.0f;
            const Color4B colour(m_color.r, m_color.g, m_color.b, uint8_t(std::lround(float(alpha) * life)));
            const float v = float(i) / float(n - 1);
            left[i] = StreakVertex{parentTransform.apply(points[i].position + normal), 0, v, colour};
            right[i] = StreakVertex{parentTransform.apply(points[i].position - normal), 1, v, colour};
        }
        for (size_t i = 0; i + 1 < n; ++i) {
            vertices.push_back(left[i]);
            vertices.push_back(right[i]);
            vertices.push_back(left[i + 1]);
            vertices.push_back(right[i]);
            vertices.push_back(right[i + 1]);
            vertices.push_back(left[i + 1]);
        }
        renderer.drawTriangles(m_texture, vertices);
    }
    // Children of a streak, if any, are drawn as usual.
    if (!m_children.empty()) Node::visit(renderer, parentTransform, parentOpacity);
}

}  // namespace stage

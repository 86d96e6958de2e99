// A ribbon that follows its node's position and fades out behind it.
#pragma once

#include <string>
#include <vector>

#include "platform/Node.h"

namespace stage {

class Texture2D;

class MotionStreak : public Node {
public:
    // fade: seconds a point lives; minSeg: distance between recorded points; stroke: width.
    static MotionStreak* create(float fade, float minSeg, float stroke, const Color3B& color,
                                const std::string& textureFile);
    ~MotionStreak() override;
    void onEnter() override;
    // Ages the points and records the position; keeps none while the director's frames are
    // not drawn.
    void update(float dt) override;
    void reset();                                  // forgets every point
    size_t getPointCount() const { return m_points.size(); }
    float getFadeTime() const { return m_fade; }
    float getStroke() const { return m_stroke; }
    Texture2D* getTexture() const { return m_texture; }

    void visit(Renderer& renderer, const AffineTransform& parentTransform, uint8_t parentOpacity) override;

protected:
    MotionStreak() = default;
    struct Point { Vec2 position; float age; };
    std::vector<Point> m_points;                   // oldest first, in the parent's space
    float m_fade = 0, m_minSeg = 0, m_stroke = 0;
    Texture2D* m_texture = nullptr;                // retained
};

}  // namespace stage

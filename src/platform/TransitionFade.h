// A scene change through a colour: the new scene enters at once; the picture fades the old
// scene to the colour over the first half of the time, then the new one in over the second.
// At the end the old scene exits and is released and the new scene becomes the running one.
// Input is ignored during the fade.
#pragma once

#include "platform/Layer.h"

namespace stage {

class TransitionFade : public Scene {
public:
    static TransitionFade* create(float duration, Scene* scene, const Color3B& color = Color3B::BLACK);
    ~TransitionFade() override;
    Scene* getInScene() const { return m_inScene; }
    Scene* getOutScene() const { return m_outScene; }
    float getDuration() const { return m_duration; }
    float getElapsed() const { return m_elapsed; }
    bool isFinished() const { return m_elapsed >= m_duration; }

    // Director side.
    void begin(Scene* outScene);                   // outScene may be null
    void advance(float dt);
    Scene* finish();                               // returns the in-scene, retained for the caller
    // Leaving or cleaning up before the end (the director tears down) covers both scenes.
    void onExit() override;
    void cleanup() override;
    void visit(Renderer& renderer, const AffineTransform& parentTransform, uint8_t parentOpacity) override;

protected:
    TransitionFade() = default;
    Scene* m_inScene = nullptr;                    // retained
    Scene* m_outScene = nullptr;                   // retained
    float m_duration = 0, m_elapsed = 0;
    bool m_readAhead = true;                       // the new scene may still have pictures to read
    Color3B m_color;
};

}  // namespace stage

// The device frame (pixels, y down) and its mapping to the design canvas (points, y up).
//
// With the no-border rule the canvas is scaled by one factor, the larger of frame width /
// design width and frame height / design height, centred, and what does not fit is cropped
// equally on both sides.
#pragma once

#include <cstdint>

#include "platform/Types.h"

namespace stage {

enum class ResolutionPolicy { NoBorder, ShowAll, ExactFit };

class GLView {
public:
    static GLView* getInstance();                  // the platform's one view
    void reset();                                  // back to no frame and no design size
    void setFrameSize(float width, float height);
    Size getFrameSize() const { return m_frameSize; }
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    Size getDesignResolutionSize() const { return m_designSize; }
    ResolutionPolicy getResolutionPolicy() const { return m_policy; }
    float getScaleX() const { return m_scaleX; }   // pixels per design point
    float getScaleY() const { return m_scaleY; }
    // Where the canvas's top-left corner falls, in frame pixels from the frame's top-left;
    // negative when cropped (the crop is equal on both sides, so it is also the bottom margin).
    Vec2 getViewportOrigin() const { return m_viewportOrigin; }
    Size getVisibleSize() const;                   // design points actually on screen
    Vec2 getVisibleOrigin() const;                 // lower-left of the visible part, design points
    Vec2 frameToDesign(float px, float py) const;  // pixel (y down) to design point (y up)
    Vec2 designToFrame(const Vec2& p) const;       // design point to pixel (y down)

    // Touch input from the host, in frame pixels with y down.
    void handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]);
    void handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]);
    void handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]);
    void handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[]);

private:
    void update();
    Size m_frameSize;
    Size m_designSize;
    ResolutionPolicy m_policy = ResolutionPolicy::NoBorder;
    float m_scaleX = 1, m_scaleY = 1;
    Vec2 m_viewportOrigin;
};

}  // namespace stage

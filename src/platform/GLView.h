// The device frame (pixels, y down) and its mapping to the design canvas (points, y up).
//
// With the no-border rule the canvas is scaled by one factor, the larger of frame width /
// design width and frame height / design height, centred, and what does not fit is cropped
// equally on both sides. That rule was made for screens from 4:3 to the design's own 16:9,
// and holds there exactly. Outside them it would cut buttons off, so the view keeps the
// nearest of those two shapes whole instead:
//
//   taller than 16:9 (phones of 19.5:9 to 21:9)   the canvas fills the width; the extra height
//                                                 is split above and below it
//   wider than 4:3 (a foldable's inner screen)    the 4:3 part of the canvas (the middle 3/4 of
//                                                 its height) fills the height; the extra width
//                                                 is split left and right
//
// The shape is that of the safe rectangle: the frame less the insets the host reports for a
// notch, rounded corners or a gesture bar. Without insets it is the frame. So the canvas (and
// every button on it) lies in the safe rectangle at every shape, while the visible rectangle
// is the whole frame, which backgrounds and dims extend to cover. Screens choose their layout
// by the layout frame size (the safe rectangle, or a frame of the nearest kept shape) and ask
// the view for these rectangles, never the window.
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
    // Parts of the frame the host draws under but the player cannot see or touch well
    // (notch, rounded corners, gesture bar), in frame pixels. Negative values count as 0.
    void setSafeAreaInsets(float left, float top, float right, float bottom);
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
    // The whole frame in design points: at 4:3 to 16:9 the part of the canvas on screen, on
    // other shapes larger than the canvas (its origin then has a negative coordinate).
    Rect getVisibleRect() const;
    // The part of the visible rectangle clear of the safe-area insets, in design points.
    Rect getSafeRect() const;
    // The frame size the screens lay out for: the safe rectangle in pixels, or outside the
    // shapes from 4:3 to 16:9 a frame of the nearest of them (720 x 1280 or 768 x 1024).
    Size getLayoutFrameSize() const;
    Vec2 frameToDesign(float px, float py) const;  // pixel (y down) to design point (y up)
    Vec2 designToFrame(const Vec2& p) const;       // design point to pixel (y down)

    // Touch input from the host, in frame pixels with y down.
    void handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]);
    void handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]);
    void handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]);
    void handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[]);

private:
    enum class Shape { Kept, Tall, Wide };
    void update();
    Rect safeFramePixels() const;  // the frame less the insets, pixels from the top-left
    Shape shapeOf(const Rect& safe) const;
    Rect pixelsToDesign(const Rect& pixels) const;
    Size m_frameSize;
    float m_insetLeft = 0, m_insetTop = 0, m_insetRight = 0, m_insetBottom = 0;
    Size m_designSize;
    ResolutionPolicy m_policy = ResolutionPolicy::NoBorder;
    float m_scaleX = 1, m_scaleY = 1;
    Vec2 m_viewportOrigin;
};

}  // namespace stage

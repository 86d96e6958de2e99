// The running screen after the window or the page changed shape under it.
//
// Screens lay out for the shape they are built at and make their backgrounds and dims reach
// every edge of it (platform/ScreenFit.h). When the frame then changes shape (the player drags
// the window's edge, a browser's bar slides away, a phone turns), the view shows the canvas by
// the new shape at once, but what the screen extended still ends where the old screen ended,
// and bars of nothing would show beyond it until the next screen is built. Both hosts call
// this after giving the view the new frame: every picture that covered the whole screen before
// is extended to cover the new one. Everything else stays where the screen put it.
#pragma once

#include "platform/Types.h"

namespace host {

// `visibleBefore`: the view's visible rectangle before the change, in design points.
void keepCoveringScreen(const stage::Rect& visibleBefore);

}  // namespace host

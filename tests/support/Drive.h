// Driving a launched game from a test as a player would: frames of 1/60 s, touches in design
// points through the GL view, and the back key through the dispatcher.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/stage.h"

namespace support {

struct Drive {
    static void frames(int n) {
        for (int i = 0; i < n; ++i) stage::Director::getInstance()->mainLoop(1.0f / 60);
    }
    static void wait(float seconds) { frames(int(seconds * 60 + 0.5f)); }

    static void touch(void (stage::GLView::*phase)(int, intptr_t[], float[], float[]), stage::Vec2 design) {
        stage::GLView* view = stage::GLView::getInstance();
        const stage::Vec2 px = view->designToFrame(design);
        intptr_t id = 1;
        float x = px.x, y = px.y;
        (view->*phase)(1, &id, &x, &y);
    }
    // Down, one frame, up, one frame: a tap at a design point.
    static void tap(stage::Vec2 design) {
        touch(&stage::GLView::handleTouchesBegin, design);
        frames(1);
        touch(&stage::GLView::handleTouchesEnd, design);
        frames(1);
    }
    // A tap on a point of a node, its middle by default (a one-item menu's item stands at the
    // menu's origin).
    static void tapNode(const stage::Node* node, stage::Vec2 local = {0, 0}) {
        ASSERT_NE(node, nullptr);
        tap(node->convertToWorldSpace(local));
    }
    static void back() { stage::Director::getInstance()->getKeypadDispatcher()->dispatchBackKey(); }
};

}  // namespace support

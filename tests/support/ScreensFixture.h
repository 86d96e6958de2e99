// A fresh game per test: its own store folder, the launch through appInit, frames of 1/60 s,
// touches in design points through the GL view and the back key through the dispatcher.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/stage.h"
#include "screens/AppEntry.h"
#include "support/DataDirTest.h"
#include "support/NodeQueries.h"

class ScreensTest : public DataDirTest {
protected:

    static void launch(int w = 720, int h = 1280) {
        appInit(w, h);
        frames(1);
    }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) stage::Director::getInstance()->mainLoop(1.0f / 60);
    }
    static void wait(float seconds) { frames(int(seconds * 60 + 0.5f)); }

    static void touch(void (stage::GLView::*phase)(int, intptr_t[], float[], float[]), stage::Vec2 design) {
        stage::GLView* view = stage::GLView::getInstance();
        stage::Vec2 px = view->designToFrame(design);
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
    // A tap on the centre of a one-item menu (its item stands at the menu's origin).
    static void tapMenu(stage::Node* menu) {
        ASSERT_NE(menu, nullptr);
        tap(menu->convertToWorldSpace(stage::Vec2(0, 0)));
    }
    static void back() { stage::Director::getInstance()->getKeypadDispatcher()->dispatchBackKey(); }

    template <class T>
    static T* running() {
        return dynamic_cast<T*>(stage::Director::getInstance()->getRunningScene());
    }

    static const std::vector<stage::AudioLogEntry>& audioLog() {
        return stage::AudioEngine::getInstance()->getLog();
    }
    static int countAudio(const std::string& what, const std::string& file = "") {
        int n = 0;
        for (const auto& e : audioLog())
            if (e.what == what && (file.empty() || e.file == file)) ++n;
        return n;
    }
    static int clicks() { return countAudio("effect", "sfx/SelectSound.ogg"); }
    static int effects() { return countAudio("effect"); }

    // Children of a node that are sprites of the given picture.
    static std::vector<stage::Sprite*> spritesOf(stage::Node* parent, const std::string& file) {
        return support::spritesOf(parent, file);
    }
};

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
#include "support/Drive.h"
#include "support/NodeQueries.h"

class ScreensTest : public DataDirTest, public support::Drive {
protected:

    static void launch(int w = 720, int h = 1280) {
        appInit(w, h);
        frames(1);
    }
    // A tap on the centre of a one-item menu (its item stands at the menu's origin).
    static void tapMenu(stage::Node* menu) { tapNode(menu); }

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

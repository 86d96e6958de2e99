// A play screen per test: its own store folder, the launch through appInit, a game of a chosen
// mode (or a hand-made Adventure level), frames of 1/60 s, touches in canvas points through the
// GL view and the back key through the dispatcher.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/stage.h"
#include "play/BrickObject.h"
#include "play/GamePlayLayer.h"
#include "play/GorvelBoard.h"
#include "progress/FileOperation.h"
#include "progress/LevelSelect.h"
#include "screens/AppEntry.h"
#include "services/Utils.h"
#include "support/DataDirTest.h"
#include "support/NodeQueries.h"

class PlayScreenTest : public DataDirTest {
protected:
    static constexpr float kFrame = 1.0f / 60;
    static constexpr const char* kHelpKey = "sd_vantreolite_data_help_firstshow";

    void SetUp() override {
        DataDirTest::SetUp();
        setSeedOverride(7);
        stage::AudioEngine::getInstance()->clearLog();
    }

    // The launch on the title screen with a frame of w x h pixels. A later launch in the same
    // process only gives the view the new frame.
    static void launch(int w = 720, int h = 1280) {
        stage::Director* director = stage::Director::getInstance();
        if (!director->getOpenGLView()) {
            appInit(w, h);
        } else {
            stage::GLView* view = stage::GLView::getInstance();
            view->setFrameSize(float(w), float(h));
            view->setDesignResolutionSize(720, 1280, stage::ResolutionPolicy::NoBorder);
        }
        frames(1);
    }

    static void classic(LevelSelect* s) {
        s->setMode(1);
        s->m_speedUp = true;
        s->m_risingRows = false;
        s->m_scoreToTime = false;
    }
    static void challenge(LevelSelect* s) {
        s->setMode(2);
        s->m_speedUp = s->m_risingRows = s->m_scoreToTime = true;
    }
    // An Adventure level without a catalogue row: goal fields as given, an empty board and a
    // bag of squares unless the caller fills them.
    static void adventure(LevelSelect* s, int level, int threeStars, int timeLimit, int blockLimit, int yellowLine) {
        s->m_world = 2;
        s->setMode(3);
        s->m_level = level;
        s->m_threeStarScore = threeStars;
        s->m_timeLimit = timeLimit;
        s->m_blockLimit = blockLimit;
        s->m_yellowLine = yellowLine;
        s->m_fallInterval = 0.8f;
        for (int& type : s->m_pieceBag) type = 6;
        for (auto& row : s->m_startBoard)
            for (int& cell : row) cell = 0;
        if (level == 20) s->m_speedUp = s->m_risingRows = s->m_scoreToTime = true;
    }

    // Launches, sets the mode with `mode` and puts a new play scene on, entered by one frame.
    // Unless firstGame, the store already says the help was shown.
    GamePlayLayer* newGame(const std::function<void(LevelSelect*)>& mode, bool firstGame = false, int w = 720,
                           int h = 1280) {
        if (!firstGame) FileOperation::getInstance()->saveBool(kHelpKey, false);
        launch(w, h);
        mode(LevelSelect::getInstance());
        GamePlayScene* scene = GamePlayScene::create();
        EXPECT_NE(scene, nullptr);
        if (!scene) return nullptr;
        stage::Director::getInstance()->replaceScene(scene);
        m_sceneStart = stage::Director::getInstance()->getTotalTime();
        frames(1);
        return scene->getLayer();
    }
    // The same, then the countdown of 4.65 s and one more frame.
    GamePlayLayer* playing(const std::function<void(LevelSelect*)>& mode, int w = 720, int h = 1280) {
        GamePlayLayer* play = newGame(mode, false, w, h);
        if (play) wait(4.7f);
        return play;
    }

    static void frames(int n) {
        for (int i = 0; i < n; ++i) stage::Director::getInstance()->mainLoop(kFrame);
    }
    static void wait(float seconds) { frames(int(seconds * 60 + 0.5f)); }

    // Touch phases at a canvas point (y up), given to the view in frame pixels; finger 1
    // unless told.
    static void touch(void (stage::GLView::*phase)(int, intptr_t[], float[], float[]), stage::Vec2 canvas,
                      intptr_t id = 1) {
        stage::GLView* view = stage::GLView::getInstance();
        stage::Vec2 px = view->designToFrame(canvas);
        float x = px.x, y = px.y;
        (view->*phase)(1, &id, &x, &y);
    }
    static void down(stage::Vec2 p) { touch(&stage::GLView::handleTouchesBegin, p); }
    static void move(stage::Vec2 p) { touch(&stage::GLView::handleTouchesMove, p); }
    static void up(stage::Vec2 p) { touch(&stage::GLView::handleTouchesEnd, p); }
    static void tap(stage::Vec2 p) {
        down(p);
        frames(1);
        up(p);
        frames(1);
    }
    // The canvas point where a point of the play layer is shown (the layer may be scaled).
    static stage::Vec2 onScreen(GamePlayLayer* play, stage::Vec2 layerPoint) {
        return play->convertToWorldSpace(layerPoint);
    }
    static void back() { stage::Director::getInstance()->getKeypadDispatcher()->dispatchBackKey(); }

    template <class T>
    static T* running() {
        return dynamic_cast<T*>(stage::Director::getInstance()->getRunningScene());
    }

    static const std::vector<stage::AudioLogEntry>& audioLog() { return stage::AudioEngine::getInstance()->getLog(); }
    static int countAudio(const std::string& what, const std::string& file = "") {
        int n = 0;
        for (const auto& e : audioLog())
            if (e.what == what && (file.empty() || e.file == file)) ++n;
        return n;
    }
    // Director time of the first request of that kind and file, or -1.
    static float firstAudio(const std::string& what, const std::string& file) {
        for (const auto& e : audioLog())
            if (e.what == what && e.file == file) return e.time;
        return -1;
    }

    // Children of a node showing the given picture.
    static std::vector<stage::Sprite*> spritesOf(stage::Node* parent, const std::string& file) {
        return support::spritesOf(parent, file);
    }

    static stage::Label* labelByTag(stage::Node* parent, int tag) {
        return dynamic_cast<stage::Label*>(parent->getChildByTag(tag));
    }

    // Reference column of the falling piece, or -100 when none falls.
    static float pieceColumn(GamePlayLayer* play) {
        BrickObject* piece = play->m_board->m_piece;
        return piece ? piece->m_pos.x : -100;
    }

    float m_sceneStart = 0;
    std::string m_dataDir;
};

// A minimal play layer for the board and piece tests: a running scene holding a play layer
// whose only set-up is what the board needs (board, guide sprites, preview, blocks-left label).
// Frames advance the actions through the director, then the board.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/stage.h"
#include "play/Brick.h"
#include "play/BrickObject.h"
#include "play/BrickShapes.h"
#include "play/GamePlayLayer.h"
#include "play/GorvelBoard.h"
#include "play/TextureManager.h"
#include "progress/LevelSelect.h"
#include "screens/OptionLayer.h"

using Cell = std::pair<int, int>;  // (column, row)

// The play layer without its screen: no countdown, HUD or timers.
class ModelPlayLayer : public GamePlayLayer {
public:
    static ModelPlayLayer* make() {
        auto* layer = new ModelPlayLayer();
        layer->stage::Layer::init();
        layer->autorelease();
        return layer;
    }
};

class ModelTest : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60;

    void SetUp() override {
        char pattern[] = "/tmp/quorrin-model-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dataDir = pattern;
        setenv("QUORRIN_DATA_DIR", m_dataDir.c_str(), 1);
        stage::UserDefault::destroyInstance();   // the store opens afresh in the new folder
        srand48(1234);
        stage::AudioEngine::getInstance()->clearLog();
        OptionLayer::getInstance()->m_forecast = true;

        LevelSelect* level = LevelSelect::getInstance();
        level->setMode(1);
        for (int& t : level->m_pieceBag) t = 0;
        for (auto& row : level->m_startBoard)
            for (int& c : row) c = 0;

        m_scene = stage::Scene::create();
        m_layer = ModelPlayLayer::make();
        GamePlayLayer::gamePlayLayer = m_layer;
        for (stage::Sprite*& guide : m_layer->m_guideSprites) {
            guide = stage::Sprite::createWithTexture(TextureManager::getInstance()->m_brickI);
            guide->setOpacity(80);
            m_layer->addChild(guide, 3);
        }
        m_layer->resetGlow();
        m_layer->m_preview = stage::Sprite::create();
        m_layer->addChild(m_layer->m_preview, 5);
        m_blocksLeftLabel = stage::Label::create("0", "fonts/Myriad Apple.ttf", 38);
        m_layer->addChild(m_blocksLeftLabel, 6, GamePlayLayer::kTagBlocksLeft);
        m_scene->addChild(m_layer);
        stage::Director::getInstance()->runWithScene(m_scene);
        stage::Director::getInstance()->mainLoop(0);
        newBoard();
    }

    void TearDown() override {
        m_pieces.clear();
        stage::Director::getInstance()->purge();
        GamePlayLayer::gamePlayLayer = nullptr;
        stage::UserDefault::destroyInstance();
        std::error_code ec;
        std::filesystem::remove_all(m_dataDir, ec);
    }

    // A fresh board on the layer (the layer owns it, as the play screen does).
    void newBoard() {
        GorvelBoard* board = GorvelBoard::create();
        board->retain();
        if (m_layer->m_board) m_layer->m_board->release();
        m_layer->m_board = board;
        m_board = board;
    }

    // One frame: actions first, then the board's frame step.
    void frame(float dt = kFrame) {
        stage::Director::getInstance()->mainLoop(dt);
        m_board->update(dt);
    }

    // Runs frames until the pending row clear has been compacted; returns the frames taken.
    int framesUntilCleared() {
        int frames = 0;
        while (m_board->m_rowClearing && frames < 200) {
            frame();
            ++frames;
        }
        return frames;
    }

    // Lets go of the pool's pending releases, so reference counts read as held.
    static void drain() { stage::AutoreleasePool::getInstance()->drain(); }

    // A locked block stored in the grid at (column, row).
    Brick* lockedAt(int column, int row, int colour = 1) {
        Brick* b = m_board->initBrick(stage::Vec2(float(column), float(row)), colour);
        m_board->addBrick(b);
        return b;
    }

    // Fills a row except the listed columns.
    void fillRow(int row, std::set<int> gaps = {}) {
        for (int c = 0; c < 10; ++c)
            if (!gaps.count(c)) lockedAt(c, row);
    }

    // A shape at a reference cell, in a given rotation state reached by open-space turns at
    // column 5 and then sideways moves.
    BrickObject* pieceAt(int type, int column, int row, int state = 0) {
        BrickObject* piece = createBrickObject(type);
        piece->init(5, row);
        for (int s = 0; s < state; ++s) piece->rotate(1);
        EXPECT_EQ(piece->m_rotation, state);
        while (int(piece->m_pos.x) < column) piece->moveLeftRight(1);
        while (int(piece->m_pos.x) > column) piece->moveLeftRight(-1);
        EXPECT_EQ(int(piece->m_pos.x), column);
        m_pieces.emplace_back(piece);
        return piece;
    }

    // Hands a piece made by pieceAt over to the board as its falling piece.
    void makeFalling(BrickObject* piece) {
        for (auto& p : m_pieces)
            if (p.get() == piece) p.release();
        m_board->m_piece = piece;
    }

    static std::vector<Cell> cellsOf(const BrickObject* piece) {
        std::vector<Cell> cells;
        for (Brick* b : piece->m_bricks) cells.emplace_back(int(b->m_cell.x), int(b->m_cell.y));
        return cells;
    }

    static size_t countEffects(const std::string& file) {
        size_t n = 0;
        for (const auto& e : stage::AudioEngine::getInstance()->getLog())
            if (e.what == "effect" && e.file.find(file) != std::string::npos) ++n;
        return n;
    }
    static size_t countLog(const std::string& what) {
        size_t n = 0;
        for (const auto& e : stage::AudioEngine::getInstance()->getLog())
            if (e.what == what) ++n;
        return n;
    }

    std::filesystem::path m_dataDir;
    stage::Scene* m_scene = nullptr;
    ModelPlayLayer* m_layer = nullptr;
    GorvelBoard* m_board = nullptr;
    stage::Label* m_blocksLeftLabel = nullptr;
    std::vector<std::unique_ptr<BrickObject>> m_pieces;
};

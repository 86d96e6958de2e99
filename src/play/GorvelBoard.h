// The well: a 25 x 10 grid of locked blocks (rows 20..24 lie above the top edge), the falling
// piece, row removal, rising rows, scoring and the choice of the next piece. Everything it
// draws goes on the running play layer (GamePlayLayer::gamePlayLayer).
#pragma once

#include "platform/MotionStreak.h"
#include "platform/Ref.h"
#include "platform/Types.h"

class Brick;
class BrickObject;

class GorvelBoard : public stage::Ref {
public:
    static constexpr int kRows = 25;  // grid rows, 0..19 visible
    static constexpr int kWellRows = 20;
    static constexpr int kColumns = 10;

    // Autoreleased; the play layer's static pointer must be set first.
    static GorvelBoard* create();
    GorvelBoard();
    ~GorvelBoard() override;

    // ---- cells --------------------------------------------------------------------------------
    bool isValid(int row, int column);
    int checkMaxY(int firstColumn, int lastColumn, int rowCount);
    // Stores the block at its m_cell; the grid keeps one reference per stored block.
    void addBrick(Brick* block);
    // A block of colour 1..8 at a cell, on the play layer at z-order 3 (null for other colours).
    // It is not stored: follow it with addBrick.
    Brick* initBrick(stage::Vec2 cell, int colour);

    // ---- rows ---------------------------------------------------------------------------------
    bool isScored(int row);
    bool isDetroyed(int row);
    void makeScore(int row);
    void afterMakeScore(int row);
    void addBrickObject(BrickObject* piece);
    void newLineBrick();

    // ---- frame, set-up, spawning, scoring -----------------------------------------------------
    void update(float dt);
    void initBoard();
    BrickObject* initBrickObj(int type);
    void initNextBrick();
    void showScoreNumber(int row, int k);
    void bonusScore();

    Brick* m_cells[kRows][kColumns] = {};
    bool m_rowClearing = false;
    int m_score = 0;
    int m_bestScore = 0;
    int m_nextType = 0;
    bool m_gameOver = false;
    BrickObject* m_piece = nullptr;  // owned
    bool m_clearSoundPlayed = false;
    bool m_trailToggle = false;
    stage::RefVector<stage::MotionStreak> m_trailsA, m_trailsB;
    float m_fallTimer = 0;
    int m_combo = -10;
    int m_comboWindow = 4;

private:
    void comboMiss();  // a landing that completed no row
    void storeBrick(int row, int column, Brick* block);
    void dropBrick(int row, int column);  // releases the grid's reference
};

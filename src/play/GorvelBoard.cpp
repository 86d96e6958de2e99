// The well: grid queries, locking, row removal, rising rows, the frame step, spawning and
// row points with the combo bonus.
//
//   1. construction and set-up          4. the frame step
//   2. cells                            5. spawning and the next piece
//   3. rows, locking, rising rows       6. row points and combo
//
// References: every non-null grid entry holds one reference to its block. The falling piece
// holds its own blocks through m_bricks; the play layer holds every sprite it shows.
#include "play/GorvelBoard.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/Actions.h"
#include "platform/Director.h"
#include "platform/Label.h"
#include "platform/Sprite.h"
#include "play/Brick.h"
#include "play/BrickObject.h"
#include "play/BrickShapes.h"
#include "play/GamePlayLayer.h"
#include "play/TextureManager.h"
#include "progress/LevelSelect.h"
#include "screens/OptionLayer.h"
#include "services/SoundManager.h"
#include "services/Utils.h"

using namespace stage;

namespace {
constexpr int kBlockZOrder = 3;
constexpr int kTrailZOrder = 2;
constexpr int kEffectZOrder = 10;
constexpr int kBlocksLeftTag = 33;
constexpr int kAdventure = 3;

constexpr float kTrailFade = 0.5f;
constexpr float kTrailMinSegment = 1;
constexpr float kTrailStroke = 44;
const Color3B kTrailColour(200, 200, 200);

bool inGrid(int row, int column) {
    return row >= 0 && row < GorvelBoard::kRows && column >= 0 && column < GorvelBoard::kColumns;
}

// Takes a sprite off whatever parent it has.
void removeSprite(Node* node) {
    if (node && node->getParent()) node->removeFromParentAndCleanup(true);
}

void playEffect(const char* file) {
    SoundManager::getInstance()->SMPlaySoundE(file);
}
}  // namespace

// ---- 1. construction and set-up ---------------------------------------------------------------

GorvelBoard* GorvelBoard::create() {
    GorvelBoard* board = new GorvelBoard();
    board->autorelease();
    return board;
}

// Creates the two sets of trails (pairwise: trail k of A, then of B) and chooses the first
// piece: random(0, 6) gives 6 four times in ten, so the square comes first most often.
GorvelBoard::GorvelBoard() {
    GamePlayLayer* layer = GamePlayLayer::gamePlayLayer;
    for (int k = 0; k < 4; ++k) {
        for (RefVector<MotionStreak>* set : {&m_trailsA, &m_trailsB}) {
            MotionStreak* trail = MotionStreak::create(kTrailFade, kTrailMinSegment, kTrailStroke,
                                                       kTrailColour, "gfx/Motion_Move.png");
            trail->setPosition(0, 0);
            trail->setVisible(false);
            if (layer) layer->addChild(trail, kTrailZOrder);
            set->pushBack(trail);
        }
    }
    int i = int(Utils::getInstace()->random(0, 6));
    LevelSelect* level = LevelSelect::getInstance();
    m_nextType = level->m_mode == kAdventure ? level->m_pieceBag[i] : i;
}

// Releases the falling piece and the grid's references; the sprites belong to the layer.
GorvelBoard::~GorvelBoard() {
    delete m_piece;
    m_piece = nullptr;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) dropBrick(r, c);
}

// Fills the well with the Adventure level's starting blocks and draws its yellow line.
void GorvelBoard::initBoard() {
    LevelSelect* level = LevelSelect::getInstance();
    for (int r = 0; r < kWellRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            if (int colour = level->m_startBoard[r][c])
                if (Brick* brick = initBrick(Vec2(float(c), float(r)), colour)) addBrick(brick);

    GamePlayLayer* layer = GamePlayLayer::gamePlayLayer;
    if (level->m_yellowLine <= 0 || !layer) return;
    // 20 points below the centre of the line's row, 2 above its lower edge.
    float y = 44.0f * float(level->m_yellowLine) + 203;
    Sprite* line = Sprite::create("gfx/Level_Line.png");
    line->setPosition(270, y);
    layer->addChild(line, kEffectZOrder);
    Sprite* glow = Sprite::create("gfx/Level_LineGlow.png");
    glow->setPosition(270, y);
    layer->addChild(glow, kEffectZOrder);
    float w = glow->getContentSize().width;
    glow->runAction(RepeatForever::create(
        Sequence::create(MoveTo::create(4, Vec2(w / 2 + 33, y)), MoveTo::create(4, Vec2(450, y)))));
}

// ---- 2. cells ---------------------------------------------------------------------------------

bool GorvelBoard::isValid(int row, int column) {
    return inGrid(row, column) && m_cells[row][column] == nullptr;
}

// One more than the highest occupied row below rowCount in the columns; 0 when all empty.
// Searched from the top down: the first row found is the answer. The game asks every frame,
// mostly of empty rows, so a row is read whole rather than stopping at its first block.
int GorvelBoard::checkMaxY(int firstColumn, int lastColumn, int rowCount) {
    const int first = std::max(firstColumn, 0), last = std::min(lastColumn, kColumns - 1);
    const bool wholeRows = first == 0 && last == kColumns - 1;
    for (int r = std::min(rowCount, int(kRows)) - 1; r >= 0; --r) {
        uintptr_t any = 0;
        if (wholeRows) {
            for (int c = 0; c < kColumns; ++c) any |= reinterpret_cast<uintptr_t>(m_cells[r][c]);
        } else {
            for (int c = first; c <= last; ++c) any |= reinterpret_cast<uintptr_t>(m_cells[r][c]);
        }
        if (any) return r + 1;
    }
    return 0;
}

// Puts a block into a cell, taking the grid's reference. A block it replaces is no longer in
// the grid, so it leaves the screen too.
void GorvelBoard::storeBrick(int row, int column, Brick* block) {
    Brick* old = m_cells[row][column];
    if (old == block) return;
    block->retain();
    m_cells[row][column] = block;
    if (old) {
        removeSprite(old);
        old->release();
    }
}

void GorvelBoard::dropBrick(int row, int column) {
    if (Brick* old = m_cells[row][column]) {
        m_cells[row][column] = nullptr;
        old->release();
    }
}

void GorvelBoard::addBrick(Brick* block) {
    if (!block) return;
    int column = int(block->m_cell.x), row = int(block->m_cell.y);
    if (!inGrid(row, column)) return;
    storeBrick(row, column, block);
}

// A new block of a colour on the play layer; addBrick stores it.
Brick* GorvelBoard::initBrick(Vec2 cell, int colour) {
    if (colour < 1 || colour > 8) return nullptr;
    Brick* brick = Brick::brickWithTexture(TextureManager::getInstance()->brickTexture(colour));
    brick->setPos(float(int(cell.x)), float(int(cell.y)));
    if (GamePlayLayer* layer = GamePlayLayer::gamePlayLayer) layer->addChild(brick, kBlockZOrder);
    return brick;
}

// ---- 3. rows, locking, rising rows ------------------------------------------------------------

bool GorvelBoard::isScored(int row) {
    if (row < 0 || row >= kRows) return false;
    for (int c = 0; c < kColumns; ++c)
        if (!m_cells[row][c]) return false;
    return true;
}

// The row is full and every block of it has finished blinking.
bool GorvelBoard::isDetroyed(int row) {
    if (row < 0 || row >= kRows) return false;
    for (int c = 0; c < kColumns; ++c)
        if (!m_cells[row][c] || !m_cells[row][c]->m_destroyed) return false;
    return true;
}

void GorvelBoard::makeScore(int row) {
    if (!isScored(row)) return;
    m_rowClearing = true;
    for (int c = 0; c < kColumns; ++c) m_cells[row][c]->destroy(true);
}

// Removes a full row: everything from the row above down to row 20 drops one row.
void GorvelBoard::afterMakeScore(int row) {
    if (!isScored(row)) return;
    Brick* removed[kColumns];
    for (int c = 0; c < kColumns; ++c) removed[c] = m_cells[row][c];
    for (int j = row; j < kWellRows; ++j)
        for (int c = 0; c < kColumns; ++c) {
            m_cells[j][c] = m_cells[j + 1][c];
            if (m_cells[j][c]) m_cells[j][c]->setPos(float(c), float(j));
        }
    // Row 20 is read but not cleared (a block there has ended the game): whatever it holds now
    // stands in two cells, each holding its reference.
    for (int c = 0; c < kColumns; ++c)
        if (m_cells[kWellRows][c]) m_cells[kWellRows][c]->retain();
    for (Brick* brick : removed) brick->release();
}

// Locks a landed piece into the grid, starts the removal of the rows it completes and scores.
void GorvelBoard::addBrickObject(BrickObject* piece) {
    if (!piece) return;
    GamePlayLayer* layer = GamePlayLayer::gamePlayLayer;
    LevelSelect* level = LevelSelect::getInstance();

    if (layer && layer->m_fastDrop) {
        playEffect("sfx/fastDown.wav");
        layer->runAction(
            Sequence::create(MoveBy::create(0.05f, Vec2(0, -15)), MoveBy::create(0.05f, Vec2(0, 15))));
        layer->m_fastDrop = false;
    }

    // The white flash over each landed block is only a picture, gone by itself in 0.35 s.
    const bool flashes = layer && Director::getInstance()->framesDrawn();
    int lowest = 20, highest = 0;
    for (Brick* brick : piece->m_bricks) {
        int column = int(brick->m_cell.x), row = int(brick->m_cell.y);
        if (flashes) {
            Sprite* flash = Sprite::create("gfx/WhiteStroke.png");
            flash->setPosition(brick->getPosition());
            flash->setOpacity(200);
            flash->setScale(0);
            layer->addChild(flash, kEffectZOrder);
            flash->runAction(
                Sequence::create(ScaleTo::create(0, 0), ScaleTo::create(0.3f, 1.1f), DelayTime::create(0.05f),
                                 CallFuncN::create(layer, &GamePlayLayer::spriteGamePlayFinished)));
        }
        if (inGrid(row, column) && !m_cells[row][column])
            storeBrick(row, column, brick);
        else
            removeSprite(brick);  // its cell is taken (a rising row pushed into the piece)
        if (row < lowest) lowest = row;
        if (row > highest) highest = row;
        if (row > kWellRows - 1 && !m_gameOver) {
            m_gameOver = true;
            SoundManager::getInstance()->SMStopMusic();
        }
    }

    int full = 0;
    for (int r = lowest; r <= highest; ++r) {
        makeScore(r);
        if (isScored(r)) ++full;
    }
    if (full > 0) {
        showScoreNumber(highest, full);
        if (level->m_scoreToTime && layer) layer->m_timeLeft = layer->m_timeFull;
        bonusScore();
    } else {
        comboMiss();
    }
    // m_bestScore stays as read at the start, so every later higher landing saves again.
    if (m_score > m_bestScore && level->m_mode != kAdventure) level->saveHighScore(m_score, 0);
}

// Pushes a rising row in from the bottom: between 1 and 9 blocks, never a full row.
void GorvelBoard::newLineBrick() {
    if (m_gameOver) return;
    // Row 19 is pushed out of the well: its blocks leave the grid and the screen.
    for (int c = 0; c < kColumns; ++c)
        if (Brick* out = m_cells[kWellRows - 1][c]) {
            removeSprite(out);
            dropBrick(kWellRows - 1, c);
        }
    for (int r = kWellRows - 1; r >= 1; --r)
        for (int c = 0; c < kColumns; ++c) {
            m_cells[r][c] = m_cells[r - 1][c];
            if (m_cells[r][c]) m_cells[r][c]->setPos(float(c), float(r));
        }
    int placed = 0;
    for (int c = 0; c < kColumns; ++c) {
        m_cells[0][c] = nullptr;  // its block moved up with its reference
        long draw = lrand48();
        bool place = draw % 3 == 0 || draw % 3 == 1;
        if (place && placed < 9) {
            if (Brick* brick = initBrick(Vec2(float(c), 0), int(Utils::getInstace()->random(1, 7)))) {
                addBrick(brick);
                ++placed;
            }
        }
        if (c == kColumns - 1 && placed == 0) {
            if (Brick* brick = initBrick(Vec2(9, 0), int(Utils::getInstace()->random(1, 7)))) {
                addBrick(brick);
                ++placed;
            }
        }
    }
}

// ---- 4. the frame step ------------------------------------------------------------------------

void GorvelBoard::update(float dt) {
    if (m_gameOver) return;
    m_fallTimer += dt;

    // The sweep moves upward and a compaction pulls the next row into r, so two adjacent full
    // rows go in two frames while rows apart go together.
    bool removed = false;
    for (int r = 0; r < kWellRows; ++r)
        if (isDetroyed(r)) {
            afterMakeScore(r);
            removed = true;
        }
    if (removed) m_rowClearing = false;

    GamePlayLayer* layer = GamePlayLayer::gamePlayLayer;
    float interval = layer ? layer->m_gravityInterval : 0.8f;
    if (m_piece) {
        // The landing guide is only a picture: frames no one sees go without it.
        if (OptionLayer::getInstance()->m_forecast && Director::getInstance()->framesDrawn())
            m_piece->showGlowBrick();
        m_piece->showStreak();
        if (layer) layer->moveBrickByControl(dt);
        if (m_piece && m_fallTimer > interval && !m_piece->m_landed) m_piece->update(dt);
        if (m_piece && m_piece->m_landed) {
            m_piece->showStreak();
            playEffect("sfx/BrickStop.wav");
            BrickObject* piece = m_piece;
            m_piece = nullptr;
            addBrickObject(piece);
            delete piece;
        }
    } else {
        m_trailToggle = !m_trailToggle;
        for (MotionStreak* trail : m_trailToggle ? m_trailsB : m_trailsA) {
            trail->reset();
            trail->setVisible(false);
        }
        if (layer) layer->resetGlow();
        if (!m_rowClearing) {
            m_piece = initBrickObj(m_nextType);
            initNextBrick();
            if (layer) layer->showNextBrick();
            m_clearSoundPlayed = false;
        } else if (!m_clearSoundPlayed) {
            playEffect("sfx/BrickScore.wav");
            m_clearSoundPlayed = true;
        }
    }
    if (m_fallTimer > interval) m_fallTimer = 0;
}

// ---- 5. spawning and the next piece -----------------------------------------------------------

BrickObject* GorvelBoard::initBrickObj(int type) {
    BrickObject* piece = createBrickObject(type);
    if (piece) piece->init(5, 19);
    return piece;
}

// Chooses the next type (0..6 evenly, or an entry of the level's bag) and counts down a
// block limit.
void GorvelBoard::initNextBrick() {
    LevelSelect* level = LevelSelect::getInstance();
    m_nextType = int(lrand48() % 7);
    if (level->m_mode == kAdventure) {
        int k = int(lrand48() % 20);
        printf("Random %d\n", k);
        m_nextType = level->m_pieceBag[k];
    }
    GamePlayLayer* layer = GamePlayLayer::gamePlayLayer;
    if (level->m_blockLimit > 0 && layer) {
        layer->m_blocksLeft -= 1;
        if (Label* label = dynamic_cast<Label*>(layer->getChildByTag(kBlocksLeftTag)))
            label->setString(std::to_string(layer->m_blocksLeft));
        if (layer->m_blocksLeft < 1) m_gameOver = true;
    }
}

// ---- 6. row points and combo ------------------------------------------------------------------

namespace {
struct RowPoints {
    int points;
    Rect rect;
    bool tinted;
    Color3B tint;
};
constexpr RowPoints kRowPoints[5] = {
    {10, Rect(0, 0, 80, 50), false, Color3B()},  // any other count
    {10, Rect(0, 0, 80, 50), true, Color3B(119, 232, 228)},
    {25, Rect(80, 0, 80, 50), true, Color3B(119, 232, 132)},
    {50, Rect(0, 50, 80, 50), true, Color3B(243, 130, 95)},
    {90, Rect(80, 50, 80, 50), true, Color3B(243, 108, 251)},
};

struct ComboLevel {
    int level;
    int window;
    Rect rect;
    const char* sound;
};
constexpr ComboLevel kComboLevels[4] = {
    {10, 4, Rect(0, 0, 260, 80), "sfx/bonus_1.ogg"},
    {20, 3, Rect(0, 80, 260, 80), "sfx/bonus_2.ogg"},
    {30, 2, Rect(0, 160, 260, 80), "sfx/bonus_3.ogg"},
    {40, 1, Rect(0, 240, 260, 80), "sfx/bonus_4.ogg"},
};
}  // namespace

// Points for k rows cleared by one landing, popped up next to the piece's highest row.
void GorvelBoard::showScoreNumber(int row, int k) {
    const RowPoints& points = kRowPoints[k >= 1 && k <= 4 ? k : 0];
    m_score += points.points;
    GamePlayLayer* layer = GamePlayLayer::gamePlayLayer;
    if (!layer) return;
    Sprite* number = Sprite::createWithTexture(TextureManager::getInstance()->m_scoreNumber, points.rect);
    if (points.tinted) number->setColor(points.tint);
    number->setPosition(Utils::getInstace()->random(200, 300), Brick::cellToScreen(0, float(row)).y);
    layer->addChild(number, kEffectZOrder);
    number->runAction(Sequence::create(MoveBy::create(0.2f, Vec2(0, 80)), MoveBy::create(0.1f, Vec2(0, -20)),
                                       DelayTime::create(0.2f), FadeOut::create(0.2f),
                                       CallFuncN::create(layer, &GamePlayLayer::spriteGamePlayFinished)));
}

// One combo step per landing that clears rows; the first step only arms it (level 0).
void GorvelBoard::bonusScore() {
    m_combo += 10;
    if (m_combo > 40) m_combo = 40;
    const ComboLevel* step = nullptr;
    for (const ComboLevel& c : kComboLevels)
        if (c.level == m_combo) step = &c;
    if (!step) return;
    m_comboWindow = step->window;
    GamePlayLayer* layer = GamePlayLayer::gamePlayLayer;
    Sprite* picture =
        layer ? Sprite::createWithTexture(TextureManager::getInstance()->m_bonusNumber, step->rect) : nullptr;
    playEffect(step->sound);
    m_score += step->level;
    if (!picture) return;
    picture->setPosition(275, 690);
    picture->setScale(0);
    layer->addChild(picture, kEffectZOrder);
    picture->runAction(Sequence::create(ScaleTo::create(0.2f, 1), DelayTime::create(1),
                                        ScaleTo::create(0.2f, 0),
                                        CallFuncN::create(layer, &GamePlayLayer::spriteGamePlayFinished)));
}

// A landing without a clear uses up the combo's window; past it the combo breaks.
void GorvelBoard::comboMiss() {
    m_comboWindow -= 1;
    if (m_comboWindow < 0) {
        m_comboWindow = 4;
        m_combo = -10;
    }
}

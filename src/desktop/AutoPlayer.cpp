// The autoplayer: placement search on a copy of the well, and the presses that carry it out.
#include "desktop/AutoPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "desktop/AudioLog.h"
#include "desktop/ReplayFiles.h"
#include "desktop/StopSignals.h"
#include "platform/Director.h"
#include "platform/GLView.h"
#include "platform/ReplayTable.h"
#include "platform/Sprite.h"
#include "platform/UserDefault.h"
#include "play/BrickObject.h"
#include "play/BrickShapes.h"
#include "play/GamePlayLayer.h"
#include "play/GorvelBoard.h"
#include "play/ShapeTables.h"
#include "progress/FileOperation.h"
#include "progress/GameOverLayer.h"
#include "progress/LevelSelect.h"
#include "screens/AppEntry.h"
#include "screens/OptionLayer.h"

namespace desktop {

namespace {

constexpr float kFrame = 1.0f / 60;
constexpr int kAdventure = 3;
// The value of a placement that tops out at once. A loss one piece later gets kLost / 4, which
// ranks above it, and tests against kLost / 2 tell the two apart.
constexpr double kLost = -1e12;
// The base value of a well that is down to the yellow line. It dwarfs the ordinary penalties, so
// half of it serves as the test for a goal reached.
constexpr double kGoalReached = 1e7;
const char* const kHelpFirstShowKey = "sd_vantreolite_data_help_firstshow";

// C++ keeps the sign of the left side in %, so the 4 is added before the second %: -1 gives 3, and
// 4 gives 0.
int wrapState(int state) { return ((state % 4) + 4) % 4; }

// A shape that does not turn has just its spawn layout, so its state is ignored.
const CellOffset* layoutOf(int type, int state) {
    const ShapeDef& shape = kShapes[type];
    return shape.turns ? shape.states[state] : shape.spawn;
}

// One row pays 10 through the default case. land() returns before asking about zero rows.
int rowPoints(int rows) {
    switch (rows) {
        case 2: return 25;
        case 3: return 50;
        case 4: return 90;
        default: return 10;
    }
}

}  // namespace

// ---- the copy of the well ---------------------------------------------------------------------

int BotGrid::maxY(int first, int last, int rowCount) const {
    // The caller's columns may reach past the walls. If nothing is left after clamping the answer
    // is 0, the same as for an empty stack.
    first = std::max(first, 0);
    last = std::min(last, kColumns - 1);
    if (first > last) return 0;
    // Sets the bits first to last: for columns 3 to 5 it is 63 with the low three bits cleared,
    // which is 56. The scan below then goes down from row rowCount - 1 and returns the row just
    // above the highest block it meets.
    const uint16_t mask = uint16_t(((1u << (last + 1)) - 1) & ~((1u << first) - 1));
    for (int r = std::min(rowCount, kRows) - 1; r >= 0; --r)
        if (rows[size_t(r)] & mask) return r + 1;
    return 0;
}

int BotGrid::clearFullRows() {
    int cleared = 0;
    // r stays put after a clear, because the row that has just dropped into it may be full too.
    // With rows 0 and 1 full, row 0 goes twice and the count is 2. Rows above the well are not
    // tested, but they move down with the rest.
    for (int r = 0; r < kWellRows;) {
        if (rows[size_t(r)] == kFull) {
            for (int j = r; j < kRows - 1; ++j) rows[size_t(j)] = rows[size_t(j + 1)];
            rows[kRows - 1] = 0;
            ++cleared;
        } else {
            ++r;
        }
    }
    return cleared;
}

BotGrid BotGrid::fromText(const std::vector<std::string>& rowsTopFirst) {
    BotGrid grid;
    const int count = int(rowsTopFirst.size());
    for (int i = 0; i < count && i < kRows; ++i) {
        const std::string& text = rowsTopFirst[size_t(i)];
        // The text starts with the top row while row 0 is the bottom: of three lines, the first is
        // row 2 and the last row 0. Cells past the end of a short line stay free.
        const int row = count - 1 - i;
        for (int c = 0; c < kColumns && c < int(text.size()); ++c)
            if (text[size_t(c)] != '.') grid.set(row, c);
    }
    return grid;
}

// ---- a piece on the copy ----------------------------------------------------------------------

BotPiece BotPiece::spawn(int type) {
    // The type indexes kShapes unchecked, so the caller must pass a valid one; botChoose tests
    // nextType first. The column and row are the struct's defaults, and the cells are laid out
    // around them.
    BotPiece p;
    p.type = type;
    const ShapeDef& shape = kShapes[type];
    p.count = shape.blockCount;
    for (int k = 0; k < p.count; ++k) {
        p.cells[k][0] = p.column + shape.spawn[k].dx;
        p.cells[k][1] = p.row + shape.spawn[k].dy;
    }
    return p;
}

bool BotPiece::turns() const { return kShapes[type].turns; }

bool BotPiece::fits(const BotGrid& grid) const {
    for (int k = 0; k < count; ++k)
        if (!grid.free(cells[k][1], cells[k][0])) return false;
    return true;
}

bool BotPiece::rotate(const BotGrid& grid, int dir) {
    if (!turns()) return false;
    const int next = wrapState(state + dir);
    // A turn can also move the anchor column. It is kept in column, since hardDrop and later turns
    // lay the cells out from there.
    const int col = kickedColumn(kShapes[type], next, column);
    const CellOffset* layout = layoutOf(type, next);
    // The turn is tried on a copy, so a refused one leaves the cells, state and column as they
    // were.
    BotPiece turned = *this;
    for (int k = 0; k < count; ++k) {
        turned.cells[k][0] = col + layout[k].dx;
        turned.cells[k][1] = row + layout[k].dy;
    }
    if (!turned.fits(grid)) return false;
    turned.state = next;
    turned.column = col;
    *this = turned;
    return true;
}

bool BotPiece::shift(const BotGrid& grid, int dir) {
    // All cells are tested before one is moved, so a refused shift leaves the piece whole. fall()
    // works the same way.
    for (int k = 0; k < count; ++k)
        if (!grid.free(cells[k][1], cells[k][0] + dir)) return false;
    for (int k = 0; k < count; ++k) cells[k][0] += dir;
    column += dir;
    return true;
}

bool BotPiece::fall(const BotGrid& grid) {
    for (int k = 0; k < count; ++k)
        if (!grid.free(cells[k][1] - 1, cells[k][0])) return false;
    for (int k = 0; k < count; ++k) cells[k][1] -= 1;
    row -= 1;
    return true;
}

// From just above the stack under the piece's columns, as low as the layout still fits.
void BotPiece::hardDrop(const BotGrid& grid) {
    int minColumn = 10, maxColumn = 0, minRow = 25;
    for (int k = 0; k < count; ++k) {
        minColumn = std::min(minColumn, cells[k][0]);
        maxColumn = std::max(maxColumn, cells[k][0]);
        minRow = std::min(minRow, cells[k][1]);
    }
    const CellOffset* layout = layoutOf(type, turns() ? state : 0);
    // Layout offsets are measured from the anchor. Taking off the lowest one makes fitsAt(r) put
    // the piece's lowest cell in row r: with a lowest offset of -1, a block at offset 0 lands in r
    // + 1.
    int lowest = layout[0].dy;
    for (int k = 1; k < count; ++k) lowest = std::min(lowest, layout[k].dy);
    auto fitsAt = [&](int r) {
        for (int k = 0; k < count; ++k)
            if (!grid.free(r + layout[k].dy - lowest, column + layout[k].dx)) return false;
        return true;
    };
    // Rows above the piece's lowest cell are left out, so blocks higher up do not raise the start.
    // With the highest block in row 4, maxY gives 5 and the search starts at 6. If the layout does
    // not fit there, the piece stays where it is.
    const int start = grid.maxY(minColumn, maxColumn, minRow + 1) + 1;
    if (!fitsAt(start)) return;
    int best = start;
    // Stops at the first row that does not fit, so the piece cannot pass through a block into a
    // gap below it.
    for (int r = start; r >= 0 && fitsAt(r); --r) best = r;
    for (int k = 0; k < count; ++k) cells[k][1] += best - minRow;
    row += best - minRow;
}

bool BotPiece::lockInto(BotGrid& grid) const {
    bool inside = true;
    for (int k = 0; k < count; ++k) {
        const int c = cells[k][0], r = cells[k][1];
        // One block at or above the top of the well makes the landing a loss. Such a block is
        // still set when the copy has a row for it.
        if (r >= BotGrid::kWellRows) inside = false;
        if (r >= 0 && r < BotGrid::kRows && c >= 0 && c < BotGrid::kColumns) grid.set(r, c);
    }
    return inside;
}

int BotCombo::land(int rowsCleared) {
    if (rowsCleared <= 0) {
        // A window of 1 survives one landing without a clear, going to 0; the second takes it to
        // -1 and resets the combo.
        if (--window < 0) {
            window = 4;
            level = -10;
        }
        return 0;
    }
    int points = rowPoints(rowsCleared);
    // The first clear after a reset lifts the level from -10 to 0 and earns no bonus. A double at
    // level 0 then makes it 10, sets the window to 5 - 1 = 4 and pays 25 + 10 = 35. At the cap of
    // 40 the window is down to 1.
    level = std::min(level + 10, 40);
    if (level >= 10) {
        window = 5 - level / 10;
        points += level;
    }
    return points;
}

// ---- carrying a placement out -----------------------------------------------------------------

BotMove botSimulate(const BotGrid& grid, const BotPiece& start, const BotTiming& timing, int state, int column) {
    // The move counts as reachable only once it gets past all the early returns below, each of
    // which means that the presses cannot bring the piece there.
    BotMove move;
    BotPiece p = start;
    if (!p.turns() && state != 0) return move;
    float timer = timing.fallTimer;
    bool landed = false;
    // Gravity as the board runs it: the step that cannot move the piece lands it.
    auto frames = [&](int n) {
        for (int i = 0; i < n && !landed; ++i) {
            timer += kFrame;
            if (timer > timing.gravityInterval) {
                if (!p.fall(grid)) landed = true;
                // The remainder is dropped, so a frame moves the piece one row at most.
                timer = 0;
            }
        }
    };
    frames(timing.firstPressDelay);
    // Turns are counted in the one direction the bot uses. From state 0 to state 3 takes three
    // presses with rotateDir 1, but one with -1, since wrapState(-3) is 1.
    const int turnsNeeded = p.turns() ? wrapState((state - p.state) * timing.rotateDir) : 0;
    for (int i = 0; i < turnsNeeded; ++i) {
        if (landed || !p.rotate(grid, timing.rotateDir)) return move;
        ++move.presses;
        frames(timing.pressFrames);
    }
    // Comes after the turns, as in beforeFrame, because a turn may itself change the column.
    // Gravity runs on between presses, so the piece can land, or meet a block lower down, before
    // it gets there.
    for (int guard = 0; p.column != column; ++guard) {
        if (landed || guard > BotGrid::kColumns || !p.shift(grid, p.column < column ? 1 : -1)) return move;
        ++move.presses;
        frames(timing.pressFrames);
    }
    // A piece that gravity has landed in the right column needs no drop, and no press is counted
    // for one.
    if (!landed) {
        p.hardDrop(grid);
        ++move.presses;
    }
    move.reachable = true;
    move.after = grid;
    move.toppedOut = !p.lockInto(move.after);
    // The mean row of the blocks, taken before full rows are cleared: blocks in rows 0, 0, 0 and 1
    // give 0.25.
    double sum = 0;
    for (int k = 0; k < p.count; ++k) sum += p.cells[k][1];
    move.landingHeight = sum / p.count;
    move.cleared = move.toppedOut ? 0 : move.after.clearFullRows();
    return move;
}

// ---- judging a well ---------------------------------------------------------------------------

double botEvaluate(const BotGrid& grid, const BotGoal& goal) {
    int heights[BotGrid::kColumns];
    int holes = 0, holeDepth = 0;
    for (int c = 0; c < BotGrid::kColumns; ++c) {
        int h = 0;
        for (int r = BotGrid::kWellRows - 1; r >= 0; --r)
            if (grid.filled(r, c)) {
                h = r + 1;
                break;
            }
        heights[c] = h;
        // Counts the blocks passed on the way down, so a hole weighs more the more lies on top of
        // it. A column with blocks in rows 3 and 2 and nothing below has two holes and a hole
        // depth of 4.
        int above = 0;
        for (int r = h - 1; r >= 0; --r) {
            if (grid.filled(r, c)) ++above;
            else {
                ++holes;
                holeDepth += above;
            }
        }
    }
    int rowTransitions = 0;
    int maxHeight = 0;
    for (int c = 0; c < BotGrid::kColumns; ++c) maxHeight = std::max(maxHeight, heights[c]);
    // Rows above the stack are left out, because an empty row between two walls would count two
    // changes. A full row counts none.
    for (int r = 0; r < maxHeight; ++r) {
        bool previous = true;  // the wall
        for (int c = 0; c < BotGrid::kColumns; ++c) {
            const bool f = grid.filled(r, c);
            if (f != previous) ++rowTransitions;
            previous = f;
        }
        if (!previous) ++rowTransitions;
    }
    int columnTransitions = 0;
    for (int c = 0; c < BotGrid::kColumns; ++c) {
        bool previous = true;  // the floor
        // Looks one cell above the top, so that a column without holes has one change whatever its
        // height, from filled to free. An empty column has one too, against the floor.
        for (int r = 0; r < heights[c] + 1 && r < BotGrid::kWellRows; ++r) {
            const bool f = grid.filled(r, c);
            if (f != previous) ++columnTransitions;
            previous = f;
        }
    }
    int wells = 0, bumpiness = 0, total = 0;
    for (int c = 0; c < BotGrid::kColumns; ++c) {
        total += heights[c];
        if (c + 1 < BotGrid::kColumns) bumpiness += std::abs(heights[c] - heights[c + 1]);
        // The walls count as full height, so an edge column is compared with its one neighbour.
        // The cost grows with depth: a well 3 deep adds 3 * 4 / 2 = 6, one 1 deep adds 1.
        const int left = c > 0 ? heights[c - 1] : BotGrid::kWellRows;
        const int right = c + 1 < BotGrid::kColumns ? heights[c + 1] : BotGrid::kWellRows;
        const int depth = std::min(left, right) - heights[c];
        if (depth > 0) wells += depth * (depth + 1) / 2;
    }

    double value = -3.2 * rowTransitions - 9.3 * columnTransitions - 7.9 * holes - 1.0 * holeDepth -
                   3.4 * wells - 0.5 * bumpiness - 0.3 * total;
    // Room to breathe: a tall stack is a near loss.
    if (maxHeight > 9) value -= 8.0 * (maxHeight - 9) * (maxHeight - 9);

    if (goal.yellowLine > 0) {
        // Wells that reach the goal skip the penalties and differ by their total height alone, the
        // lower one winning.
        if (maxHeight <= goal.yellowLine) return kGoalReached - total;
        // Counts the blocks in the rows from the line up. With the line at 4, a stack 6 high and
        // three blocks in rows 4 and 5, the cost is 6 * 3 + 10 * 2 = 38.
        int above = 0;
        for (int r = goal.yellowLine; r < BotGrid::kWellRows; ++r)
            above += __builtin_popcount(grid.rows[size_t(r)]);
        value -= 6.0 * above + 10.0 * (maxHeight - goal.yellowLine);
    }
    return value;
}

// ---- the choice -------------------------------------------------------------------------------

namespace {

// A first placement of the current piece. The combo and points are those after its landing, so
// that the look at the next piece can carry on from them.
struct Candidate {
    int state, column;
    BotMove move;
    BotCombo combo;
    int points;
    double value;
};

// Points matter until three stars are safe; past the pass mark staying alive comes first, since
// a full well loses whatever the score.
double pointsWeight(const BotGoal& goal, int score) {
    // Clearing down to the line is the aim here, so points count for little. Otherwise, with three
    // stars at 900, the weight is 1.2 below 300, 0.6 from there to 899 and 0.05 from 900 on.
    if (goal.yellowLine > 0) return 0.3;
    if (goal.threeStarScore <= 0) return 0.6;
    if (score >= goal.threeStarScore) return 0.05;
    if (score >= goal.threeStarScore / 3) return 0.6;
    return 1.2;
}

constexpr double kPressCost = 0.4;     // a press costs time
constexpr double kLandingWeight = 4.5;  // low landings keep the stack down
constexpr int kSecondLook = 10;  // first placements looked at one piece further

// Every turn and column of a piece, carried out on the copy.
template <class Visit>
void forEachPlacement(const BotGrid& grid, const BotPiece& piece, const BotTiming& timing, Visit visit) {
    // The anchor column can lie outside the well while the blocks are inside, so the columns tried
    // run two past either wall. Placements that cannot be reached are dropped before visit sees
    // them.
    const int states = piece.turns() ? 4 : 1;
    for (int s = 0; s < states; ++s)
        for (int c = -2; c < BotGrid::kColumns + 2; ++c) {
            BotMove move = botSimulate(grid, piece, timing, s, c);
            if (move.reachable) visit(s, c, move);
        }
}

}  // namespace

// Searches two pieces deep. Each reachable placement is first valued by the well it leaves; the
// best ten are then valued again by the best that the next piece can do after them. found stays
// false when no placement can be reached.
BotPlacement botChoose(const BotGrid& grid, const BotPiece& piece, int nextType, const BotGoal& goal,
                       const BotTiming& timing, const BotCombo& combo, int score) {
    const double pw = pointsWeight(goal, score);
    std::vector<Candidate> first;
    forEachPlacement(grid, piece, timing, [&](int s, int c, const BotMove& move) {
        // The candidate gets its own copy of the combo, so land() does not carry over from one
        // placement to another.
        Candidate k{s, c, move, combo, 0, 0};
        if (move.toppedOut) {
            // Kept in the list, so that the bot still has a placement when all of them lose.
            k.value = kLost;
        } else {
            k.points = k.combo.land(move.cleared);
            k.value = botEvaluate(move.after, goal) + pw * k.points - kLandingWeight * move.landingHeight -
                      kPressCost * move.presses;
        }
        first.push_back(k);
    });
    BotPlacement best;
    if (first.empty()) return best;
    std::sort(first.begin(), first.end(), [](const Candidate& a, const Candidate& b) { return a.value > b.value; });

    const bool goalDone = [&] {
        // Half the base value is enough for the test, since points, landing height and presses
        // move the value a little either way. A placement that reaches the line is taken without a
        // second look.
        if (goal.yellowLine > 0) return first.front().value >= kGoalReached / 2;
        return false;
    }();
    // Any type outside 0 to 19 means there is no next piece to look at, and the first ranking
    // stands.
    if (nextType >= 0 && nextType < 20 && !goalDone) {
        BotTiming later = timing;
        // The timing of a piece not yet on the board is assumed: a fresh fall timer and two frames
        // before the first press.
        later.fallTimer = 0;
        later.firstPressDelay = 2;
        const BotPiece next = BotPiece::spawn(nextType);
        const size_t look = std::min(first.size(), size_t(kSecondLook));
        for (size_t i = 0; i < look; ++i) {
            Candidate& k = first[i];
            // Sure losses and reached goals keep their values; a look at the next piece would
            // replace them with ordinary ones.
            if (k.value <= kLost / 2 || k.value >= kGoalReached / 2) continue;
            if (!next.fits(k.move.after)) {
                // The next piece has no room to appear. That is a loss too, but one piece later,
                // so it ranks above topping out now.
                k.value = kLost / 4;
                continue;
            }
            // Stands if the next piece has no reachable placement that keeps it inside the well.
            double bestSecond = kLost / 4;
            forEachPlacement(k.move.after, next, later, [&](int, int, const BotMove& move) {
                if (move.toppedOut) return;
                BotCombo c2 = k.combo;
                const int points = c2.land(move.cleared);
                // The well is judged once, after both pieces, while the points, landing heights
                // and presses of both are added up.
                const double v = botEvaluate(move.after, goal) + pw * (k.points + points) -
                                 kLandingWeight * (k.move.landingHeight + move.landingHeight) -
                                 kPressCost * (k.move.presses + move.presses);
                bestSecond = std::max(bestSecond, v);
            });
            k.value = bestSecond;
        }
        // The new values carry the costs of two pieces and cannot be compared with the one-piece
        // values further down, so the reordering stops at the candidates looked at. Equal values
        // keep their first order.
        std::stable_sort(first.begin(), first.begin() + long(look),
                         [](const Candidate& a, const Candidate& b) { return a.value > b.value; });
    }
    best.found = true;
    best.state = first.front().state;
    best.column = first.front().column;
    best.value = first.front().value;
    return best;
}

std::string formatResult(const AutoPlayResult& r) {
    char line[160];
    // For example "won score 500 seconds 61.5 pieces 40 stars 2".
    std::snprintf(line, sizeof line, "%s score %d seconds %.1f pieces %d stars %d", r.won ? "won" : "lost", r.score,
                  r.seconds, r.pieces, r.stars);
    return line;
}

// ---- the bot at the play screen ---------------------------------------------------------------

namespace {

BotGoal goalOfLevel() {
    LevelSelect* level = LevelSelect::getInstance();
    BotGoal goal;
    if (level->m_mode == kAdventure) {
        goal.yellowLine = level->m_yellowLine;
        goal.threeStarScore = level->m_threeStarScore;
        // A level with neither a time nor a block limit can be played on without end, so plan()
        // may stop trying once three stars are reached.
        goal.freePlay = level->m_timeLimit == 0 && level->m_blockLimit == 0;
    } else {
        goal.freePlay = true;
    }
    goal.clockRefill = level->m_scoreToTime;
    return goal;
}

BotGrid gridOf(const GorvelBoard* board) {
    BotGrid grid;
    for (int r = 0; r < BotGrid::kRows; ++r)
        for (int c = 0; c < BotGrid::kColumns; ++c)
            if (board->m_cells[r][c]) grid.set(r, c);
    return grid;
}

// The falling piece as the copy knows it, or false when it is not a shape of the catalogue.
bool pieceOf(const BrickObject* piece, BotPiece& out) {
    const auto* shape = dynamic_cast<const ShapeBrickObject*>(piece);
    // Without a shape type there is no layout to search with, and plan() then just drops the
    // piece.
    if (!shape) return false;
    out.type = shape->getType();
    out.state = piece->m_rotation;
    out.column = int(piece->m_pos.x);
    out.row = int(piece->m_pos.y);
    out.count = int(std::min<size_t>(piece->m_bricks.size(), 5));
    for (int k = 0; k < out.count; ++k) {
        out.cells[k][0] = int(piece->m_bricks[size_t(k)]->m_cell.x);
        out.cells[k][1] = int(piece->m_bricks[size_t(k)]->m_cell.y);
    }
    return true;
}

// 1 stands for the right rotate button and -1 for the left. plan() and beforeFrame both ask here,
// so the turns simulated are the turns pressed.
int rotateDirection() { return OptionLayer::getInstance()->m_rotate ? 1 : -1; }

// Classic and Challenge have no end but the top: after this long the bot lets the game end.
constexpr double kEndlessSeconds = 600;

}  // namespace

void AutoPlayer::touch(int phase, float x, float y) {
    stage::GLView* view = stage::Director::getInstance()->getOpenGLView();
    if (!view) return;
    intptr_t ids[1] = {0};
    float xs[1] = {x};
    float ys[1] = {y};
    if (phase == 0) view->handleTouchesBegin(1, ids, xs, ys);
    else view->handleTouchesEnd(1, ids, xs, ys);
}

// A finger on the button: its place in the play layer, through the layer's transform to the
// canvas, then to frame pixels.
void AutoPlayer::press(int button) {
    GamePlayLayer* layer = GamePlayLayer::gamePlayLayer;
    stage::GLView* view = stage::Director::getInstance()->getOpenGLView();
    if (!layer || !view || !layer->m_controlButtons[button]) return;
    const stage::Vec2 world = layer->nodeToWorldTransform().apply(layer->m_controlButtons[button]->getPosition());
    const stage::Vec2 pixel = view->designToFrame(world);
    // Remembered so that release() lifts the finger where it went down.
    m_touchX = pixel.x;
    m_touchY = pixel.y;
    touch(0, m_touchX, m_touchY);
    m_touchDown = true;
    // The same kPressFrames goes into the timing for botSimulate, so the simulated presses are
    // spaced like the real ones.
    m_cooldown = kPressFrames;
    m_lastButton = button;
    ++m_result.presses;
}

void AutoPlayer::release() {
    touch(1, m_touchX, m_touchY);
    m_touchDown = false;
}

// Needs a layer, a board and a falling piece, which beforeFrame has checked. Sets either a target
// for the presses or m_dropping, which gives the piece up to a plain drop.
void AutoPlayer::plan() {
    GamePlayLayer* layer = GamePlayLayer::gamePlayLayer;
    GorvelBoard* board = layer->m_board;
    // Marks this piece as planned, so beforeFrame does not search again on each frame.
    m_plannedFor = m_generation;
    m_stuck = 0;
    // Without this, the first look after a new plan would find the piece unmoved and take that for
    // another refusal.
    m_lastButton = kNone;
    m_dropping = false;
    BotPiece piece;
    if (!pieceOf(board->m_piece, piece)) {
        m_dropping = true;
        return;
    }
    const BotGoal goal = goalOfLevel();
    // Free play pays nothing past three stars, and the endless modes have no goal at all:
    // then the bot drops every piece where it is and lets the game come to its end.
    const bool enough = goal.freePlay && ((goal.threeStarScore > 0 && board->m_score >= goal.threeStarScore) ||
                                          (goal.threeStarScore == 0 && m_playFrames / 60.0 >= kEndlessSeconds));
    if (enough) {
        m_dropping = true;
        return;
    }
    BotTiming timing;
    timing.gravityInterval = layer->m_gravityInterval;
    // The fall timer and the cooldown left are taken as they stand now, so the simulation starts
    // at the same moment as the real piece.
    timing.fallTimer = board->m_fallTimer;
    timing.firstPressDelay = m_cooldown;
    timing.pressFrames = kPressFrames;
    timing.rotateDir = rotateDirection();
    BotCombo combo{board->m_combo, board->m_comboWindow};
    m_target = botChoose(gridOf(board), piece, board->m_nextType, goal, timing, combo, board->m_score);
    if (!m_target.found) m_dropping = true;
}

// Runs ahead of each frame and makes at most one press. The state and column are read from the
// board every time, so the presses follow where the piece really is, not where the plan expected
// it.
void AutoPlayer::beforeFrame() {
    // Comes before the checks, so a finger does not stay down when the game pauses or the piece
    // lands.
    if (m_touchDown) release();
    if (m_cooldown > 0) --m_cooldown;
    GamePlayLayer* layer = GamePlayLayer::gamePlayLayer;
    if (!layer || !layer->m_started || layer->m_paused || layer->m_resultShown) return;
    GorvelBoard* board = layer->m_board;
    if (!board || board->m_gameOver || !board->m_piece || board->m_piece->m_landed) return;
    // Done even during the cooldown, which plan() passes on as the delay before the first press.
    if (m_plannedFor != m_generation) plan();
    if (m_cooldown > 0) return;

    const BrickObject* piece = board->m_piece;
    const int state = piece->m_rotation, column = int(piece->m_pos.x);
    // A turn or a move that took effect would have changed the state or the column. A drop changes
    // neither, so it is left out.
    if (m_lastButton != kNone && m_lastButton != GamePlayLayer::kButtonDrop && state == m_lastState &&
        column == m_lastColumn) {
        // The last press was refused: plan again from here, and give up after a second refusal.
        if (++m_stuck == 1) {
            plan();
            // plan() has just set the count to 0. Putting it back to 1 lets the next refusal reach
            // 2 and end in a drop, not in another plan.
            m_stuck = 1;
        } else {
            m_dropping = true;
        }
        if (m_cooldown > 0) return;
    }
    m_lastState = state;
    m_lastColumn = column;

    const int rotateButton =
        rotateDirection() > 0 ? GamePlayLayer::kButtonRotateRight : GamePlayLayer::kButtonRotateLeft;
    const auto* shape = dynamic_cast<const ShapeBrickObject*>(piece);
    // The state of a shape that does not turn is not compared, since no press could change it.
    const bool turns = shape && shape->getShape().turns;
    if (m_dropping) press(GamePlayLayer::kButtonDrop);
    else if (turns && state != m_target.state) press(rotateButton);
    else if (column < m_target.column) press(GamePlayLayer::kButtonRight);
    else if (column > m_target.column) press(GamePlayLayer::kButtonLeft);
    else press(GamePlayLayer::kButtonDrop);
}

void AutoPlayer::afterFrame() {
    GamePlayLayer* layer = GamePlayLayer::gamePlayLayer;
    if (!layer || !layer->m_board || m_result.finished) return;
    // Frames spent in the countdown, in a pause or under the results do not count as playing time.
    if (layer->m_started && !layer->m_paused && !layer->m_resultShown) ++m_playFrames;
    const bool hasPiece = layer->m_board->m_piece != nullptr;
    // A piece is new when the frame before ended without one, and the changed generation makes
    // beforeFrame plan for it. So the board has to be without a piece at the end of some frame
    // between two pieces.
    if (hasPiece && !m_hadPiece) ++m_generation;
    if (!hasPiece && m_hadPiece) ++m_result.pieces;
    m_hadPiece = hasPiece;
    if (!layer->m_resultShown) return;

    // The results popup is up: read what it was handed and what it shows.
    GameOverLayer* results = GameOverLayer::getInstance();
    LevelSelect* level = LevelSelect::getInstance();
    stage::Node* complete = results->m_panel ? results->m_panel->getChildByTag(9) : nullptr;
    m_result.finished = true;
    // A win is read from the popup itself: the node with tag 9 is there and visible.
    m_result.won = complete && complete->isVisible();
    m_result.score = results->m_finalScore;
    m_result.seconds = double(m_playFrames) / 60.0;
    if (m_result.won) {
        // Adds 20 points for each unit of m_remain. With three stars at 900, a score of 400 and 5
        // left make 500, which is past 450 and gives two stars; one star starts at 300.
        const int total = results->m_finalScore + 20 * results->m_remain;
        const int three = level->m_threeStarScore;
        m_result.stars = total >= three ? 3 : total >= three / 2 ? 2 : total >= three / 3 ? 1 : 0;
    }
}

// Steps the game until the results are up, the director ends, a stop signal comes or the time is
// used up. The limit is game time: 60 seconds are 3600 frames, however long they take to run. Only
// the results set finished, so the caller can tell a real end from the others.
AutoPlayResult autoplayGame(int frameWidth, int frameHeight, double maxSeconds) {
    FileOperation::getInstance()->saveBool(kHelpFirstShowKey, false);
    appInit(frameWidth, frameHeight);
    stage::Director* director = stage::Director::getInstance();
    AutoPlayer bot;
    const long frames = long(maxSeconds * 60);
    for (long f = 0; f < frames && !bot.finished() && !director->isEnded() && !stopSignal(); ++f) {
        bot.beforeFrame();
        director->mainLoop(kFrame);
        bot.afterFrame();
    }
    return bot.result();
}

namespace {

// The board, the pieces and the results popup print debugging lines of their own; they are
// not for a report.
bool isGameDebugLine(const std::string& line) {
    for (const char* start : {"Random ", "Distance: ", "RATIO ", "Level: "})
        if (line.rfind(start, 0) == 0) return true;
    return false;
}

// Standard output goes into a pipe while the game runs; a thread passes every line but the
// game's debugging lines on to standard error, as it comes.
class ConsoleToErrors {
public:
    ConsoleToErrors() {
        int fds[2];
        // Text already buffered still belongs to the real standard output, so it goes out before
        // the switch.
        std::fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        if (m_saved < 0 || pipe(fds) != 0) return;
        dup2(fds[1], STDOUT_FILENO);
        // Leaves standard output as the pipe's one writer. With a second one open, the reader
        // would not see the end of the pipe and the join would hang.
        close(fds[1]);
        m_reader = std::thread([fd = fds[0]] {
            std::string pending;
            char buffer[4096];
            for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
                if (n < 0) {
                    if (errno == EINTR) continue;
                    break;
                }
                pending.append(buffer, size_t(n));
                // A read may stop in the middle of a line, so the unfinished part waits in pending
                // for the next read.
                for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
                    forward(pending.substr(0, end));
            }
            if (!pending.empty()) forward(pending);
            close(fd);
        });
    }
    ~ConsoleToErrors() {
        // What the game has buffered must go into the pipe before standard output is put back, or
        // it would end up in the report.
        std::fflush(stdout);
        if (m_saved >= 0) {
            dup2(m_saved, STDOUT_FILENO);  // closes the pipe's last writer: the reader ends
            close(m_saved);
        }
        // Waits until the last lines are passed on. If the pipe could not be made there is no
        // thread to join.
        if (m_reader.joinable()) m_reader.join();
    }
    ConsoleToErrors(const ConsoleToErrors&) = delete;
    ConsoleToErrors& operator=(const ConsoleToErrors&) = delete;

private:
    static void forward(std::string line) {
        // One piece prints a note without an end of line before the next line.
        for (size_t at; (at = line.find("isn't valid")) != std::string::npos;) line.erase(at, 11);
        if (line.empty() || isGameDebugLine(line)) return;
        line += '\n';
        if (::write(STDERR_FILENO, line.data(), line.size()) < 0) return;
    }

    int m_saved = -1;
    std::thread m_reader;
};

// A data folder of the run's own, removed with everything in it at the end.
class ScratchDataDir {
public:
    ScratchDataDir() {
        std::error_code ec;
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "quorrin-autoplay-XXXXXX").string();
        if (ec) pattern = "/tmp/quorrin-autoplay-XXXXXX";
        // mkdtemp writes the folder's real name into the pattern. On failure the path stays empty,
        // which runAutoplay reports and the destructor takes as nothing to remove.
        if (mkdtemp(pattern.data())) m_path = pattern;
    }
    ~ScratchDataDir() {
        if (m_path.empty()) return;
        stage::UserDefault::destroyInstance();  // closes the store before its files go
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    ScratchDataDir(const ScratchDataDir&) = delete;
    ScratchDataDir& operator=(const ScratchDataDir&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

}  // namespace

// Plays one game and prints its result as the one line on standard output. Returns 0 only when the
// game came to its end and the record, the audio log and the store were all written.
int runAutoplay(const host::Options& options) {
    // Declared first and so destroyed last, after the record and the audio log are done with.
    std::unique_ptr<ScratchDataDir> scratch;
    if (options.dataDir.empty()) {
        scratch = std::make_unique<ScratchDataDir>();
        if (scratch->path().empty()) {
            std::fprintf(stderr, "quorrin: cannot make a temporary data folder: %s\n", std::strerror(errno));
            return 1;
        }
        // Has to come before autoplayGame, which saves a setting as its first step.
        stage::UserDefault::setDataDir(scratch->path());
    }
    AudioLogFile audioLog;
    std::string error;
    if (!audioLog.open(options.audioLog, error)) {
        std::fprintf(stderr, "quorrin: %s\n", error.c_str());
        return 1;
    }
    AutoPlayResult result;
    GameRecordFile record(options.record, "");
    std::string recordError;
    bool recorded;
    size_t unsaved;
    {
        // The inner block ends the redirection before anything is reported, so the result line
        // reaches the real standard output.
        ConsoleToErrors console;
        result = autoplayGame(options.width ? options.width : host::kDefaultHeadlessWidth,
                              options.height ? options.height : host::kDefaultHeadlessHeight);
        recorded = record.finish(recordError);
        stage::ReplayTable::destroyInstance();
        unsaved = stage::UserDefault::destroyInstance();   // its last lines go to standard error too
    }
    if (!recorded) {
        std::fprintf(stderr, "quorrin: %s\n", recordError.c_str());
        return 1;
    }
    if (!audioLog.close(error)) {
        std::fprintf(stderr, "quorrin: %s\n", error.c_str());
        return 1;
    }
    // Asked before finished, since a signal also leaves the game unfinished and this message gives
    // the reason.
    if (stopSignal()) {
        std::fprintf(stderr, "quorrin: stopped by %s before the game came to an end\n", stopSignalName());
        return 1;
    }
    if (!result.finished) {
        std::fprintf(stderr, "quorrin: the game did not come to an end\n");
        return 1;
    }
    std::printf("%s\n", formatResult(result).c_str());
    // The result is printed even when some settings could not be saved; the exit code alone tells
    // of it here.
    return unsaved > 0 ? 1 : 0;
}

}  // namespace desktop

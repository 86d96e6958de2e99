// The autoplayer: a bot that plays the real game through the play screen's own buttons.
//
// Between two frames it looks at the running play screen. For each new piece it tries every
// turn and column on a copy of the well, looks one piece further with the preview, and picks
// the placement that leaves the best well for the level's goal (holes, heights, bumpiness,
// rows cleared and points; for a yellow-line goal, what stands above the line). It then
// presses rotate, left or right and drop through the GL view's touch input at the buttons'
// screen positions, never more than 8 presses a second, and checks after every press that
// the piece went where the plan said.
//
//   quorrin --headless --autoplay adventure:W:L --seed N [--data-dir DIR] [--audio-log FILE]
//   won score 340 seconds 41.2 pieces 23 stars 3
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/Options.h"

namespace desktop {

// A copy of the well: bit c of rows[r] is column c of row r (row 0 at the bottom).
struct BotGrid {
    static constexpr int kRows = 25, kWellRows = 20, kColumns = 10;
    static constexpr uint16_t kFull = (1u << kColumns) - 1;
    std::array<uint16_t, kRows> rows{};

    bool filled(int row, int column) const { return (rows[size_t(row)] >> column) & 1u; }
    // A cell a block may enter: inside the grid and empty.
    bool free(int row, int column) const {
        return column >= 0 && column < kColumns && row >= 0 && row < kRows && !filled(row, column);
    }
    void set(int row, int column) { rows[size_t(row)] |= uint16_t(1u << column); }
    // One more than the highest occupied row of 0..rowCount-1 over columns first..last.
    int maxY(int first, int last, int rowCount) const;
    int height() const { return maxY(0, kColumns - 1, kWellRows); }
    // Removes the full rows of the well, everything above dropping; returns how many.
    int clearFullRows();
    // Parses rows listed from the top down ('.' empty, anything else a block); for tests.
    static BotGrid fromText(const std::vector<std::string>& rowsTopFirst);
};

// A piece on the copy: its type, turn, reference cell and the cells of its blocks.
struct BotPiece {
    int type = 0;
    int state = 0;
    int column = 5, row = 19;
    int count = 0;
    int cells[5][2] = {};  // (column, row)

    // The piece as it spawns: reference cell (5, 19), spawn layout, turn 0.
    static BotPiece spawn(int type);
    bool fits(const BotGrid& grid) const;
    bool turns() const;
    // The game's moves on the copy; false (piece unchanged) when the move is refused.
    bool rotate(const BotGrid& grid, int dir);
    bool shift(const BotGrid& grid, int dir);
    bool fall(const BotGrid& grid);
    // The hard drop exactly as the game searches the landing row.
    void hardDrop(const BotGrid& grid);
    // Stores the blocks; false when a block stands above the well (the game ends).
    bool lockInto(BotGrid& grid) const;
};

// What the level asks for.
struct BotGoal {
    int yellowLine = 0;     // rows; 0 = none
    int threeStarScore = 0;
    bool clockRefill = false;  // every row clear refills the clock
    bool freePlay = false;     // no time or block limit: play ends with the clock
};

// The combo state of the board and what a landing pays (row points and the combo bonus).
struct BotCombo {
    int level = -10, window = 4;
    int land(int rowsCleared);  // updates the state, returns the points of the landing
};

// How a piece is brought from where it is to its target. Presses come every pressFrames
// frames; between them gravity runs as the board runs it.
struct BotTiming {
    float gravityInterval = 0.8f;
    float fallTimer = 0;
    int firstPressDelay = 0;  // frames until the next press is allowed
    int pressFrames = 8;
    int rotateDir = 1;        // the visible rotate button turns by +1 or -1
};

struct BotPlacement {
    bool found = false;
    int state = 0, column = 0;
    double value = 0;
};

// The outcome of bringing a piece to (state, column) and dropping it; null presses = not
// reachable (refused press or the piece landed on the way).
struct BotMove {
    bool reachable = false;
    int presses = 0;
    BotGrid after;       // the well after the lock and the row clears
    int cleared = 0;
    bool toppedOut = false;
    double landingHeight = 0;
};
BotMove botSimulate(const BotGrid& grid, const BotPiece& piece, const BotTiming& timing, int state, int column);

// How good a well is for a goal (higher is better).
double botEvaluate(const BotGrid& grid, const BotGoal& goal);

// The best placement of the current piece, looking at the next piece too (nextType < 0: none).
BotPlacement botChoose(const BotGrid& grid, const BotPiece& piece, int nextType, const BotGoal& goal,
                       const BotTiming& timing, const BotCombo& combo, int score);

// The result of one game.
struct AutoPlayResult {
    bool finished = false;  // the results popup appeared
    bool won = false;
    int score = 0;
    double seconds = 0;     // time of play from the start signal to the end
    int pieces = 0;         // pieces that locked
    int stars = 0;
    int presses = 0;
};
// "won score 340 seconds 41.2 pieces 23 stars 3"
std::string formatResult(const AutoPlayResult& result);

// The bot. Call beforeFrame() and afterFrame() around every Director::mainLoop of the game.
class AutoPlayer {
public:
    static constexpr int kPressFrames = 8;  // 60 frames a second: at most 7.5 presses a second

    void beforeFrame();
    void afterFrame();
    bool finished() const { return m_result.finished; }
    const AutoPlayResult& result() const { return m_result; }

private:
    enum Press { kNone = -1 };
    void plan();
    void press(int button);
    void release();
    void touch(int phase, float x, float y);
    bool pieceMatchesTarget() const;

    bool m_touchDown = false;
    float m_touchX = 0, m_touchY = 0;  // frame pixels of the touch that is down
    int m_cooldown = 0;                // frames until the next press may begin
    bool m_hadPiece = false;
    long m_generation = 0;             // pieces seen
    long m_plannedFor = -1;
    BotPlacement m_target;
    int m_lastButton = kNone;
    int m_lastState = 0, m_lastColumn = 0;  // the piece before the last press
    int m_stuck = 0;                   // presses that changed nothing
    bool m_dropping = false;
    long m_playFrames = 0;
    AutoPlayResult m_result;
};

// Plays the game that the start mode opens until the results popup appears (or maxSeconds of
// game time pass). The data folder, seed and start mode must already be applied; the help
// flag is stored false so that the first game does not open the help. Launches the game.
AutoPlayResult autoplayGame(int frameWidth, int frameHeight, double maxSeconds = 3600);

// The --autoplay run: plays as autoplayGame does, in a fresh temporary data folder (removed
// afterwards) unless --data-dir names one, writing --audio-log when given. The game's own
// debugging lines are kept off standard output; the platform's console lines (the settings
// store's among them) go to standard error. Prints the one result line. Returns the exit
// status (0 when the game came to its end, 1 otherwise).
int runAutoplay(const host::Options& options);

}  // namespace desktop

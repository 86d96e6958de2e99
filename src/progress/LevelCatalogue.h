// The sixty Adventure levels as data: goals, fall intervals, starting boards and piece bags.
#pragma once

// One level row. Board rows are listed from the top of the pile down to row 0, one character
// per column: '.' empty, '1'..'7' a block of that colour. Rows above the first are empty.
struct LevelRow {
    int threeStarScore;
    int yellowLine;  // 0 or 4
    int timeLimit;   // seconds, 0 = none
    int blockLimit;  // pieces, 0 = none
    float fallInterval;
    int boardRows;             // pile height
    const char* const* board;  // boardRows strings of 10 characters
};

namespace LevelCatalogue {

constexpr int kWorlds = 3;
constexpr int kLevels = 20;

// The row of a level (world 1..3, level 1..20); null outside that range.
const LevelRow* level(int world, int level);

// The piece bag a level deals from (20 piece type numbers); null outside the range.
const int* bag(int world, int level);

// Fills a 20-by-10 board from a row, listed from the top row of the well down (the layout
// LevelSelect::setLevelBoard takes).
void fillBoard(const LevelRow& row, int rowsTopFirst[20][10]);

}  // namespace LevelCatalogue

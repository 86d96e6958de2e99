// The mode and level state of the next game, and the saved-progress operations.
//
// The screens that start a game write the mode (and in Adventure the world and level); the play
// screen, the board and the results popup read the public fields while the game runs.
#pragma once

#include <string>

class LevelSelect {
public:
    static LevelSelect* getInstance();
    static void destroyInstance();             // forgets the mode and level state

    // ---- mode and level ---------------------------------------------------------------------
    void setMode(int mode);                // selects a mode, clears the goal
    void setLevel(int level);              // applies the level row, appends the mission
    void setLevelBoard(int rows[20][10]);  // rows listed from the top row down
    void setUpWorld1(int level);           // Amateur
    void setUpWorld2(int level);           // Pro
    void setUpWorld3(int level);           // Master

    // ---- saved progress ---------------------------------------------------------------------
    int getHighScore(int skip);
    std::string highScoreKey() const;      // the store key of the mode's or level's best, or ""
    void saveHighScore(int score, int skip);
    int getLevelComplete();
    void saveLevelComplete(int level);
    int getLevelStar(int level);
    void saveLevelStar(int stars);
    int getLevelScore(int level);
    int getTotalScore(int world);
    int getTotalStars(int world);                  // stars of a world's twenty levels

    // ---- state, read directly by the play code ----------------------------------------------
    bool m_speedUp = false;
    bool m_risingRows = false;
    bool m_scoreToTime = false;
    int m_world = 0;  // 0 none, 1 Amateur, 2 Pro, 3 Master
    int m_level = 0;  // 1..20 in Adventure
    std::string m_missionText;
    int m_threeStarScore = 0;
    int m_yellowLine = 0;
    int m_timeLimit = 0;
    int m_blockLimit = 0;
    int m_pieceBag[20] = {};
    float m_fallInterval = 0.8f;
    int m_mode = 0;                 // 1 Classic, 2 Challenge, 3 Adventure
    int m_startBoard[20][10] = {};  // [row][column], row 0 at the bottom

private:
    LevelSelect() = default;
    void applyLevelRow(int world, int level);
    static LevelSelect* m_sInstance;
};

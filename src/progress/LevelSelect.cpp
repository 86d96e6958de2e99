// Mode and level state of the next game, the mission sentence, and the saved progress.
//
// Contents: single instance · mode and level · level rows · saved progress.
#include "progress/LevelSelect.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "progress/FileOperation.h"
#include "progress/LevelCatalogue.h"

namespace {

const char* const kClassicKey = "sd_vantreolite_data_gameplay_classic";
const char* const kChallengeKey = "sd_vantreolite_data_gameplay_challenge";
const char* const kLevelScoreKey = "sd_vantreolite_data_gameplay_adventure_levelscore";
const char* const kLevelStarKey = "sd_vantreolite_data_gameplay_adventure_levelstar";
const char* const kLevelCompleteKey = "sd_vantreolite_data_gameplay_adventure_levelcomplete";

// Prefix followed by the world and, where given, the level, in plain decimal: "...levelscore213".
std::string adventureKey(const char* prefix, int world) {
    return std::string(prefix) + std::to_string(world);
}

std::string adventureKey(const char* prefix, int world, int level) {
    return adventureKey(prefix, world) + std::to_string(level);
}

// Stored numbers are read as the nearest value the game can have written: another program or a
// damaged file may hold anything. The stored value itself is left as it is.
int storedScore(const char* key) { return std::max(0, FileOperation::getInstance()->loadInteger(key)); }

int storedInRange(const std::string& key, int low, int high) {
    return std::clamp(FileOperation::getInstance()->loadInteger(key.c_str()), low, high);
}

}  // namespace

// ---- single instance ----------------------------------------------------------------------

LevelSelect* LevelSelect::m_sInstance = nullptr;

LevelSelect* LevelSelect::getInstance() {
    if (!m_sInstance) m_sInstance = new LevelSelect();
    return m_sInstance;
}

void LevelSelect::destroyInstance() {
    delete m_sInstance;
    m_sInstance = nullptr;
}

// ---- mode and level -----------------------------------------------------------------------

// Selects a mode and clears the goal; the bag, fall interval and board stay for the level row.
void LevelSelect::setMode(int mode) {
    m_mode = mode;
    if (mode == 1 || mode == 2) {
        m_world = 0;
        m_level = 0;
    }
    m_speedUp = false;
    m_risingRows = false;
    m_scoreToTime = false;
    m_threeStarScore = 0;
    m_yellowLine = 0;
    m_timeLimit = 0;
    m_blockLimit = 0;
    m_missionText.clear();
}

// Applies the level row of the current world and appends the mission sentence.
void LevelSelect::setLevel(int level) {
    m_level = level;
    switch (m_world) {
        case 1:
            setUpWorld1(level);
            break;
        case 2:
            setUpWorld2(level);
            break;
        case 3:
            setUpWorld3(level);
            break;
        default:
            break;
    }

    const std::string T = std::to_string(m_threeStarScore / 3);
    const std::string S = std::to_string(m_timeLimit);
    const std::string B = std::to_string(m_blockLimit);
    const std::string freePlay = "Earn as much points as you can";
    std::string sentence;
    if (!m_scoreToTime) {
        if (m_yellowLine == 0) {
            if (m_timeLimit != 0)
                sentence = "Get " + T + " points in " + S + " seconds";
            else if (m_blockLimit != 0)
                sentence = "Get " + T + " points in " + B + " blocks";
            else
                sentence = freePlay;
        } else if (m_blockLimit != 0) {
            sentence = "Remove blocks under the yellow \nline in " + B + " blocks";
        } else {
            sentence = "Remove blocks under the yellow \nline in " + S + " seconds";
        }
    } else if (m_yellowLine == 0 && m_blockLimit != 0) {
        sentence = "Get " + T + " points in " + B + " Blocks";
    } else {
        sentence = freePlay;
    }
    // Appended, not assigned: the level grid's setMode(3) has just emptied the text.
    m_missionText += sentence;
}

// Copies a board listed from the top row down, so the last row given becomes row 0.
void LevelSelect::setLevelBoard(int rows[20][10]) {
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 10; ++c) m_startBoard[19 - r][c] = rows[r][c];
}

// ---- level rows ---------------------------------------------------------------------------

void LevelSelect::setUpWorld1(int level) {
    applyLevelRow(1, level);
}
void LevelSelect::setUpWorld2(int level) {
    applyLevelRow(2, level);
}
void LevelSelect::setUpWorld3(int level) {
    applyLevelRow(3, level);
}

// Writes one catalogue row into the fields; goal items the row does not use stay as
// setMode(3) left them (0).
void LevelSelect::applyLevelRow(int world, int level) {
    const int* worldBag = LevelCatalogue::bag(world, 1);
    if (worldBag) std::memcpy(m_pieceBag, worldBag, sizeof m_pieceBag);
    m_fallInterval = 0.8f;

    const LevelRow* row = LevelCatalogue::level(world, level);
    if (!row) return;  // the screens ask only for 1 to 20

    int rows[20][10];
    LevelCatalogue::fillBoard(*row, rows);
    setLevelBoard(rows);
    m_threeStarScore = row->threeStarScore;
    m_yellowLine = row->yellowLine;
    m_timeLimit = row->timeLimit;
    m_blockLimit = row->blockLimit;
    m_fallInterval = row->fallInterval;
    // Master levels 6 to 10 deal from bags of their own.
    std::memcpy(m_pieceBag, LevelCatalogue::bag(world, level), sizeof m_pieceBag);
    if (level == 20) {
        m_speedUp = true;
        m_risingRows = true;
        m_scoreToTime = true;
    }
}

// ---- saved progress -----------------------------------------------------------------------

// Best score of the current mode, or of the current Adventure level; never below 0.
std::string LevelSelect::highScoreKey() const {
    switch (m_mode) {
        case 1: return kClassicKey;
        case 2: return kChallengeKey;
        case 3: return adventureKey(kLevelScoreKey, m_world, m_level);
        default: return {};
    }
}

int LevelSelect::getHighScore(int skip) {
    if (skip != 0) return 0;
    switch (m_mode) {
        case 1:
            return storedScore(kClassicKey);
        case 2:
            return storedScore(kChallengeKey);
        case 3:
            return storedScore(adventureKey(kLevelScoreKey, m_world, m_level).c_str());
        default:
            return 0;
    }
}

// Stores the best score of the mode or level. The callers compare first; the store still keeps
// a higher record that another copy of the game saved meanwhile.
void LevelSelect::saveHighScore(int score, int skip) {
    if (skip != 0) return;
    FileOperation* store = FileOperation::getInstance();
    switch (m_mode) {
        case 1:
            store->saveIntegerAtLeast(kClassicKey, score);
            break;
        case 2:
            store->saveIntegerAtLeast(kChallengeKey, score);
            break;
        case 3:
            store->saveIntegerAtLeast(adventureKey(kLevelScoreKey, m_world, m_level).c_str(), score);
            break;
        default:
            break;
    }
}

// Highest level won in the current world, 0 to 20.
int LevelSelect::getLevelComplete() {
    return storedInRange(adventureKey(kLevelCompleteKey, m_world), 0, 20);
}

// Raises the highest level won in the current world; never lowers it.
void LevelSelect::saveLevelComplete(int level) {
    if (m_mode != 3) return;
    if (level > getLevelComplete())
        FileOperation::getInstance()->saveIntegerAtLeast(adventureKey(kLevelCompleteKey, m_world).c_str(), level);
}

// Stars of a level of the current world, 0 to 3.
int LevelSelect::getLevelStar(int level) {
    return storedInRange(adventureKey(kLevelStarKey, m_world, level), 0, 3);
}

// Keeps the larger of the stored and the new star count of the current level.
void LevelSelect::saveLevelStar(int stars) {
    if (m_mode != 3) return;
    if (stars > getLevelStar(m_level))
        FileOperation::getInstance()->saveIntegerAtLeast(adventureKey(kLevelStarKey, m_world, m_level).c_str(),
                                                         stars);
}

int LevelSelect::getLevelScore(int level) {
    return storedScore(adventureKey(kLevelScoreKey, m_world, level).c_str());
}

// Sum of the stored scores of a world's twenty levels, held at the largest int; the current
// world is kept.
int LevelSelect::getTotalScore(int world) {
    const int saved = m_world;
    m_world = world;
    long long total = 0;
    for (int level = 1; level <= 20; ++level) total += getLevelScore(level);
    m_world = saved;
    return int(std::min<long long>(total, INT_MAX));
}

// Sum of the stored stars of a world's twenty levels; the current world is kept.
int LevelSelect::getTotalStars(int world) {
    const int saved = m_world;
    m_world = world;
    int total = 0;
    for (int level = 1; level <= 20; ++level) total += getLevelStar(level);
    m_world = saved;
    return total;
}

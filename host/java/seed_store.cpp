// Writes known leaderboard scores into the store of $QUORRIN_DATA_DIR before the Java host
// test asks the game for them: Classic 1234, Challenge 567, Amateur 100 + 250, Pro 40 and a
// Master score that no leaderboard type may report.
#include <cstdio>

#include "platform/UserDefault.h"
#include "progress/LevelSelect.h"

int main() {
    LevelSelect* state = LevelSelect::getInstance();
    state->setMode(1);
    state->saveHighScore(1234, 0);
    state->setMode(2);
    state->saveHighScore(567, 0);

    struct LevelScore { int world, level, score; };
    const LevelScore levels[] = {{1, 1, 100}, {1, 5, 250}, {2, 3, 40}, {3, 2, 999}};
    state->setMode(3);
    for (const LevelScore& l : levels) {
        state->m_world = l.world;
        state->m_level = l.level;
        state->saveHighScore(l.score, 0);
    }
    std::printf("seeded %s\n", stage::UserDefault::getInstance()->getFilePath().c_str());
    stage::UserDefault::destroyInstance();
    return 0;
}

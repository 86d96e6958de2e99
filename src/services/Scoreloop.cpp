// The host's leaderboard: opening it and answering its score queries.
#include "services/Scoreloop.h"

#include "platform/HostCalls.h"
#include "progress/FileOperation.h"
#include "progress/LevelSelect.h"

Scoreloop* Scoreloop::m_sInstance = nullptr;

Scoreloop* Scoreloop::getInstance() {
    if (!m_sInstance) m_sInstance = new Scoreloop();
    return m_sInstance;
}

void Scoreloop::openLeaderBoard() {
    stage::HostCalls::get()->openLeaderBoard();
}

// The score the host shows on a leaderboard; the Master total is never asked for.
int Scoreloop::getHighScore(int type) {
    switch (type) {
        case 1:
            return FileOperation::getInstance()->loadInteger("sd_vantreolite_data_gameplay_classic");
        case 2:
            return FileOperation::getInstance()->loadInteger("sd_vantreolite_data_gameplay_challenge");
        case 3:
            return LevelSelect::getInstance()->getTotalScore(1);
        case 4:
            return LevelSelect::getInstance()->getTotalScore(2);
        default:
            return 0;
    }
}

// The host's leaderboard: opening it, and the scores the host asks for.
#pragma once

class Scoreloop {
public:
    static Scoreloop* getInstance();

    void openLeaderBoard();
    // 1 Classic best, 2 Challenge best, 3 Amateur total, 4 Pro total, anything else 0.
    int getHighScore(int type);

private:
    Scoreloop() = default;
    static Scoreloop* m_sInstance;
};

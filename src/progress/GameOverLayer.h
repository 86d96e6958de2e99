// The results popup: slides over the play screen when a game ends, counts the score up, pops
// in the stars, records a won Adventure level and offers menu, replay and the next level.
#pragma once

#include "platform/stage.h"

class GameOverLayer : public stage::LayerColor {
public:
    static GameOverLayer* getInstance();
    // Detaches and releases the one instance; the next getInstance builds it anew.
    static void destroyInstance();
    static GameOverLayer* create();
    bool init() override;

    void initGameOver();
    void reset(int won);
    // The results say the level was won (the mission-complete title shows).
    bool showsMissionComplete() const;
    void animationIn();
    void exit();
    void replayFunc();

    void menuButtonCallBack(stage::Ref* sender);
    void nextButtonCallBack(stage::Ref* sender);
    void replayButtonCallBack(stage::Ref* sender);

    int m_remain = 0;
    stage::Layer* m_panel = nullptr;
    int m_bestScore = 0;
    int m_countStep = 1;
    int m_finalScore = 0;
    int m_shownScore = 0;
    int m_starsShown = 0;
    bool m_countingBonus = false;

private:
    static GameOverLayer* m_sInstance;
    void fitToScreen();
    stage::Sprite* m_board = nullptr;              // the band behind the panel's nodes
    void countTick(float dt);
    void popStar(int tag, const char* sound);
    void startCounting();
    void setBonusText();
    const char* bonusWord() const;
};

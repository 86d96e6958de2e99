// Watching a replay on the play screen: the game plays by itself under a "REPLAY" mark, with
// buttons for x1 / x2 / x4 speed, pause, and back to leave; the keys do the same (Space or P
// pauses, Right and Left change the speed, Escape, Backspace or the pad's B leave). Nothing
// the viewer does reaches the game.
#pragma once

#include <functional>
#include <string>

#include "platform/stage.h"
#include "replay/Replay.h"

namespace replay {

// Starts watching: the play scene of the replay with the watch controls over it replaces the
// running scene. False with why for a replay that validate() refuses. Leaving calls onLeave,
// which puts up the screen to go back to.
bool watch(const Replay& replay, std::string& why, std::function<void()> onLeave);

class WatchLayer : public stage::Layer {
public:
    static WatchLayer* create();
    bool init() override;
    void onExit() override;
    void keyBackClicked() override;
    bool keyPressed(stage::Key key) override;

    void speedButtonCallBack(stage::Ref* sender);
    void pauseButtonCallBack(stage::Ref* sender);
    void backButtonCallBack(stage::Ref* sender);
    int speed() const { return m_speed; }
    bool paused() const { return m_paused; }

    std::function<void()> m_onLeave;
    static constexpr int kTagMark = 1;
    static constexpr int kTagSpeed = 2;
    static constexpr int kTagPause = 3;
    static constexpr int kTagBack = 4;

protected:
    WatchLayer() = default;

private:
    void apply();
    int m_speed = 1;                               // 1, 2 or 4 steps a frame
    bool m_paused = false;
    bool m_left = false;
};

}  // namespace replay

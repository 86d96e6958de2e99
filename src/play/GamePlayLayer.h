// The play screen: one game on one layer. It owns the board, builds the head-up display, takes
// the player's touches and runs the clock-work of a game: the start countdown, the frame step,
// speed steps, rising rows, the clock, the end-of-game decision, pause and help.
//
// The code of the class is split over four files:
//   GamePlayLayer.cpp     set-up, countdown, frame step, timers, end of game, pause/help/leave
//   GamePlayControls.cpp  touch handlers, buttons, gestures, held-button repeat
//   GamePlayKeys.cpp      keyboard and game-pad keys, acting through the buttons
//   GamePlayHud.cpp       display nodes: panels, score column and stars, clock, bars, guides
#pragma once

#include <set>
#include <vector>

#include "platform/KeyFocus.h"
#include "platform/Layer.h"
#include "platform/MotionStreak.h"
#include "platform/Ref.h"
#include "platform/Types.h"
#include "replay/Recorder.h"

namespace stage {
class Label;
class Node;
class Sprite;
class Texture2D;
class Touch;
}  // namespace stage

class GorvelBoard;

// Where the play layer stands on the screen. The layer is scaled about the canvas's centre
// (360, 640) for the screen's shape; on screens taller than 16:9 it is then moved down, so that
// the canvas's bottom edge sits on the bottom of the safe rectangle: the buttons stay within a
// thumb's reach and all the extra height (and a notch) lies above the well. A point p of the
// layer is shown at (360 + (p.x - 360) * scale, 640 + (p.y - 640) * scale + drop).
struct PlayPlacement {
    float scale = 1;
    float drop = 0;                                // design points, 0 or less
    stage::Vec2 shown(const stage::Vec2& layerPoint) const;   // where a point of the layer is seen
};

class GamePlayLayer : public stage::LayerColor {
public:
    // Tags of nodes found on the play layer.
    enum Tag {
        kTagReady = 5,
        kTagGo = 6,
        kTagTimeMarker = 21,
        kTagTimeMarkerGlow = 22,
        kTagTimeCover = 23,
        kTagTimeBottom = 24,
        kTagClockText = 25,
        kTagRisingBar = 26,
        kTagMissionBoard = 31,
        kTagSpeedBadge = 32,
        kTagBlocksLeft = 33,
        kTagSpeedLabel = 41,
    };
    // Tag of the mission text on the mission board; black stars are tags 1..6 of the panel.
    static constexpr int kTagMissionText = 1;

    // Indices into m_controlButtons.
    enum Button {
        kButtonLeft = 0,
        kButtonRight = 1,
        kButtonRotateLeft = 2,                     // counter-clockwise, shown when m_rotate is off
        kButtonRotateRight = 3,                    // clockwise, shown when m_rotate is on
        kButtonDown = 4,
        kButtonDrop = 5,
        kButtonCount = 6,
    };

    // The running play layer, or null when none exists.
    static GamePlayLayer* gamePlayLayer;

    // Process-wide state of the clock display, kept from one game to the next.
    static bool m_markerGoingUp;                   // bounce direction of the marker glow
    static float m_tickTimer;                      // the one-second tick timer

    static GamePlayLayer* create();
    ~GamePlayLayer() override;
    // The placement for a screen-shape ratio (Utils::getRatio) and the view's safe rectangle.
    static PlayPlacement placementFor(float ratio, const stage::Rect& safeRect);
    bool init() override;
    void onExit() override;

    // ---- game flow (GamePlayLayer.cpp) --------------------------------------------------------
    void startGame();
    void update(float dt) override;                // the frame step, scheduled by startGame
    bool checkGameOver();
    void updateSpeedIncrease(float dt);
    void updateSpeedInfo();
    void updateNewLineBrick(float dt);
    void pauseButtonCallBack(stage::Ref* sender);
    void helpButtonCallBack(stage::Ref* sender);
    void menuButtonCallBack(stage::Ref* sender);
    void keyBackClicked() override;
    void spriteFinished(stage::Node* node);        // removes node from the score panel
    void spriteGamePlayFinished(stage::Node* node);  // removes node from the play layer
    stage::RefVector<stage::MotionStreak>& getStreak();

    // ---- controls (GamePlayControls.cpp) ------------------------------------------------------
    void onTouchesBegan(const std::vector<stage::Touch*>& touches) override;
    void onTouchesMoved(const std::vector<stage::Touch*>& touches) override;
    void onTouchesEnded(const std::vector<stage::Touch*>& touches) override;
    void onTouchesCancelled(const std::vector<stage::Touch*>& touches) override;
    // The same, for touches already in the layer's own space (what a replay hands over).
    void touchesBegan(const std::vector<replay::LayerTouch>& touches);
    void touchesMoved(const std::vector<replay::LayerTouch>& touches);
    void touchesEnded(const std::vector<replay::LayerTouch>& touches);
    void touchesCancelled(const std::vector<replay::LayerTouch>& touches);
    void buttonPressedAction(stage::Vec2 p);       // p in the play layer's coordinates
    void resetButton();
    void moveBrickByControl(float dt);
    void pressButton(Button button);               // as a touch beginning on that button
    void releaseButton(Button button);             // tinted white, no longer held

    // ---- keyboard and game pad (GamePlayKeys.cpp) ---------------------------------------------
    void onEnter() override;                       // takes keys from here on
    bool keyPressed(stage::Key key) override;
    bool keyReleased(stage::Key key) override;
    // The window lost the focus: pauses as the pause button does while a game runs. True
    // when it paused.
    bool pauseForFocusLoss();

    // ---- display (GamePlayHud.cpp) ------------------------------------------------------------
    virtual void updateScoreColume(float dt);
    virtual void updateTimeColumn(float dt);
    void showNextBrick();
    void missionInfo();
    void showHint();
    void resetGlow();
    void setGlowTexture(stage::Texture2D* texture);
    void initScoreToTime();
    void initBrickMoveup();
    void initBrickLeft();

    // ---- game state ---------------------------------------------------------------------------
    GorvelBoard* m_board = nullptr;                // owned (retained)
    bool m_started = false;
    bool m_paused = false;
    bool m_pauseMenuShown = false;
    bool m_helpShown = false;
    bool m_resultShown = false;
    float m_gravityInterval = 0.8f;
    float m_newRowPeriod = 20;
    float m_newRowCountdown = 20;
    float m_timeFull = 20;
    float m_timeLeft = 20;
    int m_blocksLeft = 0;
    int m_target = 0;
    bool m_fastDrop = false;

    // ---- controls state -----------------------------------------------------------------------
    bool m_touchDown = false;
    intptr_t m_buttonTouch = 0;                    // the finger that last pressed the buttons
    bool m_buttonTouchDown = false;                // ... while it is still down
    std::set<intptr_t> m_touchesFromButtons;       // fingers down that began on a button
    stage::Vec2 m_touchStart;                      // play layer points, y up
    stage::Vec2 m_lastTouch;
    bool m_leftHeld = false, m_rightHeld = false, m_downHeld = false, m_dropHeld = false;
    bool m_rotateLeftHeld = false, m_rotateRightHeld = false;
    bool m_dragged = false;
    float m_repeatTimer = 0;

    // ---- display nodes (children of the layer or the panel; not retained separately) ---------
    stage::Sprite* m_guideSprites[5] = {};
    stage::Sprite* m_background = nullptr;
    stage::Sprite* m_frame = nullptr;
    stage::Sprite* m_scorePanel = nullptr;
    stage::Sprite* m_scoreColumn = nullptr;
    stage::Label* m_scoreLabel = nullptr;
    stage::Sprite* m_preview = nullptr;
    stage::Sprite* m_controlButtons[kButtonCount] = {};
    stage::Sprite* m_timeBar = nullptr;
    std::vector<stage::Sprite*> m_hints;           // the level's hints while they show
    int m_starsShown = 0;
    bool m_columnCapShown = false;

protected:
    GamePlayLayer() = default;

private:
    void buildHud();                               // steps 1-12 of the display set-up
    void buildButtons();
    void buildCountdown();
    void readHelpAhead();
    void applyAspectRatio();
    void fitScoreText();
    float missionParkX() const;
    void removeHints();
    void openHelp();
    void detachPopups();
    bool clocked() const;                          // the level runs a clock
    stage::Vec2 toLayerSpace(const stage::Vec2& screenPoint) const;
    std::vector<replay::LayerTouch> layerTouches(const std::vector<stage::Touch*>& touches) const;
    float gestureScale() const;                    // canvas points per layer point
    void moveStreaksVisible();
    bool& heldFlag(Button button);
    bool onAnyButton(const stage::Vec2& layerPoint) const;
    bool playing() const;                          // started, not paused, not over
    stage::Node* openPopup() const;                // the popup the keys work on, or null
    bool pressKey(stage::Key key);
    void turnByKey(int direction, bool held);

    stage::KeyFocus m_keyFocus;                           // over the buttons of an open popup
};

// The scene of a game: holds one play layer.
class GamePlayScene : public stage::Scene {
public:
    static GamePlayScene* create();
    ~GamePlayScene() override;
    bool init() override;
    GamePlayLayer* getLayer() const { return m_layer; }

protected:
    GamePlayScene() = default;
    GamePlayLayer* m_layer = nullptr;              // retained
};

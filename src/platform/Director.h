// The director runs one scene at a time and advances the world frame by frame.
//
// mainLoop(dt), one frame: a pending scene change takes effect; the actions advance, then the
// per-frame steps, then the interval steps; the autorelease pool drains; then the frame is
// drawn if a renderer is attached. The first frame after startAnimation has dt 0; while the
// animation is stopped mainLoop does nothing.
//
// A host that reads and uploads pictures on the thread that draws (the browser) can let a scene
// change without a fade wait until the new scene's pictures are read ahead
// (setSceneChangeWait): the old scene stays and is drawn, and the world stands still, a frame at
// a time, so that no one frame reads the whole new screen.
#pragma once

#include <memory>

#include "platform/Types.h"

namespace stage {

class Node;
class Scene;
class Scheduler;
class ActionManager;
class TouchDispatcher;
class KeypadDispatcher;
class GLView;
class Renderer;
class TransitionFade;

class Director {
public:
    static Director* getInstance();

    // The first scene enters at once (a fade as the first scene waits for the next frame).
    void runWithScene(Scene* scene);
    // Takes effect at the start of the next frame. A TransitionFade as the scene fades; while
    // it runs, getRunningScene() is the fade itself (its getInScene() is the scene to come).
    void replaceScene(Scene* scene);
    // At most this many drawn frames, a scene change without a fade waits while the new scene's
    // pictures are read ahead, as many steps of Renderer::readAhead a frame as one band of
    // pixels holds (its labels render their text at the first); 0, the first state, changes at once. While it waits the old scene is
    // shown, touches and keys are held off as during a fade (a second tap would make a second
    // scene), a later replaceScene takes the waiting one's place, and the world does not step:
    // no actions, no per-frame steps, no frame hook, no time, so that play goes exactly as it
    // would without the wait. The new scene enters with the step after its last
    // picture is read (or after the last frame allowed); what is left is read as it is drawn.
    // Not while a fade runs, nor while frames are not drawn (framesDrawn), nor once no frame has
    // been drawn for kUndrawnStepsWaited steps (a world stepped with no renderer at all).
    void setSceneChangeWait(int frames) { m_sceneWaitFrames = frames < 0 ? 0 : frames; }
    int getSceneChangeWait() const { return m_sceneWaitFrames; }
    static constexpr int kUndrawnStepsWaited = 8;
    // True while the pending scene waits for its pictures: the next step will not apply it.
    bool isSceneChangeWaiting() const;
    void end();                                    // next frame: tear down and stop
    bool isEnded() const { return m_ended; }
    void stopAnimation();
    void startAnimation();
    bool isAnimating() const { return m_animating; }
    void setAnimationInterval(double seconds) { m_animationInterval = seconds; }
    double getAnimationInterval() const { return m_animationInterval; }
    void setDisplayStats(bool on) { m_displayStats = on; }

    Size getWinSize() const;                       // the design canvas once set, else 720 x 1280
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    Rect getVisibleRect() const;                   // the whole screen in design points (see GLView)
    Rect getSafeRect() const;                      // the screen clear of notches and gesture bars
    Scene* getRunningScene() const { return m_runningScene; }
    Scene* getNextScene() const { return m_nextScene; }
    bool isInTransition() const;
    float getTotalTime() const { return static_cast<float>(m_totalTime); }
    unsigned long getTotalFrames() const { return m_totalFrames; }

    void mainLoop(float dt);
    // Called at the start of every step of a frame with its step; returns the step the frame
    // advances by (a recorded game keeps its fixed steps, a replay sets its own).
    using FrameHook = float (*)(float dt);
    void setFrameHook(FrameHook hook) { m_frameHook = hook; }
    // True while mainLoop runs: what happens then is the world's doing, not the player's.
    bool isInFrame() const { return m_inFrame; }
    // Steps of the world per mainLoop, each with the frame's dt, drawn once (fast-forward);
    // 0 draws the same world again (a still picture). 1 unless asked.
    void setStepsPerFrame(int steps) { m_stepsPerFrame = steps < 0 ? 0 : steps; }
    int getStepsPerFrame() const { return m_stepsPerFrame; }
    // While set, touches and keys reach only the menus and layers inside this node (the
    // controls over a game being watched); retained until cleared with null.
    void setInputRoot(Node* root);
    Node* getInputRoot() const { return m_inputRoot; }
    void drawScene(Renderer& renderer);            // draws the current picture now
    // A tree that is about to be shown (a popup that opens by itself): its pictures are read a
    // step a frame in the drawn frames before, as a fade reads the next scene's, so that the
    // frame where it first shows has little left to read. Retained until every picture is
    // read, it shows, or another tree is handed over; null lets go of it.
    void readAhead(Node* tree);
    Node* getReadAheadTree() const { return m_readAheadTree; }

    void setOpenGLView(GLView* view) { m_glView = view; }
    GLView* getOpenGLView() const { return m_glView; }
    void setRenderer(Renderer* renderer) { m_renderer = renderer; }   // not owned
    Renderer* getRenderer() const { return m_renderer; }
    // False while the frames played will never be drawn (a replay checked as fast as it
    // goes): nodes may then leave out work that only changes pictures (a label's picture, a
    // streak's points), and the game its guides. Nothing that decides how play goes may
    // depend on it. True unless asked.
    void setFramesDrawn(bool drawn) { m_framesDrawn = drawn; }
    bool framesDrawn() const { return m_framesDrawn; }
    Scheduler* getScheduler() const { return m_scheduler.get(); }
    ActionManager* getActionManager() const { return m_actionManager.get(); }
    TouchDispatcher* getTouchDispatcher() const { return m_touchDispatcher.get(); }
    KeypadDispatcher* getKeypadDispatcher() const { return m_keypadDispatcher.get(); }

    // Tears down the running scene and resets the director to its first state (tests, exit):
    // nothing pending, no time, the pool drained, no view and no renderer attached.
    void purge();

private:
    Director();
    void setNextScene();
    void step(float dt);                           // one step of the world, no drawing
    void finishTransition();                       // a running fade ends now
    void tearDownRunningScene();
    void setRunningScene(Scene* scene);            // keeps m_runningFade with it
    bool readsNextSceneAhead() const;              // the pending scene is one that may wait
    void forgetNextSceneWait();

    Scene* m_runningScene = nullptr;               // retained
    Scene* m_nextScene = nullptr;                  // retained
    GLView* m_glView = nullptr;
    Renderer* m_renderer = nullptr;
    std::unique_ptr<Scheduler> m_scheduler;
    std::unique_ptr<ActionManager> m_actionManager;
    std::unique_ptr<TouchDispatcher> m_touchDispatcher;
    std::unique_ptr<KeypadDispatcher> m_keypadDispatcher;
    double m_animationInterval = 1.0 / 60;
    double m_totalTime = 0;                        // summed in double so long sessions keep the millisecond
    unsigned long m_totalFrames = 0;
    bool m_animating = true;
    bool m_nextDeltaZero = false;
    bool m_endRequested = false;
    bool m_ended = false;
    bool m_displayStats = false;
    bool m_sceneLeft = false;                      // a scene went away this frame
    bool m_trimPictures = false;                   // the next drawn frame says which pictures stay
    double m_lastTrimTime = 0;                     // when pictures not drawn lately were last let go
    double m_lastSoundTrimTime = 0;                // and effects not played lately
    FrameHook m_frameHook = nullptr;
    bool m_inFrame = false;
    int m_stepsPerFrame = 1;
    Node* m_inputRoot = nullptr;                   // retained
    bool m_framesDrawn = true;
    TransitionFade* m_runningFade = nullptr;       // the running scene when it is a fade
    Node* m_readAheadTree = nullptr;               // retained
    int m_sceneWaitFrames = 0;                     // the most drawn frames a scene change waits
    int m_nextSceneFrames = 0;                     // drawn frames the pending scene was read in
    bool m_nextSceneRead = false;                  // nothing of it left to read ahead
    bool m_sceneReadAhead = false;                 // the scene that entered was read ahead
    int m_undrawnSteps = 0;                        // steps since the last drawn frame
};

}  // namespace stage

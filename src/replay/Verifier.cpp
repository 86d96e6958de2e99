// Verification: a replay played headless at the layout it was recorded at, as fast as the
// frames go, and what it came to compared with what it claims.
#include "replay/Verifier.h"

#include "platform/stage.h"
#include "play/GamePlayLayer.h"
#include "replay/Player.h"

using namespace stage;

namespace replay {

namespace {

// The view as the recorded game had it: its layout frame, no insets, the design canvas.
void setLayout(const Replay& replay) {
    GLView* view = GLView::getInstance();
    view->setSafeAreaInsets(0, 0, 0, 0);
    view->setFrameSize(replay.layoutWidth, replay.layoutHeight);
    view->setDesignResolutionSize(720, 1280, ResolutionPolicy::NoBorder);
    Director::getInstance()->setOpenGLView(view);
}

std::string differences(const Replay& replay, const Verdict& v) {
    const std::string at = std::to_string(replay.frames);
    if (replay.end == End::Over) {
        if (v.end != End::Over)
            return "did not end by frame " + at + " (score " + std::to_string(v.score) + " then)";
        if (v.frames != replay.frames)
            return "ended at frame " + std::to_string(v.frames) + ", recorded at frame " + at;
    } else if (v.end == End::Over) {
        return "ended at frame " + std::to_string(v.frames) + ", recorded as left at frame " + at;
    } else if (v.frames != replay.frames) {
        return "stopped at frame " + std::to_string(v.frames) + ", recorded as left at frame " + at;
    }
    if (v.score != replay.score)
        return "score " + std::to_string(v.score) + ", recorded " + std::to_string(replay.score);
    if (v.boardDigest != replay.boardDigest) return "the well differs from the recorded one";
    return {};
}

}  // namespace

Verdict verify(const Replay& replay) {
    Verdict v;
    const std::string problem = validate(replay);
    if (!problem.empty()) {
        v.why = problem;
        return v;
    }
    Director* director = Director::getInstance();
    if (director->isEnded()) {
        v.why = "the game has ended in this process";
        return v;
    }
    setLayout(replay);
    Renderer* renderer = director->getRenderer();
    director->setRenderer(nullptr);
    const bool drawn = director->framesDrawn();
    director->setFramesDrawn(false);               // no picture of these frames is ever made
    if (!director->isAnimating()) director->startAnimation();
    const int steps = director->getStepsPerFrame();
    director->setStepsPerFrame(1);

    std::string why;
    GamePlayScene* scene = startPlayback(replay, false, why);
    if (!scene) {
        v.why = why;
        director->setRenderer(renderer);
        director->setStepsPerFrame(steps);
        director->setFramesDrawn(drawn);
        return v;
    }
    if (director->getRunningScene()) director->replaceScene(scene);
    else director->runWithScene(scene);

    // Two frames past the recorded end settle a game that goes on where it should have ended.
    const uint64_t limit = uint64_t(replay.frames) + 2;
    for (uint64_t f = 0; f <= limit && !playbackState().ended && !director->isEnded(); ++f)
        director->mainLoop(kFrameSeconds);

    const PlaybackState& st = playbackState();
    v.end = st.ended ? st.end : End::Left;
    v.frames = st.frame;
    v.score = st.score;
    v.boardDigest = st.digest;
    v.won = st.won;
    v.why = differences(replay, v);
    v.reachedEnd = v.why.empty() || (v.end == replay.end && v.frames == replay.frames);
    v.ok = v.why.empty();
    stopPlayback();

    // The play screen goes; the director is left with an empty scene.
    if (Scene* empty = Scene::create()) director->replaceScene(empty);
    director->mainLoop(0);
    director->setRenderer(renderer);
    director->setStepsPerFrame(steps);
    director->setFramesDrawn(drawn);
    return v;
}

std::string describe(const Replay& replay, const Verdict& v) {
    std::string line = boardName(replay) + " score " + std::to_string(v.score) + " frames " + std::to_string(v.frames);
    return line + (v.ok ? " ok" : " failed: " + v.why);
}

}  // namespace replay

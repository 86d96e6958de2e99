// The monkey: random taps, drags, held buttons, back keys and window-lifecycle events across
// every screen and popup, in-process, frame by frame. Each case plays one seed for twenty
// simulated minutes; the six cases together play two hours. Under the sanitizer build any
// crash, sanitizer report or leak at exit fails the case.
//
// Taps are biased toward what can really be pressed: most of them go to the centre of an
// enabled item of a visible, running menu of the running scene (found by walking the scene),
// some to the fixed places of the play screen's controls and the screens' buttons, the rest
// anywhere. A trace of every event goes to standard error with QUORRIN_MONKEY_TRACE=1.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/stage.h"
#include "play/GamePlayLayer.h"
#include "play/MenuLayer.h"
#include "play/TutLayer.h"
#include "progress/AdventureLayer.h"
#include "progress/AdventureWorldLayer.h"
#include "progress/GameOverLayer.h"
#include "screens/AppEntry.h"
#include "screens/ExitLayer.h"
#include "screens/NewGameLayer.h"
#include "screens/OptionLayer.h"
#include "screens/RateLayer.h"
#include "screens/SelectModeLayer.h"
#include "services/Utils.h"
#include "support/DataDirTest.h"

using namespace stage;

namespace {

constexpr long kFramesPerCase = 20L * 60 * 60;     // twenty simulated minutes of 1/60 s

const char* const kPlaces[] = {"title",        "mode select", "world select", "level grid", "play",
                               "options popup", "exit popup",  "rate popup",   "help popup", "pause menu",
                               "results popup"};

// Where the screens' buttons and the play screen's controls stand (design points).
const Vec2 kHints[] = {
    {360, 870}, {360, 755}, {360, 640}, {360, 525}, {80, 220}, {550, 220},   // title
    {220, 765}, {430, 295}, {100, 210},                                      // mode select
    {360, 770}, {360, 645}, {360, 520},                                      // world select
    {120, 1120}, {310, 1120},                                                // pause, help
    {610, 250},                                                              // drop
};

struct Monkey {
    explicit Monkey(unsigned seed) : rng(seed) {}

    std::mt19937 rng;
    long frames = 0;                 // foreground frames played
    long backgroundFrames = 0;       // frames asked for while in the background (the loop idles)
    long events = 0;
    std::set<std::string> visited;
    bool trace = std::getenv("QUORRIN_MONKEY_TRACE") != nullptr;

    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }
    float uniformf(float low, float high) { return std::uniform_real_distribution<float>(low, high)(rng); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng); }

    void note(const char* what, Vec2 p = Vec2(-1, -1)) {
        ++events;
        if (trace) std::fprintf(stderr, "monkey %ld frame %ld: %s %.0f %.0f\n", events, frames, what, p.x, p.y);
    }

    void lookAround() {
        Scene* scene = Director::getInstance()->getRunningScene();
        if (!scene) return;
        if (dynamic_cast<NewGameScene*>(scene)) visited.insert("title");
        else if (dynamic_cast<SelectModeScene*>(scene)) visited.insert("mode select");
        else if (dynamic_cast<AdventureWorldScene*>(scene)) visited.insert("world select");
        else if (dynamic_cast<AdventureScene*>(scene)) visited.insert("level grid");
        else if (dynamic_cast<GamePlayScene*>(scene)) visited.insert("play");
        // Popups are children of the screen's layer.
        for (Node* layer : scene->getChildren()) {
            for (Node* child : layer->getChildren()) {
                if (dynamic_cast<OptionLayer*>(child)) visited.insert("options popup");
                else if (dynamic_cast<ExitLayer*>(child)) visited.insert("exit popup");
                else if (dynamic_cast<RateLayer*>(child)) visited.insert("rate popup");
                else if (dynamic_cast<TutLayer*>(child)) visited.insert("help popup");
                else if (dynamic_cast<MenuLayer*>(child)) visited.insert("pause menu");
                else if (dynamic_cast<GameOverLayer*>(child)) visited.insert("results popup");
            }
        }
    }

    void frame() {
        Director* director = Director::getInstance();
        director->mainLoop(1.0f / 60);
        ++frames;
        lookAround();
    }
    void run(int n) {
        for (int i = 0; i < n && frames < kFramesPerCase; ++i) frame();
    }

    static void touch(void (GLView::*phase)(int, intptr_t[], float[], float[]), intptr_t id, Vec2 design) {
        GLView* view = GLView::getInstance();
        Vec2 px = view->designToFrame(design);
        float x = px.x, y = px.y;
        (view->*phase)(1, &id, &x, &y);
    }

    // Centres of every item that a touch could press now.
    static void collectItems(Node* node, bool visible, std::vector<Vec2>& out) {
        visible = visible && node->isVisible();
        if (!visible) return;
        if (auto* menu = dynamic_cast<Menu*>(node)) {
            if (!menu->isEnabled() || !menu->isRunning()) return;
            for (Node* child : menu->getChildren()) {
                auto* item = dynamic_cast<MenuItem*>(child);
                if (!item || !item->isEnabled() || !item->isVisible()) continue;
                Size s = item->getContentSize();
                out.push_back(item->convertToWorldSpace(Vec2(s.width / 2, s.height / 2)));
            }
            return;
        }
        for (Node* child : node->getChildren()) collectItems(child, visible, out);
    }

    Vec2 jitter(Vec2 p, float r) { return Vec2(p.x + uniformf(-r, r), p.y + uniformf(-r, r)); }

    Vec2 target() {
        int pick = uniform(0, 99);
        Scene* scene = Director::getInstance()->getRunningScene();
        if (inGame() && pick < 35) {
            if (GamePlayLayer* play = GamePlayLayer::gamePlayLayer) {
                Sprite* drop = play->m_controlButtons[GamePlayLayer::kButtonDrop];
                if (drop && drop->getParent())
                    return jitter(drop->getParent()->convertToWorldSpace(drop->getPosition()), 30);
            }
        }
        if (pick < 55 && scene) {
            std::vector<Vec2> items;
            collectItems(scene, true, items);
            if (!items.empty()) return jitter(items[uniform(0, int(items.size()) - 1)], 12);
        }
        if (pick < 75) {
            if (GamePlayLayer* play = GamePlayLayer::gamePlayLayer) {
                Sprite* button = play->m_controlButtons[uniform(0, GamePlayLayer::kButtonCount - 1)];
                if (button && button->getParent())
                    return jitter(button->getParent()->convertToWorldSpace(button->getPosition()), 40);
            }
        }
        if (pick < 88) return jitter(kHints[uniform(0, int(std::size(kHints)) - 1)], 20);
        return Vec2(uniformf(-20, 740), uniformf(-20, 1300));
    }

    void tap() {
        Vec2 p = target();
        note("tap", p);
        touch(&GLView::handleTouchesBegin, 1, p);
        run(uniform(1, 4));
        touch(&GLView::handleTouchesEnd, 1, p);
    }

    void hold() {
        Vec2 p = target();
        note("hold", p);
        touch(&GLView::handleTouchesBegin, 1, p);
        run(uniform(10, 90));
        if (chance(0.2)) touch(&GLView::handleTouchesCancel, 1, p);
        else touch(&GLView::handleTouchesEnd, 1, p);
    }

    // Drags and swipes over the well: sideways, down, short and long.
    void drag() {
        Vec2 p(uniformf(40, 500), uniformf(200, 1100));
        Vec2 step(uniformf(-60, 60), uniformf(-90, 40));
        int moves = uniform(1, 12);
        note("drag", p);
        touch(&GLView::handleTouchesBegin, 1, p);
        for (int i = 0; i < moves; ++i) {
            run(1);
            p = Vec2(p.x + step.x, p.y + step.y);
            touch(&GLView::handleTouchesMove, 1, p);
        }
        run(1);
        touch(&GLView::handleTouchesEnd, 1, p);
    }

    // A second finger comes and goes while the first is down.
    void twoFingers() {
        Vec2 a = target(), b = target();
        note("two fingers", a);
        touch(&GLView::handleTouchesBegin, 1, a);
        run(1);
        touch(&GLView::handleTouchesBegin, 2, b);
        run(uniform(1, 5));
        touch(&GLView::handleTouchesEnd, 1, a);
        run(1);
        touch(&GLView::handleTouchesEnd, 2, b);
    }

    static bool inGame() {
        GamePlayLayer* play = GamePlayLayer::gamePlayLayer;
        if (!play || !dynamic_cast<GamePlayScene*>(Director::getInstance()->getRunningScene())) return false;
        for (Node* child : play->getChildren())
            if (dynamic_cast<MenuLayer*>(child) || dynamic_cast<GameOverLayer*>(child) ||
                dynamic_cast<TutLayer*>(child) || dynamic_cast<OptionLayer*>(child))
                return false;
        return true;
    }

    void back() {
        note("back");
        Director::getInstance()->getKeypadDispatcher()->dispatchBackKey();
    }

    void background() {
        note("background");
        Application::getInstance()->applicationDidEnterBackground();
        int idle = uniform(1, 120);
        for (int i = 0; i < idle; ++i) {
            Director::getInstance()->mainLoop(1.0f / 60);
            ++backgroundFrames;
        }
        if (chance(0.3)) back();                    // a key that arrives while the loop is stopped
        note("foreground");
        Application::getInstance()->applicationWillEnterForeground();
    }

    void contextLost(int w, int h) {
        note("second appInit");
        appInit(w, h);
    }

    void play(int w, int h) {
        while (frames < kFramesPerCase) {
            ASSERT_FALSE(Director::getInstance()->isEnded()) << "the game ended itself at frame " << frames;
            run(uniform(0, 40));
            int pick = uniform(0, 999);
            // In a running game the monkey mostly plays, so that games also end and the results
            // popup opens: the back key and the lifecycle come rarely, the drop button often.
            if (inGame() && pick >= 840 && uniform(0, 9) < 8) pick = uniform(0, 839);
            if (pick < 560) tap();
            else if (pick < 680) hold();
            else if (pick < 840) drag();
            else if (pick < 880) twoFingers();
            else if (pick < 985) back();
            else if (pick < 995) background();
            else contextLost(w, h);
        }
        run(120);                                   // let the last actions finish
    }
};

struct MonkeyCase {
    unsigned seed;
    int width, height;
};

void PrintTo(const MonkeyCase& c, std::ostream* os) { *os << "seed " << c.seed << " " << c.width << "x" << c.height; }

class MonkeyTest : public DataDirTest, public ::testing::WithParamInterface<MonkeyCase> {};

TEST_P(MonkeyTest, twenty_minutes_of_random_input_reach_every_screen_and_popup) {
    const MonkeyCase& c = GetParam();
    setSeedOverride(long(c.seed));
    appInit(c.width, c.height);

    Monkey monkey(c.seed);
    monkey.play(c.width, c.height);

    std::printf("monkey seed %u: %ld frames (%.1f simulated minutes), %ld events, %ld background frames\n",
                c.seed, monkey.frames, monkey.frames / 3600.0, monkey.events, monkey.backgroundFrames);
    EXPECT_GE(monkey.frames, kFramesPerCase);
    for (const char* place : kPlaces)
        EXPECT_TRUE(monkey.visited.count(place)) << "never reached: " << place;
}

INSTANTIATE_TEST_SUITE_P(Seeds, MonkeyTest,
                         ::testing::Values(MonkeyCase{1, 720, 1280}, MonkeyCase{2, 1080, 1920},
                                           MonkeyCase{3, 480, 800}, MonkeyCase{4, 1080, 2400},
                                           MonkeyCase{5, 768, 1024}, MonkeyCase{6, 720, 1280}));

}  // namespace

// Start-up and lifecycle: the design canvas, the screen-shape bands, a second renderer
// initialisation, background and foreground, the start option and the host's natives.
#include "support/ScreensFixture.h"

#include "play/GamePlayLayer.h"
#include "play/TutLayer.h"
#include "progress/LevelSelect.h"
#include "screens/NewGameLayer.h"
#include "screens/OptionLayer.h"
#include "screens/SelectModeLayer.h"

using namespace stage;

// Launches the game at chosen window sizes or with a start option, then reads node positions,
// singletons and the audio log to see what came up. BandTest repeats one layout check for each row
// of a table, while the StartupTest cases each drive a single launch. Order matters: setStartMode
// comes before launch, and moving buttons need a wait before their positions are read. The parser
// test needs no running game, so it uses no fixture.
class StartupTest : public ScreensTest {};

// ---- screen shapes --------------------------------------------------------------------------

struct Band {
    int w, h;
    // titleDown lowers the title picture and bottomUp raises the box and the strip, so both push
    // content inwards as the screen gets squarer. At 640x960 the box sits at 80 + 90 = 170 and the
    // strip at 60 + 90 = 150.
    float smallY, titleDown, bottomUp, overlayScale;         // title screen
    float modeScale, classicX, classicY, challengeX, challengeY;  // mode select
    Vec2 backButton;
    float pageScale, pageY;                                  // help popup
    Vec2 closeButton;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Band's namespace. Without
// it a failure would print the struct's raw bytes instead of a size such as 480x800.
void PrintTo(const Band& b, std::ostream* os) { *os << b.w << "x" << b.h; }

class BandTest : public ScreensTest, public ::testing::WithParamInterface<Band> {};

TEST_P(BandTest, screens_follow_the_shape_of_the_screen) {
    const Band& b = GetParam();
    launch(b.w, b.h);
    NewGameLayer* title = running<NewGameScene>()->getLayer();
    EXPECT_FLOAT_EQ(title->getChildByTag(NewGameLayer::kTagRate)->getPositionY(), b.smallY);
    Sprite* titlePicture = spritesOf(title, "gfx/Title.png").at(0);
    // A sprite's position is its centre, so 1280 minus half the height puts its top edge on the
    // canvas top, and titleDown moves it down from there.
    EXPECT_FLOAT_EQ(titlePicture->getPositionY(),
                    1280 - titlePicture->getContentSize().height / 2 - b.titleDown);
    Sprite* box = spritesOf(title, "gfx/Box1.png").at(0);
    EXPECT_FLOAT_EQ(box->getPositionY(), 80 + b.bottomUp);
    std::vector<Sprite*> dots = spritesOf(title, "gfx/DotImageColor.png");
    ASSERT_EQ(dots.size(), 2u);
    // Two sprites share this picture and neither is looked up by tag. The rotated one is the
    // overlay, the other is the strip, whichever was added first.
    Sprite* overlay = dots[0]->getRotation() != 0 ? dots[0] : dots[1];
    Sprite* strip = overlay == dots[0] ? dots[1] : dots[0];
    EXPECT_FLOAT_EQ(overlay->getScaleX(), b.overlayScale);
    EXPECT_FLOAT_EQ(strip->getPositionY(), 60 + b.bottomUp);

    Director::getInstance()->replaceScene(SelectModeScene::create());
    frames(1);
    wait(1.3f);
    SelectModeLayer* select = running<SelectModeScene>()->getLayer();
    Node* classic = select->getChildByTag(SelectModeLayer::kTagClassic);
    Node* challenge = select->getChildByTag(SelectModeLayer::kTagChallenge);
    EXPECT_FLOAT_EQ(classic->getScale(), b.modeScale);
    EXPECT_NEAR(classic->getPositionX(), b.classicX, 0.5f);
    EXPECT_FLOAT_EQ(classic->getPositionY(), b.classicY);
    EXPECT_NEAR(challenge->getPositionX(), b.challengeX, 0.5f);
    EXPECT_FLOAT_EQ(challenge->getPositionY(), b.challengeY);
    Menu* backButton = nullptr;
    // The back menu is found by elimination: the last Menu child that is neither Classic nor
    // Challenge. Another plain menu on this layer would make the choice depend on child order.
    for (Node* child : select->getChildren())
        if (auto* menu = dynamic_cast<Menu*>(child))
            if (menu != classic && menu != challenge) backButton = menu;
    ASSERT_NE(backButton, nullptr);
    EXPECT_EQ(backButton->getPosition(), b.backButton);

    // The help popup is never added to the scene here; its layout is read straight from the
    // instance.
    TutLayer* help = TutLayer::getInstance();
    Sprite* page = spritesOf(help, "gfx/Tut.png").at(0);
    EXPECT_FLOAT_EQ(page->getScale(), b.pageScale);
    EXPECT_FLOAT_EQ(page->getPositionY(), b.pageY);
    Menu* close = nullptr;
    for (Node* child : help->getChildren())
        if (auto* menu = dynamic_cast<Menu*>(child)) close = menu;
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->getPosition(), b.closeButton);
}

// Rows run from the tallest shape to the squarest. Filling the width of a 720 by 1280 canvas
// leaves 1280, 1200, 1080 and 960 units of height visible, so 0, 40, 100 and 160 units are cut at
// each end, and the offsets grow with that.
INSTANTIATE_TEST_SUITE_P(
    Shapes, BandTest,
    ::testing::Values(
        Band{720, 1280, 220, 0, 0, 900, 0.9f, 220, 765, 430, 295, Vec2(100, 210), 0.97f, 640, Vec2(670, 1205)},
        Band{480, 800, 230, 20, 30, 900, 0.9f, 220, 755, 430, 300, Vec2(110, 220), 0.95f, 600, Vec2(680, 1185)},
        Band{640, 960, 280, 80, 90, 750, 0.77f, 160, 640, 400, 240, Vec2(120, 300), 0.9f, 600, Vec2(645, 1125)},
        Band{768, 1024, 290, 140, 150, 700, 0.7f, 120, 560, 390, 220, Vec2(120, 370), 0.8f, 590, Vec2(680, 1075)}),
    [](const ::testing::TestParamInfo<Band>& info) {
        // The name becomes part of the test's name, so it may hold only letters, digits and
        // underscores and must be unique: two rows of the same size would clash.
        return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
    });

TEST_F(StartupTest, canvas_is_720_by_1280_without_borders) {
    launch(1080, 1800);
    GLView* view = GLView::getInstance();
    EXPECT_EQ(Director::getInstance()->getOpenGLView(), view);
    EXPECT_EQ(view->getDesignResolutionSize(), Size(720, 1280));
    // The larger ratio wins so that no border is left: 1080 / 720 = 1.5 against 1800 / 1280 =
    // 1.41. The visible height is then 1800 / 1.5 = 1200, and the 80 units cut off are split into
    // 40 at each end.
    EXPECT_FLOAT_EQ(view->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(view->getScaleY(), 1.5f);
    EXPECT_FLOAT_EQ(view->getVisibleSize().height, 1200);
    EXPECT_FLOAT_EQ(view->getVisibleOrigin().y, 40);
    EXPECT_NEAR(Director::getInstance()->getAnimationInterval(), 1.0 / 60, 1e-9);
}

// A lost graphics context: textures load again, the scene and its popups stay.
TEST_F(StartupTest, second_renderer_initialisation_keeps_the_scene) {
    launch();
    wait(2);
    // Opens the options popup, whose parent is checked after the second initialisation.
    tap(Vec2(360, 525));
    wait(0.5f);
    Scene* scene = Director::getInstance()->getRunningScene();
    Texture2D* titleTexture = TextureCache::getInstance()->textureForKey("gfx/Title.png");
    ASSERT_NE(titleTexture, nullptr);
    // The count is read again later through the same pointer, so the reload has to happen inside
    // the existing texture object, not in a replacement.
    const unsigned loads = titleTexture->getLoadCount();
    appInit(720, 1280);
    frames(2);
    EXPECT_EQ(Director::getInstance()->getRunningScene(), scene);
    EXPECT_NE(OptionLayer::getInstance()->getParent(), nullptr);
    EXPECT_EQ(NotificationCenter::getInstance()->postCount("event_come_to_foreground"), 1);
    EXPECT_GT(titleTexture->getLoadCount(), loads);
}

TEST_F(StartupTest, background_stops_frames_and_pauses_music) {
    launch();
    wait(4);                                       // the title theme plays
    Application* app = Application::getInstance();
    ASSERT_NE(app, nullptr);
    app->applicationDidEnterBackground();
    EXPECT_FALSE(Director::getInstance()->isAnimating());
    EXPECT_EQ(countAudio("music-pause"), 1);
    const float time = Director::getInstance()->getTotalTime();
    // Frames asked for in the background must not advance the director's clock at all, hence the
    // comparison with the time taken before them.
    frames(30);
    EXPECT_FLOAT_EQ(Director::getInstance()->getTotalTime(), time);
    app->applicationWillEnterForeground();
    EXPECT_TRUE(Director::getInstance()->isAnimating());
    EXPECT_EQ(countAudio("music-resume"), 1);
    frames(30);
    EXPECT_GT(Director::getInstance()->getTotalTime(), time);
}

// ---- the start option -----------------------------------------------------------------------

TEST(StartModeTest, parses_the_three_forms_only) {
    struct Case { const char* text; bool ok; };
    const Case cases[] = {
        {"classic", true},        {"challenge", true},       {"adventure:1:1", true}, {"adventure:3:20", true},
        {"adventure:2:05", true}, {"Classic", false},        {"", false},             {"adventure", false},
        {"adventure:1", false},   {"adventure:0:1", false},  {"adventure:4:1", false}, {"adventure:1:0", false},
        {"adventure:1:21", false}, {"adventure:1:1:1", false}, {"adventure:-1:3", false}, {"adventure:a:b", false},
        {"adventure::3", false},  {"classic ", false},
    };
    // Worlds run from 1 to 3 and levels from 1 to 20, so adventure:3:20 passes while 4:1 and 1:21
    // fail. A leading zero is accepted, but case and trailing spaces count. The text is added to
    // the message because the loop would otherwise not tell which case failed.
    for (const Case& c : cases) EXPECT_EQ(parseStartMode(c.text), c.ok) << '"' << c.text << '"';
}

TEST_F(StartupTest, start_option_opens_an_adventure_level) {
    setStartMode("adventure:2:5");
    launch();
    ASSERT_NE(running<GamePlayScene>(), nullptr);
    LevelSelect* state = LevelSelect::getInstance();
    EXPECT_EQ(state->m_mode, 3);
    EXPECT_EQ(state->m_world, 2);
    EXPECT_EQ(state->m_level, 5);
    EXPECT_FALSE(state->m_missionText.empty());
    // The static pointer must name the layer of the running scene, not one left by an earlier
    // game.
    EXPECT_EQ(GamePlayLayer::gamePlayLayer, running<GamePlayScene>()->getLayer());
}

TEST_F(StartupTest, start_option_opens_classic) {
    setStartMode("classic");
    launch();
    ASSERT_NE(running<GamePlayScene>(), nullptr);
    LevelSelect* state = LevelSelect::getInstance();
    EXPECT_EQ(state->m_mode, 1);
    // Classic turns on the speed-up alone; Challenge, below, needs all three flags.
    EXPECT_TRUE(state->m_speedUp);
    EXPECT_FALSE(state->m_risingRows);
    EXPECT_FALSE(state->m_scoreToTime);
}

TEST_F(StartupTest, start_option_opens_challenge) {
    setStartMode("challenge");
    launch();
    ASSERT_NE(running<GamePlayScene>(), nullptr);
    LevelSelect* state = LevelSelect::getInstance();
    EXPECT_EQ(state->m_mode, 2);
    EXPECT_TRUE(state->m_speedUp && state->m_risingRows && state->m_scoreToTime);
}

TEST_F(StartupTest, invalid_start_option_opens_the_title) {
    // Well formed but out of range in both numbers, so the launch falls back to the title.
    setStartMode("adventure:9:9");
    launch();
    EXPECT_NE(running<NewGameScene>(), nullptr);
}

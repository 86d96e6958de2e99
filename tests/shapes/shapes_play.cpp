// The play screen at every screen shape: a Classic game, its pause menu and the first game's
// help, each brought up and worked by taps where the buttons are drawn.
#include "play/BrickObject.h"
#include "play/GamePlayLayer.h"
#include "play/GorvelBoard.h"
#include "play/MenuLayer.h"
#include "play/TutLayer.h"
#include "progress/FileOperation.h"
#include "screens/NewGameLayer.h"
#include "screens/OptionLayer.h"
#include "services/Utils.h"
#include "shapes/ShapesFixture.h"

using namespace shapes;
using namespace stage;

namespace {

const char* const kHelpKey = "sd_vantreolite_data_help_firstshow";

// The backgrounds and dims run past the edges on purpose; they are checked to cover the
// screen instead.
const std::vector<std::string> kCovers = {"Background.jpg", "DotImageColor.png"};

}  // namespace

class PlayShapes : public ShapesTest {
protected:
    // A Classic game past its countdown; with firstGame the help opens as play starts.
    GamePlayLayer* classicGame(bool firstGame = false) {
        setSeedOverride(7);
        FileOperation::getInstance()->saveBool(kHelpKey, firstGame);
        setStartMode("classic");
        launchAt(GetParam());
        wait(5);
        return play();
    }
    static GamePlayLayer* play() {
        auto* scene = dynamic_cast<GamePlayScene*>(Director::getInstance()->getRunningScene());
        return scene ? scene->getLayer() : nullptr;
    }
    static int effects(const std::string& file) {
        int n = 0;
        for (const AudioLogEntry& e : AudioEngine::getInstance()->getLog())
            n += e.what == "effect" && e.file == file;
        return n;
    }
    // Where a control button takes touches (its 140 x 140 square), in design points.
    static Rect touchArea(GamePlayLayer* play, const Sprite* button) {
        const Vec2 p = button->getPosition();
        const Vec2 a = play->convertToWorldSpace(p - Vec2(70, 70)),
                   b = play->convertToWorldSpace(p + Vec2(70, 70));
        return Rect(a.x, a.y, b.x - a.x, b.y - a.y);
    }
    static Vec2 drawnCentre(const Sprite* button) {
        const Size size = button->getContentSize();
        return button->convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
    }
    // What waits off the canvas until it is needed (the mission board once it has slid out,
    // the landing-guide sprites the falling piece does not use) is seen on no screen shape.
    static std::vector<Node*> parked(GamePlayLayer* play) {
        std::vector<Node*> nodes = {play->getChildByTag(GamePlayLayer::kTagMissionBoard)};
        for (Sprite* guide : play->m_guideSprites)
            if (guide->getPosition() == Vec2(-100, -100)) nodes.push_back(guide);
        return nodes;
    }
    // expectAllOnScreen for the play screen and its popups, with what is parked checked to lie
    // wholly off the screen instead.
    static void expectPlayScreenOnScreen(GamePlayLayer* play) {
        const Rect visible = Director::getInstance()->getVisibleRect();
        std::vector<Node*> nodes = parked(play);
        for (Node* node : nodes) {
            std::vector<Seen> seen;
            collect(node, 255, seen);
            for (const Seen& s : seen) {
                const bool apart =
                    s.box.getMaxX() <= visible.getMinX() || s.box.getMinX() >= visible.getMaxX() ||
                    s.box.getMaxY() <= visible.getMinY() || s.box.getMinY() >= visible.getMaxY();
                EXPECT_TRUE(apart) << "parked " << s << " shows";
            }
            node->setVisible(false);
        }
        expectAllOnScreen(kCovers);
        for (Node* node : nodes) node->setVisible(true);
    }
    // The MENU (x 120) or HELP (x 310) button above the well.
    static Node* topButton(GamePlayLayer* play, float x) {
        for (Node* child : play->getChildren())
            if (auto* menu = dynamic_cast<Menu*>(child); menu && menu->getPosition() == Vec2(x, 1120)) return menu;
        ADD_FAILURE() << "no button at x " << x;
        return nullptr;
    }
    // Opens the pause menu by its button on the play screen and lets its buttons arrive.
    static MenuLayer* openPauseMenu(GamePlayLayer* play) {
        Node* pauseButton = topButton(play, 120);
        if (!pauseButton) return nullptr;
        tapNode(pauseButton);
        wait(1.2f);
        MenuLayer* menu = MenuLayer::getInstance();
        EXPECT_EQ(menu->getParent(), play);
        return menu;
    }
};

// Everything on screen, the background over the whole of it, every control's touch area clear
// of the insets, and a tap where each control is drawn acts on the piece.
TEST_P(PlayShapes, classic_game_reads_whole_and_its_buttons_act) {
    GamePlayLayer* game = classicGame();
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(game->m_started);
    expectPlayScreenOnScreen(game);
    expectCoversScreen("Background.jpg");

    // A screen taller than the canvas has the play screen stand on the bottom of its safe
    // rectangle, the extra height above; elsewhere the layer stays centred.
    const Rect safe = Director::getInstance()->getSafeRect();
    const Vec2 canvasBottom = game->convertToWorldSpace(Vec2(360, 0)),
               centre = game->convertToWorldSpace(Vec2(360, 640));
    if (safe.getMinY() < 0) {
        EXPECT_NEAR(canvasBottom.y, safe.getMinY(), 0.01f);
    } else {
        EXPECT_NEAR(centre.y, 640, 0.01f);
    }
    for (const Sprite* button : game->m_controlButtons) {
        const Rect area = touchArea(game, button);
        EXPECT_TRUE(inside(area, safe))
            << "control at " << button->getPosition().x << ", " << button->getPosition().y
            << " takes touches at (" << area.getMinX() << ", " << area.getMinY() << ") - (" << area.getMaxX()
            << ", " << area.getMaxY() << ")";
    }

    // A press acts at once, before the next frame; each is let go before the next.
    auto press = [&](GamePlayLayer::Button b) {
        const Vec2 at = drawnCentre(game->m_controlButtons[b]);
        touch(&GLView::handleTouchesBegin, at);
    };
    auto release = [&](GamePlayLayer::Button b) {
        touch(&GLView::handleTouchesEnd, drawnCentre(game->m_controlButtons[b]));
        frames(1);
    };
    BrickObject* piece = game->m_board->m_piece;
    ASSERT_NE(piece, nullptr);
    const Vec2 start = piece->m_pos;
    press(GamePlayLayer::kButtonLeft);
    EXPECT_EQ(piece->m_pos.x, start.x - 1) << "left";
    release(GamePlayLayer::kButtonLeft);
    press(GamePlayLayer::kButtonRight);
    EXPECT_EQ(piece->m_pos.x, start.x) << "right";
    release(GamePlayLayer::kButtonRight);
    const float row = piece->m_pos.y;
    press(GamePlayLayer::kButtonDown);
    EXPECT_EQ(piece->m_pos.y, row - 1) << "down";
    release(GamePlayLayer::kButtonDown);
    const int turns = effects("sfx/BrickRotate.wav");
    press(OptionLayer::getInstance()->m_rotate ? GamePlayLayer::kButtonRotateRight
                                               : GamePlayLayer::kButtonRotateLeft);
    EXPECT_EQ(effects("sfx/BrickRotate.wav"), turns + 1) << "rotate";
    release(GamePlayLayer::kButtonRotateRight);
    press(GamePlayLayer::kButtonDrop);
    EXPECT_TRUE(game->m_fastDrop) << "drop";
    release(GamePlayLayer::kButtonDrop);
    frames(10);
    EXPECT_GT(game->m_board->checkMaxY(0, 9, 20), 0) << "the dropped piece lies on the floor";
}

// The pause menu over the game: on screen, its dim over the whole screen, and each of its four
// buttons answers a tap where it is drawn.
TEST_P(PlayShapes, pause_menu_reads_whole_and_its_buttons_work) {
    GamePlayLayer* game = classicGame();
    ASSERT_NE(game, nullptr);
    MenuLayer* menu = openPauseMenu(game);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(game->m_paused);
    expectPlayScreenOnScreen(game);
    expectCoversScreen("DotImageColor.png");
    expectCoversScreen("Background.jpg");

    tapNode(menu->getChildByTag(MenuLayer::kTagContinue));
    wait(0.8f);
    EXPECT_EQ(menu->getParent(), nullptr) << "continue";
    EXPECT_FALSE(game->m_paused);

    menu = openPauseMenu(game);
    ASSERT_NE(menu, nullptr);
    tapNode(menu->getChildByTag(MenuLayer::kTagOptions));
    wait(0.3f);
    OptionLayer* options = OptionLayer::getInstance();
    EXPECT_EQ(options->getParent(), menu) << "options";
    options->closeButtonCallBack(nullptr);
    wait(0.3f);
    ASSERT_EQ(options->getParent(), nullptr);

    tapNode(menu->getChildByTag(MenuLayer::kTagReplay));
    frames(1);
    GamePlayLayer* again = play();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, game) << "replay";
    wait(5);

    menu = openPauseMenu(again);
    ASSERT_NE(menu, nullptr);
    tapNode(menu->getChildByTag(MenuLayer::kTagMain));
    frames(1);
    EXPECT_NE(dynamic_cast<NewGameScene*>(Director::getInstance()->getRunningScene()), nullptr)
        << "main menu";
}

// The first game's help: on screen, its background and dim over the whole screen, and its
// close button, tapped where it is drawn, lets the game go on; HELP opens it again.
TEST_P(PlayShapes, first_game_help_reads_whole_and_closes_by_its_button) {
    GamePlayLayer* game = classicGame(true);
    ASSERT_NE(game, nullptr);
    TutLayer* help = TutLayer::getInstance();
    ASSERT_EQ(help->getParent(), game);
    expectPlayScreenOnScreen(game);
    expectCoversScreen("DotImageColor.png");
    expectCoversScreen("Background.jpg");

    Menu* close = nullptr;
    for (Node* child : help->getChildren())
        if (auto* menu = dynamic_cast<Menu*>(child)) close = menu;
    ASSERT_NE(close, nullptr);
    tapNode(close);
    EXPECT_EQ(help->getParent(), nullptr);
    EXPECT_FALSE(game->m_helpShown);
    EXPECT_FALSE(game->m_paused);

    tapNode(topButton(game, 310));
    EXPECT_EQ(help->getParent(), game) << "help";
    EXPECT_TRUE(game->m_paused);
}

INSTANTIATE_TEST_SUITE_P(EveryShape, PlayShapes, ::testing::ValuesIn(kShapes), shapeName);

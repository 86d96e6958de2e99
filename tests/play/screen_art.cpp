// The play screen's texts against the pictures around them, as drawn, at the four screen shapes
// the game adapts to: the speed label inside its panel at every speed, the TIME caption clear of
// the clock, the score clear of its box's rim, and the hints of the first Amateur levels leaving
// the preview and counters alone and gone once a level ends.
#include <string>

#include "play/screen_fixture.h"
#include "support/FrameInk.h"

using namespace stage;
using support::FrameInk;
using support::PixelBox;

namespace {

struct Shape { int w, h; };
const Shape kShapes[] = {{720, 1280}, {480, 800}, {640, 960}, {768, 1024}};

std::string shapeName(const Shape& s) { return std::to_string(s.w) + "x" + std::to_string(s.h); }

// A real level of the Amateur world, from the catalogue.
std::function<void(LevelSelect*)> amateur(int level) {
    return [level](LevelSelect* s) {
        s->m_world = 1;
        s->setMode(3);
        s->setLevel(level);
    };
}

}  // namespace

// The speed label's ink stays inside the ink of the turned panel it stands on, from speed 1 up to
// the fastest fall (0.08 s, speed 19), with a margin of a few points at the right-hand edge.
TEST_F(PlayScreenTest, speed_label_fits_its_panel_at_every_speed) {
    struct Mode { const char* name; std::function<void(LevelSelect*)> set; };
    const Mode modes[] = {{"classic", classic}, {"challenge", challenge}, {"blocks", amateur(5)}};
    const float intervals[] = {0.8f, 0.17f, 0.08f};  // speeds 1, 10 and 19
    for (const Shape& shape : kShapes) {
        for (const Mode& mode : modes) {
            SCOPED_TRACE(shapeName(shape) + " " + mode.name);
            GamePlayLayer* play = newGame(mode.set, false, shape.w, shape.h);
            ASSERT_NE(play, nullptr);
            wait(4.0f);  // the mission board has left
            FrameInk ink;
            Label* label = labelByTag(play, GamePlayLayer::kTagSpeedLabel);
            ASSERT_NE(label, nullptr);
            // its panel: the turned square whose ink holds the label's starting point
            const Vec2 start = GLView::getInstance()->designToFrame(play->convertToWorldSpace(label->getPosition()));
            PixelBox panel;
            for (Sprite* square : spritesOf(play, "gfx/Square1.png")) {
                const PixelBox box = ink.inkOf(square);
                if (square->getRotation() != 0 && box.contains({int(start.x), int(start.y), int(start.x) + 1, int(start.y) + 1}))
                    panel = box;
            }
            ASSERT_FALSE(panel.empty()) << "no panel under the speed label";
            const int margin = int(std::lround(6 * support::pixelsPerPoint(label)));
            for (float interval : intervals) {
                play->m_gravityInterval = interval;
                play->updateSpeedInfo();
                const PixelBox text = ink.inkOf(label);
                EXPECT_TRUE(panel.grown(-margin).contains(text))
                    << label->getString() << ": text " << text << " panel " << panel;
            }
        }
    }
}

// "TIME" and the clock beside it stay apart by a clear gap on every screen.
TEST_F(PlayScreenTest, time_caption_stays_clear_of_the_clock) {
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shapeName(shape));
        GamePlayLayer* play = newGame(challenge, false, shape.w, shape.h);
        ASSERT_NE(play, nullptr);
        wait(4.0f);
        std::vector<Sprite*> captions = spritesOf(play, "gfx/Label_Time.png");
        ASSERT_EQ(captions.size(), 1u);
        Label* clock = labelByTag(play, GamePlayLayer::kTagClockText);
        ASSERT_NE(clock, nullptr);
        FrameInk ink;
        for (const char* time : {"00:12", "00:20", "01:00"}) {
            clock->setString(time);
            const PixelBox caption = ink.inkOf(captions[0]), text = ink.inkOf(clock);
            const float gapPoints = (text.left - caption.right) / support::pixelsPerPoint(clock);
            EXPECT_GE(gapPoints, 10) << time << ": caption " << caption << " clock " << text;
        }
    }
}

// For their ten seconds the hints change no pixel of the NEXT window, its caption, the clock,
// the blocks-left counter or the speed label.
TEST_F(PlayScreenTest, hints_leave_the_preview_and_counters_readable) {
    for (const Shape& shape : kShapes) {
        for (int level : {1, 3, 5, 7, 20}) {
            SCOPED_TRACE(shapeName(shape) + " level " + std::to_string(level));
            GamePlayLayer* play = newGame(amateur(level), false, shape.w, shape.h);
            ASSERT_NE(play, nullptr);
            wait(4.0f);
            std::vector<Node*> hints;
            for (int n = 1; n <= 6; ++n)
                for (Sprite* hint : spritesOf(play, "gfx/Hint" + std::to_string(n) + ".png")) hints.push_back(hint);
            ASSERT_EQ(hints.size(), level == 20 ? 2u : 1u);
            std::vector<Node*> watched;
            for (const char* file : {"gfx/Next_In.png", "gfx/Label_Next.png", "gfx/Label_Time.png", "gfx/Label_BlockLeft.png"})
                for (Sprite* s : spritesOf(play, file)) watched.push_back(s);
            for (int tag : {GamePlayLayer::kTagClockText, GamePlayLayer::kTagBlocksLeft, GamePlayLayer::kTagSpeedLabel})
                if (Node* n = play->getChildByTag(tag)) watched.push_back(n);
            FrameInk ink;
            for (Node* node : watched) {
                const PixelBox area = support::frameBoxOf(node);
                EXPECT_TRUE(ink.inkOf(hints, area).empty()) << "a hint covers " << area;
            }
        }
    }
}

// The score stays clear of the rim of the box it is written in, whatever its length: a six- or
// seven-digit score is drawn smaller in the room five digits take, and nothing shorter changes.
TEST_F(PlayScreenTest, score_text_stays_clear_of_its_box_rim) {
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shapeName(shape));
        GamePlayLayer* play = playing(classic, shape.w, shape.h);
        ASSERT_NE(play, nullptr);
        std::vector<Sprite*> boxes = spritesOf(play->m_scorePanel, "gfx/Score_In.png");
        ASSERT_EQ(boxes.size(), 1u);
        FrameInk ink;
        const PixelBox box = ink.inkOf(boxes[0]);
        const int margin = int(std::lround(8 * support::pixelsPerPoint(play->m_scoreLabel)));
        for (int score : {7, 12345, 99999, 888888, 999999, 9999999}) {
            play->m_board->m_score = score;
            frames(1);
            ASSERT_EQ(play->m_scoreLabel->getString(), std::to_string(score));
            const PixelBox text = ink.inkOf(play->m_scoreLabel);
            EXPECT_TRUE(box.grown(-margin).contains(text)) << score << ": text " << text << " box " << box;
            if (score <= 99999) {
                EXPECT_EQ(play->m_scoreLabel->getScale(), 1) << score;
            }
        }
    }
}

// A level ended before its hints fade (won here within seconds) shows its results with no hint
// showing through the translucent board.
TEST_F(PlayScreenTest, hints_leave_with_the_end_of_the_level) {
    for (int level : {1, 3, 5, 7, 20}) {
        SCOPED_TRACE("level " + std::to_string(level));
        GamePlayLayer* play = playing(amateur(level));
        ASSERT_NE(play, nullptr);
        auto hintsShown = [play] {
            int n = 0;
            for (int i = 1; i <= 6; ++i)
                for (Sprite* hint : spritesOf(play, "gfx/Hint" + std::to_string(i) + ".png"))
                    n += hint->isVisible() && hint->getOpacity() > 0;
            return n;
        };
        ASSERT_GT(hintsShown(), 0);
        play->m_board->m_score = LevelSelect::getInstance()->m_threeStarScore;
        play->m_board->m_gameOver = true;
        frames(1);
        ASSERT_TRUE(play->m_resultShown);
        EXPECT_EQ(hintsShown(), 0);
        wait(1);
        EXPECT_EQ(hintsShown(), 0);
    }
}

// The play screen's display: background and frame, score panel with its filling column and
// stars, next-piece window, buttons, speed label and badge, mission board, hints, the time
// column, the rising-row bar, the blocks-left counter and the landing-guide sprites.
#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/stage.h"
#include "play/GamePlayLayer.h"
#include "play/GorvelBoard.h"
#include "play/TextureManager.h"
#include "progress/LevelSelect.h"
#include "services/SoundManager.h"
#include "services/Utils.h"

using namespace stage;

namespace {

const char* const kFont = "fonts/Myriad Apple.ttf";
constexpr int kAdventure = 3;
constexpr int kColumnFull = 227;                   // vertical scale of a full score column
constexpr float kTimeBarFull = 137;                // horizontal scale of a full time bar
constexpr float kRisingBarFull = 435;
constexpr float kScoreTextRoom = 120;             // points: five digits of the score's size
constexpr float kMissionStripeWidth = 970;         // points: the board's stripe, across the screen
constexpr float kMissionParkX = -720;              // where the mission board waits, off the left edge

Sprite* spriteWithTexture(Texture2D* texture) {
    return texture ? Sprite::createWithTexture(texture) : Sprite::create();
}

Sprite* addSprite(Node* parent, const char* file, float x, float y, int z = 0) {
    Sprite* sprite = Sprite::create(file);
    sprite->setPosition(x, y);
    parent->addChild(sprite, z);
    return sprite;
}

Label* makeLabel(const std::string& text, float size) { return Label::create(text, kFont, size); }

std::string twoDigits(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

void playEffect(const char* file) { SoundManager::getInstance()->SMPlaySoundE(file); }

// The scales of the play layer and of its background for a screen-shape ratio.
struct ShapeRow {
    float layer, background;
};

ShapeRow shapeRow(float r) {
    if (r == 1.777f || r > 1.778f) return {1, 1.1f};
    if (r == 1.666f || r > 1.667f) return {0.92f, 1.1f};
    if (r >= 1.5f) return {0.85f, 1.3f};
    if (r == 1.333f || r > 0) return {0.76f, 1.5f};
    return {1, 1.1f};
}

}  // namespace

// ---- set-up -----------------------------------------------------------------------------------

void GamePlayLayer::buildHud() {
    TextureManager* textures = TextureManager::getInstance();
    LevelSelect* level = LevelSelect::getInstance();
    const bool adventure = level->m_mode == kAdventure;

    // 1. Landing guide.
    for (Sprite*& guide : m_guideSprites) {
        guide = spriteWithTexture(textures->m_brickI);
        guide->setOpacity(80);
        addChild(guide, 3);
    }

    // 2, 3. Background and the frame of the well.
    m_background = addSprite(this, "gfx/Background.jpg", 360, 640);
    m_background->setScale(1.1f);
    m_frame = addSprite(this, "gfx/Board.png", 270, 640, 2);
    const Size frame = m_frame->getContentSize();
    const Vec2 framePos = m_frame->getPosition();

    // 4. Score panel, its top edge level with the frame's.
    m_scorePanel = Sprite::create("gfx/Square1.png");
    const Size panel = m_scorePanel->getContentSize();
    m_scorePanel->setPosition(framePos.x + frame.width / 2 + panel.width / 2 - 50,
                              framePos.y + frame.height / 2 - panel.height / 2);
    addChild(m_scorePanel, 1);
    addSprite(m_scorePanel, "gfx/Square1.png", panel.width / 2, 160);
    addSprite(m_scorePanel, "gfx/Label_Score.png", 155, panel.height - 50);
    addSprite(m_scorePanel, "gfx/ScoreBar.png", 90, 120);
    addSprite(m_scorePanel, "gfx/Score_In.png", 135, 285)->setScaleX(0.77f);
    m_scoreColumn = addSprite(m_scorePanel, "gfx/Score_Column.png", 90, 6, 3);
    m_scoreColumn->setAnchorPoint(Vec2(0.5f, 0));
    m_scoreColumn->setScaleY(0);
    struct StarSpot { int tag; float x, y; };
    static const StarSpot kStars[] = {{1, 137, 95},  {2, 137, 156}, {3, 167, 156},
                                      {4, 137, 220}, {5, 167, 220}, {6, 153, 238}};
    for (const StarSpot& star : kStars) {
        Sprite* black = Sprite::create("gfx/Star_Black.png");
        black->setPosition(star.x, star.y);
        m_scorePanel->addChild(black, 3, star.tag);
    }
    m_scoreLabel = makeLabel("0", 38);
    m_scoreLabel->setPosition(140, panel.height - 97);
    m_scorePanel->addChild(m_scoreLabel, 3);
    if (adventure) {
        Label* pass = makeLabel(std::to_string(level->m_threeStarScore / 3), 32);
        pass->setAnchorPoint(Vec2(0, 0.5f));
        pass->setPosition(120, 60);
        m_scorePanel->addChild(pass);
    }

    // 5. Next-piece window.
    addSprite(this, "gfx/Next_In.png", 592, 560, 1)->setScaleX(0.76f);
    addSprite(this, "gfx/Label_Next.png", 545, 645, 1);
    m_preview = spriteWithTexture(textures->m_nextI);
    m_preview->setPosition(590, 558);
    m_preview->setScale(0.65f);
    addChild(m_preview, 3);

    // 6, 7. Control buttons and the two top buttons.
    buildButtons();
    Utils* utils = Utils::getInstace();
    Menu* pause = utils->creataNormalButton("gfx/MenuButton.png", "gfx/MenuButton.png", this,
                                            menuHandler(&GamePlayLayer::pauseButtonCallBack), Rect(0, 0, 170, 75),
                                            Rect(0, 0, 170, 75), true, Vec2(0, 0));
    pause->setPosition(120, 1120);
    addChild(pause);
    Menu* help = utils->creataNormalButton("gfx/HelpButton.png", "gfx/HelpButton.png", this,
                                           menuHandler(&GamePlayLayer::helpButtonCallBack), Rect(0, 0, 170, 75),
                                           Rect(0, 0, 170, 75), true, Vec2(0, 0));
    help->setPosition(310, 1120);
    addChild(help);

    // 8. Speed panel and label.
    const float frameRight = framePos.x + frame.width / 2;
    addSprite(this, "gfx/Square1.png", frameRight, 560)->setRotation(90);
    Label* speed = makeLabel("Speed:", 32);  // "Speed: 19" fits the turned panel at this size
    speed->setAnchorPoint(Vec2(0, 0.5f));
    speed->setPosition(frameRight + 5, 365);
    addChild(speed, 3, kTagSpeedLabel);

    // 9. Countdown.
    buildCountdown();

    // 10. Hints of the first Adventure levels.
    if (adventure) showHint();

    // 11. Mission board, waiting off the left edge (missionInfo parks it past a wider screen's).
    Sprite* mission = Sprite::create("gfx/MissionBoard.png");
    mission->setPosition(kMissionParkX, 640);
    addChild(mission, 4, kTagMissionBoard);
    const Size board = mission->getContentSize();
    Sprite* stripe = addSprite(mission, "gfx/MissionBoardOut.png", board.width / 2, board.height / 2);
    stripe->setScaleX(kMissionStripeWidth);
    addSprite(mission, "gfx/MissionBoard.png", board.width / 2, board.height / 2);
    Label* text = makeLabel(adventure ? level->m_missionText : std::string("Try to earn a highscore"), 32);
    text->setPosition(360, 57);
    mission->addChild(text, 0, kTagMissionText);

    // 12. Speed badge, popped up by the speed steps.
    Sprite* badge = addSprite(this, "gfx/SpeedIncrease.png", 270, 640, 5);
    badge->setScale(0);
    badge->setTag(kTagSpeedBadge);
}

// Six 140 x 140 cells of one sheet; the counter-clockwise button is the clockwise one mirrored.
void GamePlayLayer::buildButtons() {
    Texture2D* sheet = TextureManager::getInstance()->m_buttons;
    struct Spec { int index; float sheetX; float x, y; bool mirrored; };
    static const Spec kButtons[] = {
        {kButtonLeft, 0, 100, 90, false},         {kButtonRight, 140, 270, 90, false},
        {kButtonRotateLeft, 280, 440, 90, true},  {kButtonRotateRight, 280, 440, 90, false},
        {kButtonDown, 420, 610, 90, false},       {kButtonDrop, 560, 610, 250, false},
    };
    for (const Spec& spec : kButtons) {
        Sprite* button = sheet ? Sprite::createWithTexture(sheet, Rect(spec.sheetX, 0, 140, 140)) : Sprite::create();
        button->setPosition(spec.x, spec.y);
        button->setFlipX(spec.mirrored);
        addChild(button, 0);
        m_controlButtons[spec.index] = button;
    }
}

Vec2 PlayPlacement::shown(const Vec2& p) const {
    return Vec2(360 + (p.x - 360) * scale, 640 + (p.y - 640) * scale + drop);
}

PlayPlacement GamePlayLayer::placementFor(float r, const Rect& safeRect) {
    PlayPlacement placement;
    placement.scale = shapeRow(r).layer;
    // Only a screen taller than the canvas shows room below it; elsewhere the canvas fills
    // the safe rectangle or runs past it, and the layer stays centred.
    placement.drop = std::min(0.0f, safeRect.getMinY());
    return placement;
}

// The layer is scaled about its centre to the screen's shape and stands on the bottom of the
// safe rectangle; the background grows to cover the whole screen from there.
void GamePlayLayer::applyAspectRatio() {
    const float r = Utils::getInstace()->getRatio();
    const PlayPlacement placement = placementFor(r, Director::getInstance()->getSafeRect());
    setScale(placement.scale);
    setPosition(0, placement.drop);
    m_background->setScale(shapeRow(r).background);
    extendToScreen(m_background, Cover::KeepShape);
}

void GamePlayLayer::showHint() {
    LevelSelect* level = LevelSelect::getInstance();
    if (level->m_world != 1) return;
    struct Hint { int level; const char* file; float x, y; };
    static const Hint kHints[] = {
        {1, "gfx/Hint1.png", 460, 600}, {3, "gfx/Hint2.png", 400, 550},  {5, "gfx/Hint3.png", 460, 610},
        {7, "gfx/Hint4.png", 400, 550}, {20, "gfx/Hint5.png", 380, 500}, {20, "gfx/Hint6.png", 170, 320},
    };
    for (const Hint& hint : kHints) {
        if (hint.level != level->m_level) continue;
        Sprite* sprite = addSprite(this, hint.file, hint.x, hint.y, 4);
        sprite->runAction(Sequence::create(DelayTime::create(10), FadeOut::create(1)));
        m_hints.push_back(sprite);
    }
}

// A hint left over a finished game would show through the translucent results board.
void GamePlayLayer::removeHints() {
    for (Sprite* hint : m_hints) spriteGamePlayFinished(hint);
    m_hints.clear();
}

// Slides the mission board in, shows it through the countdown and slides it out again.
void GamePlayLayer::missionInfo() {
    playEffect("sfx/Move.ogg");
    Node* mission = getChildByTag(kTagMissionBoard);
    const float parkX = missionParkX();
    mission->setPositionX(parkX);
    mission->runAction(Sequence::create(EaseElasticOut::create(MoveTo::create(0.7f, Vec2(360, 640)), 1.3f),
                                        DelayTime::create(2),
                                        EaseElasticIn::create(MoveTo::create(0.7f, Vec2(parkX, 640)), 1.3f)));
}

// X 720 left of the canvas hides the board and its stripe on screens up to 4:3; a wider screen
// shows more on the left, and the board waits further out, a point past its edge.
float GamePlayLayer::missionParkX() const {
    const float reach = kMissionStripeWidth / 2;   // the stripe (one point wide, stretched) reaches furthest
    return std::min(kMissionParkX, visibleRectIn(this).getMinX() - reach - 1);
}

void GamePlayLayer::initScoreToTime() {
    LevelSelect* level = LevelSelect::getInstance();
    if (level->m_scoreToTime) {
        Sprite* piece = spriteWithTexture(TextureManager::getInstance()->m_nextI);
        piece->setPosition(560, 445);
        piece->setRotation(90);
        piece->setScale(0.5f);
        piece->setOpacity(200);
        addChild(piece, 3);
    }
    addSprite(this, "gfx/Square1.png", 505, 445)->setRotation(90);
    addSprite(this, "gfx/Label_Time.png", 545, 475);
    addSprite(this, "gfx/TimeBar.png", 595, 420);
    m_timeBar = addSprite(this, "gfx/TimeBarIn.png", 528, 420, 2);
    m_timeBar->setAnchorPoint(Vec2(0, 0.5f));
    m_timeBar->setScaleX(kTimeBarFull);
    Sprite* marker = Sprite::create("gfx/TimeLine.png");
    marker->setPosition(525, 420);
    marker->setVisible(false);
    addChild(marker, 10, kTagTimeMarker);
    Sprite* glow = Sprite::create("gfx/TimeLineGlow.png");
    glow->setPosition(kTimeBarFull + 525, 420);
    glow->setVisible(false);
    addChild(glow, 0, kTagTimeMarkerGlow);
    Sprite* cover = Sprite::create("gfx/TimeInTop.png");
    cover->setPosition(669, 420);
    addChild(cover, 0, kTagTimeCover);
    Sprite* bottom = Sprite::create("gfx/TimeInBottom.png");
    bottom->setPosition(525, 420);
    addChild(bottom, 0, kTagTimeBottom);
    Label* clock = makeLabel("00:20", 36);
    clock->setPosition(635, 472);
    addChild(clock, 0, kTagClockText);
}

void GamePlayLayer::initBrickMoveup() {
    addSprite(this, "gfx/BottomBoard.png", 270, 190);
    Sprite* track = addSprite(this, "gfx/DotImageColor.png", 53, 185, 2);
    track->setColor(Color3B(91, 91, 91));
    track->setAnchorPoint(Vec2(0, 0.5f));
    track->setScale(kRisingBarFull, 8);
    Sprite* bar = Sprite::create("gfx/BrickMoveUp_Line.png");
    bar->setPosition(54, 185);
    bar->setAnchorPoint(Vec2(0, 0.5f));
    bar->setScaleX(kRisingBarFull);
    addChild(bar, 3, kTagRisingBar);
}

void GamePlayLayer::initBrickLeft() {
    m_blocksLeft = LevelSelect::getInstance()->m_blockLimit;
    addSprite(this, "gfx/Square1.png", 505, 445)->setRotation(90);
    addSprite(this, "gfx/Label_BlockLeft.png", 585, 475);
    addSprite(this, "gfx/Score_In.png", 592, 422, 5)->setScaleX(0.76f);
    Label* count = makeLabel(std::to_string(m_blocksLeft), 38);
    count->setPosition(592, 420);
    addChild(count, 6, kTagBlocksLeft);
}

// ---- landing guide and preview ----------------------------------------------------------------

void GamePlayLayer::resetGlow() {
    for (Sprite* guide : m_guideSprites)
        if (guide) guide->setPosition(-100, -100);
}

void GamePlayLayer::setGlowTexture(Texture2D* texture) {
    if (!texture) return;
    for (Sprite* guide : m_guideSprites)
        if (guide && guide->getTexture() != texture) guide->setTexture(texture);
}

void GamePlayLayer::showNextBrick() {
    if (!m_preview || !m_board) return;
    if (Texture2D* texture = TextureManager::getInstance()->nextTexture(m_board->m_nextType))
        m_preview->setTexture(texture);
}

// ---- per-frame display ------------------------------------------------------------------------

// The column rises toward the target and the panel's stars light up at a third, two thirds
// and the whole of it; at most one star stage per frame.
void GamePlayLayer::updateScoreColume(float) {
    const int score = m_board->m_score;
    if (score == 0) return;
    m_scoreLabel->setString(std::to_string(score));
    fitScoreText();
    if (score > 1 && !m_columnCapShown) {
        addSprite(m_scorePanel, "gfx/ScoreInBottom.png", 90, 2, 10);
        m_columnCapShown = true;
    }
    const int target = m_target;
    const int divisor = target == 0 ? 1 : target;
    m_scoreColumn->setScaleY(float(std::min(kColumnFull, int(long(score) * kColumnFull / divisor))));

    struct Star { int tag; float x, y, seconds; const char* sound; };
    auto award = [this](std::initializer_list<Star> stars) {
        for (const Star& star : stars) {
            Utils::getInstace()->createStarBezier(this, Vec2(star.x, star.y), star.seconds);
            if (Node* black = m_scorePanel->getChildByTag(star.tag)) {
                const char* sound = star.sound;
                black->runAction(Sequence::create(DelayTime::create(star.seconds),
                                                  CallFunc::create([sound] { playEffect(sound); }),
                                                  CallFuncN::create(this, &GamePlayLayer::spriteFinished)));
            }
        }
    };
    switch (m_starsShown) {
    case 0:
        if (score >= target / 3) {
            award({{1, 590.5f, 808, 0.7f, "sfx/star_1.ogg"}});
            m_starsShown = 1;
        }
        break;
    case 1:
        if (score >= 2LL * target / 3) {   // wide: any stored best fits
            award({{2, 618.5f, 869, 0.7f, "sfx/star_1.ogg"}, {3, 590.5f, 869, 0.9f, "sfx/star_2.ogg"}});
            m_starsShown = 2;
        }
        break;
    case 2:
        if (score >= target) {
            award({{4, 590.5f, 933, 0.7f, "sfx/star_1.ogg"},
                   {5, 618.5f, 933, 0.9f, "sfx/star_2.ogg"},
                   {6, 604.5f, 951, 1.1f, "sfx/star_3.ogg"}});
            addSprite(m_scorePanel, "gfx/Score_Column_Top.png", 90, 237, 3);
            m_starsShown = 3;
        }
        break;
    default: break;
    }
}

// Five digits fill the score box; a longer score is drawn smaller in the same room, clear of
// the box's rim.
void GamePlayLayer::fitScoreText() {
    const float width = m_scoreLabel->getContentSize().width;
    m_scoreLabel->setScale(width > kScoreTextRoom ? kScoreTextRoom / width : 1.0f);
}

// The clock: counts down, ends the game at zero, draws the bar, the bouncing marker and the
// text, and ticks once a second (red and beeping in the last five seconds).
void GamePlayLayer::updateTimeColumn(float dt) {
    if (!clocked()) return;
    m_timeLeft -= dt;
    if (m_timeLeft < 0) {
        m_timeLeft = 0;
        m_board->m_gameOver = true;
    }

    const float scale = m_timeFull > 0 ? kTimeBarFull * m_timeLeft / m_timeFull : 0;
    if (m_timeBar) m_timeBar->setScaleX(scale);
    if (Node* marker = getChildByTag(kTagTimeMarker)) marker->setPosition(scale + 528, 420);
    if (Node* glow = getChildByTag(kTagTimeMarkerGlow)) {
        // The bounce direction is shared by every game of the process.
        float y = glow->getPositionY() + (m_markerGoingUp ? 20 * dt : -20 * dt);
        if (y > 430) m_markerGoingUp = false;
        else if (y < 410) m_markerGoingUp = true;
        glow->setPosition(scale + 528, y);
    }

    const int whole = int(m_timeLeft);
    const int minutes = int(m_timeLeft / 60);
    const int seconds = whole % 60;
    Label* clock = dynamic_cast<Label*>(getChildByTag(kTagClockText));
    if (clock) {
        clock->setString(twoDigits(minutes) + ":" + twoDigits(seconds));
        if (whole > 5) clock->setColor(Color3B(255, 255, 255));
    }

    m_tickTimer -= dt;
    if (m_tickTimer <= 0) {
        m_tickTimer = 1;
        if (seconds >= 6 || minutes != 0) {
            playEffect("sfx/time_tick.ogg");
        } else {
            if (clock) clock->setColor(Color3B(255, 0, 0));
            if (seconds >= 1) playEffect("sfx/time_beep.ogg");
        }
    }
}

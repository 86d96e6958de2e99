// The play screen's controls: the six buttons, the drag, swipe and tap gestures and the
// held-button repeat that the board runs once per frame.
#include <cmath>
#include <cstdio>

#include "platform/stage.h"
#include "play/BrickObject.h"
#include "play/GamePlayLayer.h"
#include "play/GorvelBoard.h"
#include "screens/OptionLayer.h"
#include "services/SoundManager.h"

using namespace stage;

namespace {

constexpr float kButtonSize = 140;                 // each button's hit square
constexpr float kRepeatDelay = 0.3f;               // a held left/right repeats after this
constexpr float kTapSlop = 10;                     // further than this is a drag, not a tap
constexpr float kColumnStep = 40;                  // drag distance per column
constexpr float kSwipeDown = 60;                   // a swipe down longer than this drops

const Color3B kPressed(255, 0, 0);
const Color3B kReleased(255, 255, 255);

bool inside(const Sprite* button, const Vec2& p) {
    const Vec2 centre = button->getPosition();
    const Rect area(centre.x - kButtonSize / 2, centre.y - kButtonSize / 2, kButtonSize, kButtonSize);
    return area.containsPoint(p);
}

void rotateSound() { SoundManager::getInstance()->SMPlaySoundE("sfx/BrickRotate.wav"); }

}  // namespace

// Touch points arrive in canvas points; the buttons live in the (possibly scaled) layer. The
// touches are taken into the layer's space once, where they are recorded, and gestures
// measure their distances back in canvas points by the layer's scale.
Vec2 GamePlayLayer::toLayerSpace(const Vec2& screenPoint) const { return convertToNodeSpace(screenPoint); }

std::vector<replay::LayerTouch> GamePlayLayer::layerTouches(const std::vector<Touch*>& touches) const {
    std::vector<replay::LayerTouch> points;
    points.reserve(touches.size());
    for (const Touch* touch : touches) points.push_back({touch->getID(), toLayerSpace(touch->getLocation())});
    return points;
}

float GamePlayLayer::gestureScale() const { return replay::gestureScale(getScaleX()); }

void GamePlayLayer::onTouchesBegan(const std::vector<Touch*>& touches) {
    const auto points = layerTouches(touches);
    if (replay::recordTouches(replay::InputKind::TouchBegan, points)) touchesBegan(points);
}

void GamePlayLayer::onTouchesMoved(const std::vector<Touch*>& touches) {
    const auto points = layerTouches(touches);
    if (replay::recordTouches(replay::InputKind::TouchMoved, points)) touchesMoved(points);
}

void GamePlayLayer::onTouchesEnded(const std::vector<Touch*>& touches) {
    const auto points = layerTouches(touches);
    if (replay::recordTouches(replay::InputKind::TouchEnded, points)) touchesEnded(points);
}

void GamePlayLayer::onTouchesCancelled(const std::vector<Touch*>& touches) {
    const auto points = layerTouches(touches);
    if (replay::recordTouches(replay::InputKind::TouchCancelled, points)) touchesCancelled(points);
}

// The current trail set, reset and shown for a hard drop.
void GamePlayLayer::moveStreaksVisible() {
    for (MotionStreak* trail : getStreak()) {
        trail->reset();
        trail->setVisible(true);
    }
}

// Whether a touch point lies on one of the buttons' hit areas, shown or not.
bool GamePlayLayer::onAnyButton(const Vec2& p) const {
    for (const Sprite* button : m_controlButtons)
        if (button && inside(button, p)) return true;
    return false;
}

void GamePlayLayer::touchesBegan(const std::vector<replay::LayerTouch>& touches) {
    if (touches.empty()) return;
    // A finger that begins on a button is never a tap, whatever other fingers do before it
    // lifts, and even when it went down before play started or while paused.
    for (const replay::LayerTouch& touch : touches) {
        if (onAnyButton(touch.point)) m_touchesFromButtons.insert(touch.id);
        else m_touchesFromButtons.erase(touch.id);
    }
    m_touchDown = true;
    if (!m_started) return;
    if (m_board->m_gameOver || m_paused) return;
    const Vec2 p = touches.front().point;
    m_touchStart = p;
    m_repeatTimer = 0;
    m_buttonTouch = touches.front().id;
    m_buttonTouchDown = true;
    buttonPressedAction(p);
}

// Each button is tested on its own; a touch outside a button releases it.
void GamePlayLayer::buttonPressedAction(Vec2 p) {
    const bool clockwise = OptionLayer::getInstance()->m_rotate;
    // Both rotate buttons stand at the same place; the option decides which one acts.
    const bool press[kButtonCount] = {
        inside(m_controlButtons[kButtonLeft], p) && !m_leftHeld,
        inside(m_controlButtons[kButtonRight], p),
        inside(m_controlButtons[kButtonRotateLeft], p) && !clockwise,
        inside(m_controlButtons[kButtonRotateRight], p) && !m_rotateRightHeld && clockwise,
        inside(m_controlButtons[kButtonDown], p),
        inside(m_controlButtons[kButtonDrop], p),
    };
    for (Button b : {kButtonLeft, kButtonRight, kButtonDown, kButtonDrop, kButtonRotateLeft, kButtonRotateRight}) {
        if (press[b]) pressButton(b);
        else releaseButton(b);
    }
}

bool& GamePlayLayer::heldFlag(Button button) {
    switch (button) {
        case kButtonLeft: return m_leftHeld;
        case kButtonRight: return m_rightHeld;
        case kButtonRotateLeft: return m_rotateLeftHeld;
        case kButtonRotateRight: return m_rotateRightHeld;
        case kButtonDown: return m_downHeld;
        default: break;
    }
    return m_dropHeld;
}

// What pressing one button does: its action, the red tint and the held flag.
void GamePlayLayer::pressButton(Button button) {
    BrickObject* piece = m_board->m_piece;
    switch (button) {
        case kButtonLeft:
            if (piece) piece->moveLeftRight(-1);
            break;
        case kButtonRight:
            if (piece) piece->moveLeftRight(1);
            break;
        case kButtonDown:
            if (piece) piece->moveDown();
            break;
        case kButtonDrop:
            // No piece is needed: a drop pressed between two pieces drops the next one.
            m_fastDrop = true;
            moveStreaksVisible();
            break;
        case kButtonRotateLeft:
        case kButtonRotateRight:
            if (piece) piece->rotate(button == kButtonRotateRight ? 1 : -1);
            rotateSound();
            break;
        default: return;
    }
    m_controlButtons[button]->setColor(kPressed);
    heldFlag(button) = true;
}

void GamePlayLayer::releaseButton(Button button) {
    if (button < 0 || button >= kButtonCount) return;
    m_controlButtons[button]->setColor(kReleased);
    heldFlag(button) = false;
}

void GamePlayLayer::resetButton() {
    for (Sprite* button : m_controlButtons) button->setColor(kReleased);
    const bool clockwise = OptionLayer::getInstance()->m_rotate;
    m_controlButtons[kButtonRotateRight]->setVisible(clockwise);
    m_controlButtons[kButtonRotateLeft]->setVisible(!clockwise);
    m_leftHeld = m_rightHeld = m_downHeld = false;
    m_rotateLeftHeld = m_rotateRightHeld = false;
    m_dropHeld = false;
    m_repeatTimer = 0;
}

// Run by the board once per frame while a piece falls, before gravity.
void GamePlayLayer::moveBrickByControl(float dt) {
    BrickObject* piece = m_board->m_piece;
    if (!piece) return;
    m_repeatTimer += dt;
    if (m_repeatTimer > kRepeatDelay && !m_fastDrop) {
        if (m_leftHeld) piece->moveLeftRight(-1);
        if (m_rightHeld) piece->moveLeftRight(1);
    }
    if (m_fastDrop) piece->moveDownFast();
}

void GamePlayLayer::touchesMoved(const std::vector<replay::LayerTouch>& touches) {
    if (touches.empty() || !OptionLayer::getInstance()->m_gesture) return;
    if (!m_started || m_board->m_gameOver || m_paused) return;
    const Vec2 p = touches.front().point;
    if (m_leftHeld || m_rightHeld || m_downHeld || m_rotateLeftHeld || m_rotateRightHeld || m_fastDrop) return;

    // Distances in canvas points, as the finger travelled on the screen.
    const float scale = gestureScale();
    const float moveX = (p.x - m_touchStart.x) * scale;
    const float moveY = (p.y - m_touchStart.y) * scale;
    const float dx = std::fabs(moveX);
    const float dy = std::fabs(moveY);
    if (dx > kTapSlop || dy > kTapSlop) m_dragged = true;

    BrickObject* piece = m_board->m_piece;
    if (!(dx > dy)) {
        // One touch drops at most once: m_touchDown is used up by the swipe.
        if (moveY < -kSwipeDown) {
            m_dragged = true;
            m_touchStart = p;
            if (piece && m_touchDown) {
                moveStreaksVisible();
                printf("Distance: %f\n", double(std::fabs(p.x - m_lastTouch.x) * scale));
                m_fastDrop = true;
                m_touchDown = false;
            }
        }
    } else if (moveX > kColumnStep) {
        // The reference point follows the finger: one column per 40 points.
        m_dragged = true;
        m_touchStart = p;
        if (piece) piece->moveLeftRight(1);
    } else if (moveX < -kColumnStep) {
        m_dragged = true;
        m_touchStart = p;
        if (piece) piece->moveLeftRight(-1);
    }
    m_lastTouch = p;
}

void GamePlayLayer::touchesEnded(const std::vector<replay::LayerTouch>& touches) {
    if (touches.empty()) return;
    bool buttonFingerLifted = false;
    bool fromButton = false;
    for (const replay::LayerTouch& touch : touches) {
        buttonFingerLifted |= m_buttonTouchDown && touch.id == m_buttonTouch;
        fromButton |= m_touchesFromButtons.erase(touch.id) > 0;
    }
    if (buttonFingerLifted) m_buttonTouchDown = false;
    if (!m_started || m_board->m_gameOver || m_paused) {
        // No gesture now, but the finger that held the buttons lets them go: none stays held
        // behind the pause menu or the help popup.
        if (buttonFingerLifted) resetButton();
        return;
    }
    const bool anyHeld =
        m_leftHeld || m_rightHeld || m_rotateLeftHeld || m_rotateRightHeld || m_fastDrop || m_downHeld || m_dropHeld;
    OptionLayer* options = OptionLayer::getInstance();
    // A finger from a button is no gesture: its lift neither taps nor ends another finger's drag.
    if (!anyHeld && options->m_gesture && !fromButton) {
        BrickObject* piece = m_board->m_piece;
        if (!m_dragged && piece) {
            // A tap turns the piece the way the option says.
            rotateSound();
            for (MotionStreak* trail : m_board->m_trailsA) {
                trail->reset();
                trail->setVisible(false);
            }
            piece->rotate(options->m_rotate ? 1 : -1);
        }
        m_dragged = false;
    }
    if (anyHeld) resetButton();
}

// A touch the system takes away never ends: let go of every button so none stays held.
void GamePlayLayer::touchesCancelled(const std::vector<replay::LayerTouch>& touches) {
    for (const replay::LayerTouch& touch : touches) m_touchesFromButtons.erase(touch.id);
    resetButton();
}

// The play screen's keys and game-pad buttons. A key acts through the same path as the
// on-screen button it stands for: the same action, sound, red tint and held flag, and the
// same 0.3 s repeat of a held left or right (moveBrickByControl). While a popup is open on
// the play screen (pause menu, its options, help, results) the keys move the focus over the
// popup's buttons instead; Escape and the pad's B keep the back key's meaning.
#include "platform/stage.h"
#include "play/GamePlayLayer.h"
#include "play/GorvelBoard.h"
#include "play/MenuLayer.h"
#include "play/TutLayer.h"
#include "progress/GameOverLayer.h"
#include "screens/OptionLayer.h"

using namespace stage;

namespace {

const Color3B kPressed(255, 0, 0);
const Color3B kReleased(255, 255, 255);

enum class Control { None, Left, Right, Down, Drop, TurnClockwise, TurnCounter, TurnAsOption, Pause };

Control controlOf(Key key) {
    switch (key) {
        case Key::Left: case Key::A: case Key::PadLeft: return Control::Left;
        case Key::Right: case Key::D: case Key::PadRight: return Control::Right;
        case Key::Down: case Key::S: case Key::PadDown: return Control::Down;
        case Key::Space: case Key::Enter: case Key::PadX: return Control::Drop;
        case Key::Up: case Key::X: case Key::W: case Key::PadUp: return Control::TurnClockwise;
        case Key::Z: return Control::TurnCounter;
        case Key::PadA: return Control::TurnAsOption;
        case Key::P: case Key::PadStart: return Control::Pause;
        default: return Control::None;
    }
}

}  // namespace

void GamePlayLayer::onEnter() {
    LayerColor::onEnter();
    setKeyboardEnabled(true);
}

bool GamePlayLayer::playing() const {
    return m_started && !m_paused && !m_board->m_gameOver && !m_resultShown;
}

Node* GamePlayLayer::openPopup() const {
    if (m_resultShown) {
        GameOverLayer* results = GameOverLayer::getInstance();
        if (results->getParent() == this) return results;
    }
    if (m_helpShown) {
        TutLayer* help = TutLayer::getInstance();
        if (help->getParent() == this) return help;
    }
    if (m_pauseMenuShown) {
        MenuLayer* menu = MenuLayer::getInstance();
        if (menu->getParent() == this) {
            OptionLayer* options = OptionLayer::getInstance();
            return options->getParent() == menu ? static_cast<Node*>(options) : menu;
        }
    }
    return nullptr;
}

bool GamePlayLayer::keyPressed(Key key) {
    const replay::InputScope input(replay::InputKind::KeyPressed, int(key));
    if (!input.accepted()) return false;
    const Control control = controlOf(key);
    // P and Start also close the pause menu again, as its continue button does.
    if (control == Control::Pause && m_pauseMenuShown && !m_resultShown && !m_helpShown &&
        MenuLayer::getInstance()->getParent() == this) {
        MenuLayer::getInstance()->continueButtonCallBack(this);
        return true;
    }
    if (Node* popup = openPopup()) return m_keyFocus.keyPressed(key, popup);
    m_keyFocus.clear();

    // Escape pauses a running game; otherwise it is the back key (the host falls back).
    if (key == Key::Escape) {
        if (!playing()) return false;
        pauseButtonCallBack(this);
        return true;
    }
    if (control == Control::None) return false;
    if (control == Control::Pause) {
        pauseButtonCallBack(this);
        return true;
    }
    // As for touches: nothing before the countdown ends, while paused or after the end.
    if (!m_started || m_board->m_gameOver || m_paused) return true;
    return pressKey(key);
}

bool GamePlayLayer::pressKey(Key key) {
    switch (controlOf(key)) {
        case Control::Left:
        case Control::Right: {
            const Button button = controlOf(key) == Control::Left ? kButtonLeft : kButtonRight;
            const Button other = button == kButtonLeft ? kButtonRight : kButtonLeft;
            if (heldFlag(button)) return true;
            // One direction at a time; the repeat counts from this press.
            releaseButton(other);
            m_repeatTimer = 0;
            pressButton(button);
            return true;
        }
        case Control::Down:
            if (!m_downHeld) pressButton(kButtonDown);
            return true;
        case Control::Drop:
            if (!m_dropHeld) pressButton(kButtonDrop);
            return true;
        case Control::TurnClockwise: turnByKey(1, true); return true;
        case Control::TurnCounter: turnByKey(-1, true); return true;
        case Control::TurnAsOption: turnByKey(OptionLayer::getInstance()->m_rotate ? 1 : -1, true); return true;
        default: return false;
    }
}

// Either turn works whatever the option; the rotate button on show lights up.
void GamePlayLayer::turnByKey(int direction, bool held) {
    const Button button = direction > 0 ? kButtonRotateRight : kButtonRotateLeft;
    const bool clockwise = OptionLayer::getInstance()->m_rotate;
    Sprite* shown = m_controlButtons[clockwise ? kButtonRotateRight : kButtonRotateLeft];
    if (held) {
        pressButton(button);
        shown->setColor(kPressed);
        return;
    }
    releaseButton(button);
    if (!m_rotateLeftHeld && !m_rotateRightHeld) shown->setColor(kReleased);
}

// A release always lets go, even while paused: no button stays held behind a popup.
bool GamePlayLayer::keyReleased(Key key) {
    const replay::InputScope input(replay::InputKind::KeyReleased, int(key));
    if (!input.accepted()) return false;
    switch (controlOf(key)) {
        case Control::Left: releaseButton(kButtonLeft); return true;
        case Control::Right: releaseButton(kButtonRight); return true;
        case Control::Down: releaseButton(kButtonDown); return true;
        case Control::Drop: releaseButton(kButtonDrop); return true;
        case Control::TurnClockwise: turnByKey(1, false); return true;
        case Control::TurnCounter: turnByKey(-1, false); return true;
        case Control::TurnAsOption: turnByKey(OptionLayer::getInstance()->m_rotate ? 1 : -1, false); return true;
        default: return false;
    }
}

bool GamePlayLayer::pauseForFocusLoss() {
    const replay::InputScope input(replay::InputKind::FocusLost);
    if (!input.accepted()) return false;
    if (!isRunning() || !playing() || m_pauseMenuShown || m_helpShown) return false;
    pauseButtonCallBack(this);
    return m_paused;
}

// A small notice at the top of the screen's safe part telling the player, once, that progress
// cannot be saved (the settings store is kept in memory only, or its file refuses writes: a
// full disk, a store that could not be written anew), and once more when it is saved again.
// A screen adds it with one line; all notices share what was last told, so a change is told on
// the first screen that shows one and not again on the next.
#pragma once

#include "platform/Node.h"

namespace stage {
class Label;
}

class StoreNotice : public stage::Node {
public:
    static StoreNotice* create();
    bool init() override;
    void onEnter() override;
    void onExit() override;

    // What the player is told (the notices' shared memory is kept by the class).
    enum class Told { Nothing, CannotSave, SavedAgain };
    static Told lastTold();
    static void forgetTold();  // as at the start of the process (tests)

private:
    void check(float dt);
    void tell(const char* title, const char* detail);

    stage::Node* m_panel = nullptr;
    stage::Label* m_title = nullptr;
    stage::Label* m_detail = nullptr;
};

// The calls the game makes of the application that hosts it: the leaderboard, a link, the
// promotion wall, the sticker ad and the end the exit popup asks for. Each host fills this one
// interface (the Java host through JniHostCalls, the desktop and the browser with their own)
// and installs it at start-up; the game calls HostCalls::get() and never asks which host runs.
// Until a host installs its answers every call does nothing, as with a host that offers none.
#pragma once

#include <cstdint>
#include <vector>

namespace stage {

class HostCalls {
public:
    virtual ~HostCalls() = default;

    // The installed answers, or the silent ones when none are installed.
    static HostCalls* get();
    // Not owned: the host keeps the object alive while it is installed. Null restores the
    // silent answers (tests, or a host that is going away).
    static void install(HostCalls* calls);

    virtual void openLeaderBoard() = 0;            // the title's leaderboard button
    virtual void openURL(const char* url) = 0;     // never null; the rate popup's store link
    virtual void showPromotionWall(int placement) = 0;  // more games; the exit popup's yes
    virtual void showSticker() = 0;                // at the end of every title set-up
    // The player said yes to leaving, after the promotion wall was asked for. A host that
    // ends the application itself (it may call the exitGame native) does nothing here.
    virtual void exitConfirmed() = 0;

    // Sharing a kept game as a link that plays it. A host that can says so, and the records
    // popup offers it; the others keep the answers below.
    virtual bool canShareReplays() { return false; }
    // replay: the game's bytes as replay::encode wrote them. The host makes the link, hands it
    // to the share sheet or the clipboard, and tells the records popup how that went
    // (RecordsLayer::linkShared), now or later.
    virtual void shareReplay(const std::vector<uint8_t>& replay) { (void)replay; }
};

}  // namespace stage

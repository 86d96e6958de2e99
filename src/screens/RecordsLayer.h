// The player's own records, for hosts with no leaderboard of their own: the best Classic and
// Challenge scores, and each Adventure world's total score and stars. It opens over the title
// screen, grows in like the options popup and goes with its close button or the back key (the
// title's back key drives it, as it drives the title's other popups).
//
// On a host that shares replays (the browser: a link that plays the game) its LINK button turns
// the watch buttons into share buttons until one is pressed or it is pressed again; a short
// word at the foot of the board then says whether the link was copied.
#pragma once

#include <string>

#include "platform/stage.h"

class RecordsLayer : public stage::LayerColor {
public:
    // Created, retained for the life of the process and built on first use.
    static RecordsLayer* getInstance();
    // Open now (without building it when it was never made).
    static bool isShown();
    static void destroyInstance();
    static RecordsLayer* create();
    bool init() override;

    // Opens the popup over the title on screen with the records as stored now. On any other
    // screen, or when it is open already, nothing happens.
    static void showOnTitle();

    void initRecords();
    void showRecords();                            // the figures from the store
    void animationIn();
    void animationOut();
    void exit();                                   // leaves its parent, if it has one
    bool isOpen() const { return getParent() != nullptr; }
    void closeButtonCallBack(stage::Ref* sender);
    // Watching a kept game: the sender's tag says which (kTagWatchFirst + row, kTagLastGame,
    // kTagWatchToday); today's game starts a Classic game with the day's pieces.
    void watchButtonCallBack(stage::Ref* sender);
    void todayButtonCallBack(stage::Ref* sender);
    void linkButtonCallBack(stage::Ref* sender);
    bool isLinking() const { return m_linking; }

    // How the host's sharing went (HostCalls::shareReplay): the word at the foot says so.
    enum class Shared { Copied, Handed, Failed, Cancelled };
    static void linkShared(Shared how);

    // Child tags.
    static constexpr int kTagDim = 1;
    static constexpr int kTagBoard = 2;
    static constexpr int kTagClassic = 10;         // labels on the board
    static constexpr int kTagChallenge = 11;
    static constexpr int kTagWorldScoreFirst = 20; // 20..22
    static constexpr int kTagWorldStarsFirst = 30; // 30..32
    static constexpr int kTagWatchFirst = 40;      // 40..44: a kept game of each row
    static constexpr int kTagLastGame = 50;        // under the board
    static constexpr int kTagToday = 51;
    static constexpr int kTagTodayBest = 52;
    static constexpr int kTagWatchToday = 53;
    static constexpr int kTagLink = 54;            // the LINK button, where the host shares
    static constexpr int kTagLinkWord = 55;        // the hint, then what became of the link
    // The kept game a watch button plays ("best:classic", the best level of a world...), or
    // "" when there is none.
    static std::string keptGameOf(int tag);

private:
    void setLinking(bool on);
    void say(const std::string& word, bool fades);
    static RecordsLayer* m_sInstance;
    bool m_linking = false;
    stage::Sprite* m_dim = nullptr;
    stage::Sprite* m_board = nullptr;
};

// The leaderboard popup, over the title, when a leaderboard server is set and answers (else the
// title's LEADERBOARD opens the player's own records, RecordsLayer). Tabs for the boards
// (Classic, Challenge, Today, the three worlds), the top of the chosen board, the player's own
// place with the players just above and below, a watch button on every entry, and the
// player's own games sent there: waiting, accepted with their rank, or refused with the
// server's reason. The name shown on the boards is picked here too, the first time a game
// waits for one (or with the NAME button), typed on the host's keyboard.
//
// It opens and closes as the records popup does; the title's back key closes the name panel
// first, then the popup.
#pragma once

#include <string>
#include <vector>

#include "platform/stage.h"
#include "services/LeaderboardClient.h"

class NewGameScene;

class LeaderboardLayer : public stage::LayerColor {
public:
    static LeaderboardLayer* getInstance();
    static void destroyInstance();
    static LeaderboardLayer* create();
    bool init() override;
    // Open now (without building it when it was never made).
    static bool isShown();

    // The title's LEADERBOARD: this popup when a server is set and has answered, else the
    // records popup. On any other screen, or when one is open already, nothing happens.
    static void showOnTitle();
    // Opens it on that title (the way back from watching an entry).
    static void showOn(NewGameScene* title);

    void initLeaderboard();
    void animationIn();
    void animationOut();
    void exit();
    bool isOpen() const { return getParent() != nullptr; }
    void closeButtonCallBack(stage::Ref* sender);  // the name panel first, when it is open
    void tabButtonCallBack(stage::Ref* sender);    // the sender's tag: kTagTabFirst + tab
    void watchButtonCallBack(stage::Ref* sender);  // kTagTopWatchFirst + row, kTagAroundWatchFirst + row
    void gamesButtonCallBack(stage::Ref* sender);  // the player's games, and back to the boards
    void nameButtonCallBack(stage::Ref* sender);
    void nameOkButtonCallBack(stage::Ref* sender);
    void nameCancelButtonCallBack(stage::Ref* sender);
    void nameBoxButtonCallBack(stage::Ref* sender);  // the keyboard again (a phone hid it)

    // What is shown, for the host's keys and for tests.
    int tab() const { return m_tab; }
    bool showingGames() const { return m_showingGames; }
    bool nameOpen() const { return m_namePanel && m_namePanel->isVisible(); }
    const std::vector<LeaderboardClient::Entry>& top() const { return m_top; }
    const std::vector<LeaderboardClient::Entry>& around() const { return m_around; }

    static constexpr int kTabs = 6;
    static constexpr int kTopRows = 8;
    static constexpr int kAroundRows = 3;
    static constexpr int kGameRows = 7;
    // The API's name of each tab's board, and its caption.
    static const char* boardOfTab(int tab);
    static const char* captionOfTab(int tab);
    // A game's board as the list of the player's games names it ("Classic", "Amateur 4").
    static std::string boardCaption(const std::string& board);
    // A submission's line under its board: "waiting to be sent", "rank 3", "refused: ...".
    static std::string stateLine(const LeaderboardClient::Submission& s, bool needsName);

    // Child tags (of the board node).
    static constexpr int kTagTitle = 1;
    static constexpr int kTagStatus = 2;
    static constexpr int kTagYourPlace = 3;
    static constexpr int kTagGames = 4;
    static constexpr int kTagName = 5;
    static constexpr int kTagClose = 6;
    static constexpr int kTagGamesCaption = 7;
    static constexpr int kTagTabFirst = 10;           // 10..15
    static constexpr int kTagTopFirst = 20;           // 20..27: a row's node
    static constexpr int kTagAroundFirst = 30;        // 30..32
    static constexpr int kTagTopWatchFirst = 40;      // 40..47
    static constexpr int kTagAroundWatchFirst = 50;   // 50..52
    static constexpr int kTagGameFirst = 60;          // 60..66
    static constexpr int kTagNamePanel = 70;
    static constexpr int kTagNameBox = 71;            // in the name panel
    static constexpr int kTagNameText = 72;
    static constexpr int kTagNameError = 73;
    static constexpr int kTagNameOk = 74;
    static constexpr int kTagNameCancel = 75;
    // In a row's node.
    static constexpr int kTagRank = 1;
    static constexpr int kTagPlayer = 2;
    static constexpr int kTagScore = 3;
    static constexpr int kTagLine = 4;                // a game's state line

private:
    void refresh();                                // the chosen board, from the server
    void redraw();                                 // what is shown, from what is known
    void showRows(int firstTag, int watchFirstTag, int count, const std::vector<LeaderboardClient::Entry>& rows);
    void showGames();
    void setStatus(const std::string& text);
    void openName();
    void closeName();
    void nameChanged();
    void listen();

    static LeaderboardLayer* m_sInstance;
    stage::Sprite* m_dim = nullptr;
    stage::Node* m_board = nullptr;
    stage::Node* m_namePanel = nullptr;
    stage::Sprite* m_tabMark = nullptr;
    int m_tab = 0;
    bool m_showingGames = false;
    unsigned m_generation = 0;                     // answers to an older refresh are dropped
    bool m_topLoaded = false;
    size_t m_accepted = 0;                         // the player's games the server has taken
    std::string m_status;
    std::vector<LeaderboardClient::Entry> m_top, m_around;
};

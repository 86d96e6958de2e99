// The leaderboard popup, over the title, when a leaderboard server is set and answers (else the
// title's LEADERBOARD opens the player's own records, RecordsLayer). Tabs for the boards
// (Classic, Challenge, Today, the three worlds), the top of the chosen board or the player's
// own place among the players just above and below, a watch button on every entry, and the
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
    void watchButtonCallBack(stage::Ref* sender);  // kTagWatchFirst + row
    void placeButtonCallBack(stage::Ref* sender);  // the top of the board, or the player's place
    void gamesButtonCallBack(stage::Ref* sender);  // the player's games, and back to the board
    void nameButtonCallBack(stage::Ref* sender);
    void nameOkButtonCallBack(stage::Ref* sender);
    void nameCancelButtonCallBack(stage::Ref* sender);
    void nameBoxButtonCallBack(stage::Ref* sender);  // the keyboard again (a phone hid it)

    // What the list shows.
    enum class View { Top, Around, Games };
    View view() const { return m_view; }
    int tab() const { return m_tab; }
    bool nameOpen() const { return m_namePanel && m_namePanel->isVisible(); }
    const std::vector<LeaderboardClient::Entry>& top() const { return m_top; }
    // The player and the players just above and below (empty when the player is not on it).
    const std::vector<LeaderboardClient::Entry>& around() const { return m_around; }

    static constexpr int kTabs = 6;
    // Rows of the list, 88 points apart: every button keeps a touch area of 44 CSS pixels on
    // the narrowest phones (360 CSS pixels across the 720-point canvas).
    static constexpr int kRows = 6;
    static constexpr float kRowPitch = 88;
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
    static constexpr int kTagPlace = 3;               // TOP / MY PLACE
    static constexpr int kTagGames = 4;               // MY GAMES / BOARD
    static constexpr int kTagName = 5;
    static constexpr int kTagClose = 6;
    static constexpr int kTagGamesCaption = 7;
    static constexpr int kTagTabFirst = 10;           // 10..15
    static constexpr int kTagRowFirst = 20;           // 20..25: a row's node
    static constexpr int kTagWatchFirst = 40;         // 40..45
    static constexpr int kTagGameFirst = 60;          // 60..65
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
    const std::vector<LeaderboardClient::Entry>& listed() const { return m_view == View::Around ? m_around : m_top; }
    void showRows();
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
    View m_view = View::Top;
    unsigned m_generation = 0;                     // answers to an older refresh are dropped
    bool m_topLoaded = false, m_aroundLoaded = false;
    size_t m_accepted = 0;                         // the player's games the server has taken
    std::string m_status;
    std::vector<LeaderboardClient::Entry> m_top, m_around;
};

// The game's side of the leaderboard server: every finished game goes there as its replay, in
// the background, and the boards come back from it.
//
// The player has no account: a random key, made on the first submission and kept in the store,
// proves that later games are the same player's (it is never shown or written to the console),
// and a display name the player picks. Games wait in a queue in the store (the settings file's
// `leaderboard` table) until the server takes them, so a game played offline is sent when the
// server answers again; each one is remembered as waiting, accepted (with its board, the score
// the server found and the rank) or refused (with the server's reason). A row of that table
// that no longer reads is dropped with one console line.
//
// Nothing here waits: requests go through stage::WebRequest and their answers arrive between
// frames.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "replay/Replay.h"

class LeaderboardClient {
public:
    static LeaderboardClient* getInstance();
    static void destroyInstance();

    enum class State : uint8_t { Pending = 0, Accepted = 1, Refused = 2 };
    // One finished game sent (or to be sent).
    struct Submission {
        uint32_t number = 0;           // in the order played
        State state = State::Pending;
        std::string board;             // the game's board ("classic", "adventure:1:4", "today")
        int32_t score = 0;             // the game's own score; once accepted, the server's
        int32_t rank = 0;              // accepted: the rank on its board
        std::string reason;            // refused: the server's reason
        std::vector<uint8_t> replay;   // while pending
    };
    struct Entry {
        int rank = 0;
        std::string name;
        int64_t score = 0;
        int64_t replay = 0;            // the id of its replay
        bool you = false;
    };
    // A board's page as the server sent it; failed with why when it did not come.
    struct Page {
        bool failed = false;
        std::string why;
        std::vector<Entry> entries;
    };

    // The server's address ("http://127.0.0.1:8080"), none when empty. A tentative address (the
    // browser's own page) is dropped for the run when something that is not the leaderboard
    // answers there; a server that does not answer at all keeps it (the games wait).
    // False for an address that is not http(s)://host[:port] (nothing changes then).
    bool setServer(const std::string& url, bool tentative = false);
    static bool isServerAddress(const std::string& url);
    const std::string& server() const { return m_server; }
    bool configured() const { return !m_server.empty(); }
    // The last request reached the leaderboard (whatever it answered).
    bool reachable() const { return m_reachable; }

    // The launch: every finished game comes here from now on; with a server, the queue is read
    // from the store, the server asked, and what waits is sent.
    void start();
    // Asks the server whether it is there; sends what waits when it is.
    void probe();
    // A game the recorder finished: queued and sent when it ended in its own time (the results
    // came up) and scored. Without a server nothing is kept.
    void gameFinished(const replay::Replay& replay);
    // Sends the oldest waiting game now, unless one is under way or no name is picked yet.
    void sendPending();
    // Whether a request of the queue is under way, or one is due.
    bool sending() const { return m_sending; }

    // Newest last; at most kKeptResults accepted and refused ones are remembered.
    const std::vector<Submission>& submissions() const { return m_submissions; }
    size_t pendingCount() const;
    static constexpr size_t kKeptResults = 20;
    static constexpr size_t kMaxPending = 100;

    // The display name. checkName gives the rule broken ("" when the name is fine), as the
    // server words it.
    static std::string checkName(const std::string& name);
    const std::string& name() const { return m_name; }
    bool setName(const std::string& name);         // false (nothing changes) when refused
    // The server refused the name (another player holds it): why, until another is picked.
    const std::string& nameProblem() const { return m_nameProblem; }
    bool needsName() const { return m_name.empty() || !m_nameProblem.empty(); }
    bool hasKey() const { return !m_key.empty(); }

    // Reads from the server; done runs in a later frame (at once without a server). The API's
    // board names: "classic", "challenge", "today", "adventure-1".."adventure-3".
    void loadTop(const std::string& board, int count, std::function<void(const Page&)> done);
    void loadAround(const std::string& board, std::function<void(const Page&)> done);
    void loadReplay(int64_t id, std::function<void(bool ok, const replay::Replay&, const std::string& why)> done);

    // Runs after every change of the queue, the name or the server's state (the popup redraws).
    void setListener(std::function<void()> listener) { m_listener = std::move(listener); }

    // The store table's rows of submissions: the bytes of one, and back (false with why).
    static std::vector<uint8_t> encodeSubmission(const Submission& s);
    static bool decodeSubmission(const std::vector<uint8_t>& bytes, Submission& out, std::string& why);
    static constexpr const char* kTable = "leaderboard";

private:
    LeaderboardClient() = default;
    void load();                                   // the queue, key and name from the store
    void save(const Submission& s);
    void forget(const Submission& s);
    void trimResults();
    void changed();
    void answered(uint32_t number, int status, const std::string& body, int retryAfter);
    void retryLater(int seconds);
    void frame();
    const std::string& key();                      // made and kept on first use
    std::string url(const std::string& path) const { return m_server + path; }

    static LeaderboardClient* m_sInstance;
    std::string m_server;
    bool m_tentative = false;
    bool m_reachable = false;
    bool m_loaded = false;
    bool m_sending = false;
    float m_retryAt = -1;                          // director time; < 0: none due
    int m_backoff = 0;                             // seconds of the last wait
    std::string m_key, m_name, m_nameProblem;
    uint32_t m_nextNumber = 1;
    std::vector<Submission> m_submissions;
    std::function<void()> m_listener;
};

// Replays on the desktop's command line: --verify, --export-replay, --link, --watch and --record.
//
//   quorrin --headless --verify FILE     classic score 9770 frames 36012 ok        (exit 0)
//                                        classic score 9770 frames 36012 failed: score 9770,
//                                        recorded 9780                             (exit 1)
//   quorrin --headless --verify LINK     the same for a replay link (ReplayLink.h)
//   quorrin --link FILE                  https://quorrin.example/?watch=...
#pragma once

#include <string>

#include "host/Options.h"
#include "replay/Replay.h"

namespace desktop {

// A replay file read and decoded; false with a message naming the file and the reason.
bool readReplayFile(const std::string& path, replay::Replay& out, std::string& error);
// Written whole or not at all (through a temporary file beside it), never over the settings
// store or the running script.
bool writeReplayFile(const std::string& path, const replay::Replay& replay, std::string& error,
                     const std::string& script = "");

int runVerify(const host::Options& options);
int runExport(const host::Options& options);
int runLink(const host::Options& options);         // the link of the game's web address

// Watches the file in the window just opened; leaving ends the program. False with a message
// on standard error for a file that cannot be watched.
bool startWatching(const std::string& path);

// --record: keeps the last game played from now on and writes it out at finish().
class GameRecordFile {
public:
    GameRecordFile(const std::string& path, const std::string& script);
    ~GameRecordFile();
    // The game on screen ends as left if it has not ended (and is kept with the progress);
    // false with error when there was no game or the file cannot be written. Nothing is
    // written without a path.
    bool finish(std::string& error);

private:
    std::string m_path, m_script;
    replay::Replay m_last;
    bool m_have = false;
};

}  // namespace desktop

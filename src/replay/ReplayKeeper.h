// The games the player keeps: the best game of every board (Classic, Challenge, each
// Adventure level, today's game) and the last game played, in the settings file's replay
// table. Names: "last", and "best:" with the board's name ("best:classic",
// "best:adventure:2:7", "best:today").
#pragma once

#include <string>
#include <vector>

#include "replay/Replay.h"

namespace replay {

// Hands every finished game to the keeper from now on (the game's launch calls it).
void keepGames();

// Keeps a finished game: always as the last game, and as its board's best when it scored
// more than the one kept (today's game: more than today's kept one).
void keep(const Replay& replay);

// The kept game of that name. A kept game that no longer reads is dropped with one console
// line; false then, and when there is none.
bool loadKept(const std::string& name, Replay& out);

// The name a board's best is kept under.
std::string bestName(const Replay& replay);

// The kept games' names for a board name as the command line writes it ("classic",
// "challenge", "adventure:W:L", "today", "last"); empty for anything else.
std::string keptNameOf(const std::string& board);

// Today's number: days since 1970-01-01 in UTC, from the host's clock (never read in play).
uint32_t today();

}  // namespace replay

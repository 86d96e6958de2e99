// The boards and their names in the API: "classic", "challenge", "today" (the UTC day's game),
// "today-YYYY-MM-DD" (any day's), "adventure-1" to "adventure-3" (a world's total). Each
// Adventure level keeps its own best as well ("adventure-W-L"), which the world's total adds up;
// those are stored but not read through the API.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace server {

constexpr int kWorlds = 3;
constexpr int kLevelsPerWorld = 20;

// "YYYY-MM-DD" of a day counted from 1970-01-01 (UTC), and back; nullopt for no such date.
std::string dayText(int64_t daysSinceEpoch);
std::optional<int64_t> parseDay(const std::string& text);

// Today in UTC, as days since 1970-01-01. The server's clock, never the game's.
int64_t todayUtc();

// The stored name of a board the API names ("today" becomes today's date); nullopt when there
// is no such board.
std::optional<std::string> resolveBoard(const std::string& apiName, int64_t today);

std::string todayBoard(int64_t day);
std::string worldBoard(int world);
std::string levelBoard(int world, int level);

}  // namespace server

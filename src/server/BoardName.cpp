/*
 * Converts between day numbers and dates and builds the names boards are stored under.
 * resolveBoard() is the gate for names from outside: it returns a stored name only for a board it
 * recognises, with dates checked by parseDay().
 */
#include "server/BoardName.h"

#include <chrono>
#include <cstdio>

namespace server {

std::string dayText(int64_t daysSinceEpoch) {
    std::chrono::year_month_day ymd{std::chrono::sys_days{std::chrono::days{daysSinceEpoch}}};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return text;
}

// The shape and digits are checked first, so std::stoi cannot throw. ok() then rejects dates
// missing from the calendar: "2023-02-29" gives nullopt, "1970-01-02" gives 1.
std::optional<int64_t> parseDay(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    int y = std::stoi(text.substr(0, 4));
    unsigned m = static_cast<unsigned>(std::stoi(text.substr(5, 2)));
    unsigned d = static_cast<unsigned>(std::stoi(text.substr(8, 2)));
    std::chrono::year_month_day ymd{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
    if (!ymd.ok()) return std::nullopt;
    return std::chrono::sys_days{ymd}.time_since_epoch().count();
}

int64_t todayUtc() {
    // floor drops the time of day, so 23:59 UTC still counts as the day that began at 00:00.
    auto now = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    return now.time_since_epoch().count();
}

std::string todayBoard(int64_t day) { return "today-" + dayText(day); }
std::string worldBoard(int world) { return "adventure-" + std::to_string(world); }
std::string levelBoard(int world, int level) {
    return "adventure-" + std::to_string(world) + "-" + std::to_string(level);
}

std::optional<std::string> resolveBoard(const std::string& apiName, int64_t today) {
    if (apiName == "classic" || apiName == "challenge") return apiName;
    if (apiName == "today") return todayBoard(today);
    // rfind from position 0 matches only at the start; the date follows the prefix's six
    // characters.
    if (apiName.rfind("today-", 0) == 0) {
        auto day = parseDay(apiName.substr(6));
        if (!day) return std::nullopt;
        return todayBoard(*day);
    }
    // Whole names are compared, so "adventure-3" passes while "adventure-03", "adventure-4" and a
    // level's "adventure-1-5" give nullopt.
    for (int w = 1; w <= kWorlds; ++w)
        if (apiName == worldBoard(w)) return apiName;
    return std::nullopt;
}

}  // namespace server

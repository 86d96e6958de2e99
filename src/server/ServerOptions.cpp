/*
 * Turns the command line into a ServerOptions, or into a reason why it cannot. parseServerOptions
 * walks the arguments once, with number and two local lambdas reading the values, and stops at the
 * first bad one with the message in why. The environment is consulted for a database path when the
 * arguments gave none.
 */
#include "server/ServerOptions.h"

#include <charconv>
#include <cstdlib>

namespace server {

namespace {

// The whole text must be one number in range: "80x" fails because parsing stops at the x, and an
// overflow fails through ec. out keeps its old value on failure.
template <class T>
bool number(const std::string& text, T& out, T lowest, T highest) {
    T v{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < lowest || v > highest) return false;
    out = v;
    return true;
}

// Makes a variable that is set but empty count as unset.
const char* nonEmpty(const char* s) { return s && *s ? s : nullptr; }

}  // namespace

const char* serverUsage() {
    return "usage: quorrin-server [--port N] [--public] [--db FILE | --db postgresql://...] [--site DIR]\n"
           "                      [--workers N] [--queue N] [--threads N] [--connections-per-address N]\n"
           "                      [--origin URL]...\n"
           "                      [--rate-address R] [--rate-submit-address R] [--rate-submit-key R] [--quiet]\n";
}

// The first variable that is set wins; with only HOME=/home/ann the result is
// /home/ann/.local/share/quorrin/leaderboard.db. The folder is not created here.
std::string defaultDatabase() {
    std::string dir;
    if (const char* d = nonEmpty(std::getenv("QUORRIN_DATA_DIR"))) dir = d;
    else if (const char* x = nonEmpty(std::getenv("XDG_DATA_HOME"))) dir = std::string(x) + "/quorrin";
    else if (const char* h = nonEmpty(std::getenv("HOME"))) dir = std::string(h) + "/.local/share/quorrin";
    else dir = ".";
    return dir + "/leaderboard.db";
}

std::optional<ServerOptions> parseServerOptions(const std::vector<std::string>& args, std::string& why) {
    ServerOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument whatever it looks like and moves i past it. a stays bound to the
        // option itself, so messages still name it.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                why = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        auto rate = [&](double& out) {
            if (!value(v)) return false;
            char* end = nullptr;
            double r = std::strtod(v.c_str(), &end);
            // Written as !(r > 0) so that NaN is refused too; the upper bound also stops infinity.
            if (v.empty() || *end || !(r > 0) || r > 1e6) {
                why = a + " is a number of requests a second above 0, not " + v;
                return false;
            }
            out = r;
            return true;
        };
        if (a == "--public") {
            o.isPublic = true;
        } else if (a == "--quiet") {
            o.quiet = true;
        } else if (a == "--port") {
            if (!value(v)) return std::nullopt;
            // Port 0 is let through: HttpServer::bind takes it as any free port.
            if (!number(v, o.port, 0, 65535)) {
                why = "--port is a number from 0 to 65535, not " + v;
                return std::nullopt;
            }
        } else if (a == "--workers" || a == "--queue" || a == "--threads" || a == "--connections-per-address") {
            int& field = a == "--workers" ? o.workers
                         : a == "--queue" ? o.queue
                         : a == "--threads" ? o.threads
                                            : o.connectionsPerAddress;
            if (!value(v)) return std::nullopt;
            if (!number(v, field, 1, 4096)) {
                why = a + " is a number from 1 to 4096, not " + v;
                return std::nullopt;
            }
        } else if (a == "--db") {
            if (!value(o.db)) return std::nullopt;
            if (o.db.empty()) {
                why = "--db needs a file or a postgresql:// URI";
                return std::nullopt;
            }
        } else if (a == "--site") {
            if (!value(o.site)) return std::nullopt;
        } else if (a == "--origin") {
            if (!value(v)) return std::nullopt;
            if (v.rfind("http://", 0) != 0 && v.rfind("https://", 0) != 0) {
                why = "--origin is scheme://host[:port], not " + v;
                return std::nullopt;
            }
            // Repeated --origin options add up, while other repeated options overwrite the earlier
            // value.
            o.origins.push_back(v);
        } else if (a == "--rate-address") {
            if (!rate(o.rates.perAddress)) return std::nullopt;
            // The burst follows the rate, so 10 a second allows 30 at once. RateLimiter raises a
            // result below 1 to 1.
            o.rates.addressBurst = o.rates.perAddress * 3;
        } else if (a == "--rate-submit-address") {
            if (!rate(o.rates.submitsPerAddress)) return std::nullopt;
            // The burst does not drop below 20: a rate of 1 gives 20, a rate of 10 gives 30.
            o.rates.submitBurst = std::max(20.0, o.rates.submitsPerAddress * 3);
        } else if (a == "--rate-submit-key") {
            if (!rate(o.rates.submitsPerKey)) return std::nullopt;
            // Same scheme with a floor of 5: a rate of 0.2 gives 5, a rate of 2 gives 6.
            o.rates.keyBurst = std::max(5.0, o.rates.submitsPerKey * 3);
        } else {
            why = "unknown option " + a;
            return std::nullopt;
        }
    }
    if (o.db.empty()) o.db = defaultDatabase();
    return o;
}

}  // namespace server

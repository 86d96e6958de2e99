// The desktop's requests go through the web client library (webclient/WebClient.h), loaded
// the first time one is sent: from beside the running program (the build tree), else from
// where the game is installed. Without it every request is answered at once with status 0 and
// the reason, said once on the console; the game plays on as with no server.
#ifndef __EMSCRIPTEN__

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/WebRequestTransport.h"
#include "platform/webclient/WebClient.h"

namespace stage::webtransport {

namespace {

struct Library {
    std::mutex mutex;
    bool tried = false;
    const webclient::Calls* calls = nullptr;       // null: not loaded
    std::string error;                             // why not
};

Library& library() {
    static auto* l = new Library();                // answers may come while the process ends
    return *l;
}

std::string besideProgram() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return std::string();
    path[n] = '\0';
    std::string dir(path);
    return dir.substr(0, dir.rfind('/') + 1) + webclient::kFileName;
}

const webclient::Calls* load(std::string& error) {
    static const webclient::Hooks hooks{answered, WebRequest::splitUrl};
    std::string reasons;
    for (const std::string& path : {besideProgram(), std::string(QUORRIN_WEB_CLIENT_INSTALLED)}) {
        if (path.empty()) continue;
        if (access(path.c_str(), F_OK) != 0) continue;
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            reasons += (reasons.empty() ? "" : "; ") + std::string(why ? why : path.c_str());
            continue;
        }
        using Entry = const webclient::Calls* (*)(int, const webclient::Hooks*);
        auto entry = reinterpret_cast<Entry>(dlsym(handle, "quorrin_web_client"));
        const webclient::Calls* calls = entry ? entry(webclient::kVersion, &hooks) : nullptr;
        if (calls) return calls;                   // kept loaded for the life of the process
        reasons += (reasons.empty() ? "" : "; ") + path + " is not this build's web client";
        dlclose(handle);
    }
    error = "no web requests: " + (reasons.empty() ? std::string(webclient::kFileName) + " not found" : reasons);
    return nullptr;
}

const webclient::Calls* client(std::string& error) {
    Library& l = library();
    std::lock_guard<std::mutex> lock(l.mutex);
    if (!l.tried) {
        l.tried = true;
        l.calls = load(l.error);
        if (!l.calls) std::fprintf(stderr, "stage: %s\n", l.error.c_str());
    }
    error = l.error;
    return l.calls;
}

}  // namespace

void start(unsigned number, WebRequestParams request) {
    std::string error;
    if (const webclient::Calls* calls = client(error)) {
        calls->start(number, std::move(request));
        return;
    }
    WebAnswer answer;
    answer.error = error;
    answered(number, std::move(answer));           // handed out in a later frame, as any answer
}

void stop() {
    Library& l = library();
    const webclient::Calls* calls;
    {
        std::lock_guard<std::mutex> lock(l.mutex);
        calls = l.calls;
    }
    if (calls) calls->stop();
}

}  // namespace stage::webtransport

#endif

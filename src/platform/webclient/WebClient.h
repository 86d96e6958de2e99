// The desktop's web client: cpp-httplib's client, and the TLS libraries behind it, in a small
// library of their own (libquorrin_web_client.so) that the game loads the first time it sends a
// request (WebRequestNative.cpp). A game that never asks a server never maps them.
//
// The library and the game are built together from one tree, so they share the request and
// answer types; the version below guards against a library left over from another build.
#pragma once

#include <string>

#include "platform/WebRequest.h"

namespace stage::webclient {

constexpr int kVersion = 1;
constexpr const char* kFileName = "libquorrin_web_client.so";

// What the game lends the library.
struct Hooks {
    void (*answered)(unsigned number, WebAnswer answer);   // on any thread
    bool (*splitUrl)(const std::string& url, std::string& origin, std::string& path);
};

// What the library does: the calls of WebRequestTransport.h.
struct Calls {
    void (*start)(unsigned number, WebRequestParams request);
    void (*stop)();
};

}  // namespace stage::webclient

// The library's one entry: its calls, or null when its version is not the game's.
extern "C" const stage::webclient::Calls* quorrin_web_client(int version, const stage::webclient::Hooks* hooks);

// The settings store in the browser: the folder the store lives in is mounted on IndexedDB
// by the page's start-up (storage.js), read before main(), and written back after every
// committed change, in the background of the page.
#pragma once

namespace web {

inline constexpr const char* kStoreFolder = "/data";

// Hands each committed change of the store to the page's writer.
void startStoreWrites();
// True when the folder is on IndexedDB and the store opened a file in it.
bool storeIsPersistent();

}  // namespace web

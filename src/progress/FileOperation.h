// The thin wrapper through which every read and write of the settings store goes.
#pragma once

#include <map>
#include <string>

class FileOperation {
public:
    static FileOperation* getInstance();

    void saveBool(const char* key, bool value);
    bool loadBool(const char* key);  // true when the key was never written
    void saveInteger(const char* key, int value);
    // For records that only grow: the store keeps the larger of what it holds and value, even
    // when another copy of the game wrote it.
    void saveIntegerAtLeast(const char* key, int value);
    int loadInteger(const char* key);  // 0 when the key was never written
    // While a replay plays, the game's saves are held in memory and read back from there, so
    // that watching a game changes no record and no option; releasing forgets them.
    void holdWrites();
    void releaseWrites();
    bool writesHeld() const { return m_held; }

private:
    FileOperation() = default;
    bool m_held = false;
    std::map<std::string, int> m_heldValues;
    static FileOperation* m_sInstance;
};

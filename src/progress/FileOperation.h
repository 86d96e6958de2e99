// The thin wrapper through which every read and write of the settings store goes.
#pragma once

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

private:
    FileOperation() = default;
    static FileOperation* m_sInstance;
};

// The settings store wrapper: every save is seen by the next read at once, and the store commits
// it to its file in the background.
#include "progress/FileOperation.h"

#include "platform/UserDefault.h"

FileOperation* FileOperation::m_sInstance = nullptr;

// The single instance, made on first use.
FileOperation* FileOperation::getInstance() {
    if (!m_sInstance) m_sInstance = new FileOperation();
    return m_sInstance;
}

void FileOperation::saveBool(const char* key, bool value) {
    if (m_held) {
        m_heldValues[key] = value ? 1 : 0;
        return;
    }
    stage::UserDefault::getInstance()->setBoolForKey(key, value);
}

bool FileOperation::loadBool(const char* key) {
    if (m_held) {
        auto held = m_heldValues.find(key);
        if (held != m_heldValues.end()) return held->second != 0;
    }
    return stage::UserDefault::getInstance()->getBoolForKey(key, true);
}

void FileOperation::saveInteger(const char* key, int value) {
    if (m_held) {
        m_heldValues[key] = value;
        return;
    }
    stage::UserDefault::getInstance()->setIntegerForKey(key, value);
}

void FileOperation::saveIntegerAtLeast(const char* key, int value) {
    if (m_held) {
        const int now = loadInteger(key);
        m_heldValues[key] = now > value ? now : value;
        return;
    }
    stage::UserDefault::getInstance()->setIntegerAtLeastForKey(key, value);
}

int FileOperation::loadInteger(const char* key) {
    if (m_held) {
        auto held = m_heldValues.find(key);
        if (held != m_heldValues.end()) return held->second;
    }
    return stage::UserDefault::getInstance()->getIntegerForKey(key, 0);
}

void FileOperation::holdWrites() { m_held = true; }

void FileOperation::releaseWrites() {
    m_held = false;
    m_heldValues.clear();
}

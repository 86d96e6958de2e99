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
    stage::UserDefault::getInstance()->setBoolForKey(key, value);
}

bool FileOperation::loadBool(const char* key) {
    return stage::UserDefault::getInstance()->getBoolForKey(key, true);
}

void FileOperation::saveInteger(const char* key, int value) {
    stage::UserDefault::getInstance()->setIntegerForKey(key, value);
}

void FileOperation::saveIntegerAtLeast(const char* key, int value) {
    stage::UserDefault::getInstance()->setIntegerAtLeastForKey(key, value);
}

int FileOperation::loadInteger(const char* key) {
    return stage::UserDefault::getInstance()->getIntegerForKey(key, 0);
}

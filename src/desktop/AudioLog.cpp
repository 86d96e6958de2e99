#include "desktop/AudioLog.h"

#include <cerrno>
#include <cstring>

#include "platform/AudioEngine.h"

namespace desktop {

AudioLogFile::~AudioLogFile() { close(); }

bool AudioLogFile::open(const std::string& path, std::string& error) {
    close();
    if (path.empty()) return true;
    m_file = std::fopen(path.c_str(), "w");
    if (!m_file) {
        error = "cannot write audio log '" + path + "': " + std::strerror(errno);
        return false;
    }
    stage::AudioEngine* audio = stage::AudioEngine::getInstance();
    audio->writeLog(m_file);
    audio->setLogFile(m_file);
    return true;
}

void AudioLogFile::close() {
    if (!m_file) return;
    stage::AudioEngine::getInstance()->setLogFile(nullptr);
    std::fclose(m_file);
    m_file = nullptr;
}

}  // namespace desktop

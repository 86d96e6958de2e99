/*
 * Streams the audio engine's log into a file that the object owns while it is open. Opening writes
 * out what is already logged and then hands the engine the stream; closing takes the stream back
 * first and closes it after. Write errors come from two places, the stream and the engine, and
 * both are checked.
 */
#include "desktop/AudioLog.h"

#include <cerrno>
#include <cstring>

#include "host/Options.h"
#include "desktop/OutputFiles.h"
#include "platform/AudioEngine.h"

namespace desktop {

AudioLogFile::~AudioLogFile() {
    std::string ignored;
    close(ignored);
}

bool AudioLogFile::open(const std::string& path, std::string& error, const std::string& script) {
    close(error);
    error.clear();
    if (path.empty()) return true;
    // Checked before fopen, because mode "w" would empty the input at once.
    const std::string input = runInputs(script).overwrittenBy(path);
    if (!input.empty()) {
        error = "will not write the audio log " + host::quoted(path) + " over " + input;
        return false;
    }
    m_file = std::fopen(path.c_str(), "w");
    if (!m_file) {
        error = "cannot write audio log " + host::quoted(path) + ": " + std::strerror(errno);
        return false;
    }
    m_path = path;
    stage::AudioEngine* audio = stage::AudioEngine::getInstance();
    audio->writeLog(m_file);
    audio->setLogFile(m_file);
    return ok(error);
}

std::string AudioLogFile::failure() const {
    // A code of 0 leaves just the stream's own error flag, which carries no errno, so EIO stands
    // in.
    const int code = stage::AudioEngine::getInstance()->logFileError();
    return "cannot write audio log " + host::quoted(m_path) + ": " + std::strerror(code ? code : EIO);
}

bool AudioLogFile::ok(std::string& error) const {
    if (!m_file) return true;
    if (!std::ferror(m_file) && stage::AudioEngine::getInstance()->logFileError() == 0) return true;
    error = failure();
    return false;
}

bool AudioLogFile::close(std::string& error) {
    if (!m_file) return true;
    bool good = ok(error);
    // The engine must let go of the stream before fclose ends it.
    stage::AudioEngine::getInstance()->setLogFile(nullptr);
    if (std::fflush(m_file) != 0 && good) {
        good = false;
        error = "cannot write audio log " + host::quoted(m_path) + ": " + std::strerror(errno);
    }
    if (std::fclose(m_file) != 0 && good) {
        good = false;
        error = "cannot write audio log " + host::quoted(m_path) + ": " + std::strerror(errno);
    }
    m_file = nullptr;
    return good;
}

}  // namespace desktop

// --audio-log FILE: the audio engine's log streamed into a file, one request a line.
#pragma once

#include <cstdio>
#include <string>

namespace desktop {

class AudioLogFile {
public:
    AudioLogFile() = default;
    ~AudioLogFile();
    AudioLogFile(const AudioLogFile&) = delete;
    AudioLogFile& operator=(const AudioLogFile&) = delete;
    // Writes what is already logged and streams the rest; false (error set) when the file
    // cannot be written or is one of the run's inputs (the settings store, the script). An
    // empty path does nothing.
    bool open(const std::string& path, std::string& error, const std::string& script = "");
    // False (error set) once a line could not be written.
    bool ok(std::string& error) const;
    // Flushes and closes the file; false (error set) when any of it could not be written.
    bool close(std::string& error);

private:
    std::string failure() const;

    FILE* m_file = nullptr;
    std::string m_path;
};

}  // namespace desktop

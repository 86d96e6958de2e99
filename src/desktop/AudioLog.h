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
    // cannot be written. An empty path does nothing.
    bool open(const std::string& path, std::string& error);
    void close();

private:
    FILE* m_file = nullptr;
};

}  // namespace desktop

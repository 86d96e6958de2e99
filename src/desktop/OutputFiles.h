// What the desktop tools read before they write: a script is read only when it is a regular
// file of sane size, and no output (a shot, the audio log) may be one of the run's inputs (the
// settings store, its companion files, the running script).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace desktop {

constexpr long long kMaxScriptBytes = 64ll << 20;

// Reads a script: a regular file (not a folder, pipe or device) of at most kMaxScriptBytes.
// False with the reason ("FILE: is a folder") otherwise.
bool readScriptFile(const std::string& path, std::string& text, std::string& error);

class InputFiles {
public:
    // The settings store of the data folder (settings.db, its -wal, -shm and -journal files and
    // the copies moved aside as .corrupt).
    void addStore(const std::string& dataDir);
    void addScript(const std::string& path);
    // What writing output would overwrite ("the settings store", "the script"), "" for nothing.
    // The same file is found by device and inode where it exists, else by its canonical path.
    std::string overwrittenBy(const std::string& output) const;

private:
    std::string m_storeDir;                                    // canonical
    std::vector<std::pair<std::string, std::string>> m_files;  // canonical path, what it is
};

// The inputs of every run: the store of the data folder the options chose, and the script.
InputFiles runInputs(const std::string& script);

}  // namespace desktop

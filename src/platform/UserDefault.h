// The key-value settings store on SQLite: integers and booleans by text key.
//
// Every set is committed at once. The file is settings.db in $QUORRIN_DATA_DIR, else
// $XDG_DATA_HOME/quorrin, else ~/.local/share/quorrin (or the folder given to setDataDir).
// A file that is not a readable store is moved aside (its name plus ".corrupt") with one
// console line, and play goes on with the defaults. When the folder cannot be written the
// store keeps its values in memory for the run, with one console line.
#pragma once

#include <functional>
#include <map>
#include <string>

namespace stage {

class UserDefault {
public:
    static UserDefault* getInstance();
    static void setDataDir(const std::string& dir); // before the first getInstance ("" = default)
    static std::string dataDir();                  // the folder the store uses (see above)
    static void destroyInstance();                 // closes the store (tests reopen it)
    // Called after each change committed to the file (the browser host writes its folder
    // back to the page's storage then). An empty function removes it.
    static void setCommitListener(std::function<void()> listener);

    int getIntegerForKey(const char* key, int defaultValue = 0);
    void setIntegerForKey(const char* key, int value);
    bool getBoolForKey(const char* key, bool defaultValue = false);
    void setBoolForKey(const char* key, bool value);
    bool hasKey(const char* key);
    const std::string& getFilePath() const { return m_path; }
    bool isPersistent() const { return m_db != nullptr; }  // false when kept in memory only

private:
    UserDefault();
    ~UserDefault();
    bool open();
    bool readValue(const char* key, long long& out);
    void writeValue(const char* key, long long value);
    void closeFile();
    void loadReadOnly();
    void moveAside();

    std::string m_path;
    void* m_db = nullptr;                          // sqlite3*
    void* m_select = nullptr;                      // sqlite3_stmt*: value by key
    void* m_upsert = nullptr;                      // sqlite3_stmt*: set value of key
    // Values not in the file: all of them when the file cannot be opened, else those whose
    // write failed (they win over the file for the rest of the run).
    std::map<std::string, long long> m_memory;
    bool m_writeFailureReported = false;
};

}  // namespace stage

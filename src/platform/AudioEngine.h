// Sound effects and one looping music channel over SDL_mixer, with a log of every request.
//
// The log records the director's total time, what was asked, the file (relative to the asset
// root when it lies under it) and a volume where one is set. Without an audio device (or
// before one is opened) the engine still keeps the log and the playing state.
//
// Preloading only queues a sound: once the first frame is drawn (startPrefetch) a loader
// thread reads the queued files into memory, in order, so that no frame waits on the disk.
// A sound is decoded to the device's format when it is first played (only the sounds that
// are played take that room); one asked for before the loader has read it is read at once (or,
// when the loader is on it, waited for), so nothing sounds later than it is asked for. An
// effect that has not been played for a while is let go again (the director asks every
// second): its file's bytes stay, so the next play decodes it anew without the disk.
#pragma once

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace stage {

struct AudioLogEntry {
    float time;            // director's total time, seconds
    std::string what;      // preload-effect, preload-music, effect, music, music-stop, music-pause,
                           // music-resume, effects-stop, music-volume, effects-volume
    std::string file;      // empty where none
    float volume;          // < 0 where none
    // "2.517 effect sfx/Ready.ogg", "9.100 music-volume 0.0"; music-stop, music-pause and
    // music-resume name the current music when there is one, effects-stop names no file.
    std::string line() const;
};

class AudioEngine {
public:
    static AudioEngine* getInstance();
    static AudioEngine* existingInstance();        // null when none was made
    // Closes the device and forgets everything, the log too; the next getInstance starts anew.
    static void destroyInstance();
    // Opens the audio device; false (one console line) when there is none. Optional: every
    // call works without a device. Sounds preloaded before it opens are loaded then, and the
    // music asked for before it starts.
    bool openDevice();
    // The device is opened by the first effect or music played, or else by openPendingDevice,
    // whichever comes first: a host draws its first frame before the wait a sound device can
    // take (tens of milliseconds, longer on a machine without one), and no sound waits for it.
    void openDeviceLater() {
        m_held = false;
        m_openLater = !m_device;
    }
    bool openPendingDevice() { return m_openLater || !m_heldEffects.empty() ? openDevice() : m_device; }
    // A host that launches the game or steps its first frame on a thread of its own, before it
    // may open the device, holds the device until then: nothing opens it, the effects asked
    // meanwhile wait and play when it opens (the music asked starts then, as without a device).
    // Ended by openDeviceLater.
    void holdDevice() { m_held = !m_device; }
    // Frees the loaded sounds and closes the device (the log and the playing state stay).
    void closeDevice();
    bool hasDevice() const { return m_device; }
    // Starts decoding the preloaded sounds in the background (with a device; once).
    void startPrefetch();
    // Where there are no threads (the browser), the sound's work waits in a queue instead and
    // the host does one piece of it between two frames: doing it all when the device opens
    // would hold the page for the time of all of it. The device opens alone; the music that
    // was asked for before it starts in the first piece, then each preloaded music is opened,
    // then each preloaded effect decoded. A sound played before its turn is loaded then, as is
    // a music asked for anew before the first piece. False when nothing waits.
    bool loadOnePending();
    // Sounds load between frames (above) instead of on the loader thread; set before the
    // device opens. The default is whether the platform has threads.
    void setLoadBetweenFrames(bool on) { m_betweenFrames = on; }
    bool loadsBetweenFrames() const { return m_betweenFrames; }

    void preloadEffect(const std::string& path);
    // The mixer channel, or -1 when nothing sounds (no device, unreadable file).
    int playEffect(const std::string& path, bool loop = false);
    void stopAllEffects();
    // Lets go of the decoded effects last played before `time` (director time) that no channel
    // plays now. The director calls it once a second with kEffectRestSeconds ago.
    static constexpr double kEffectRestSeconds = 5;
    void releaseEffectsNotPlayedSince(double time);
    size_t decodedEffectCount() const;             // effects held decoded now
    void setEffectsVolume(float v);                // volumes are clamped to 0..1
    float getEffectsVolume() const { return m_effectsVolume; }

    void preloadBackgroundMusic(const std::string& path);
    void playBackgroundMusic(const std::string& path, bool loop = true);
    void stopBackgroundMusic(bool releaseData = false);
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    bool isBackgroundMusicPlaying() const;         // started and not stopped (paused counts)
    bool isBackgroundMusicPaused() const { return m_musicPaused; }
    const std::string& currentMusic() const { return m_musicFile; }
    void setBackgroundMusicVolume(float v);
    float getBackgroundMusicVolume() const { return m_musicVolume; }

    // The log in memory holds the most recent requests: at least the last getLogLimit() of
    // them, and never more than a quarter more (a long session must not grow it for ever; a
    // file given to setLogFile gets every entry). A limit of 0 keeps every entry.
    static constexpr size_t kDefaultLogLimit = 10000;
    const std::vector<AudioLogEntry>& getLog() const { return m_log; }
    void clearLog() { m_log.clear(); }
    void setLogLimit(size_t entries) { m_logLimit = entries; }
    size_t getLogLimit() const { return m_logLimit; }
    void writeLog(FILE* out) const;                // one line per entry
    // Also streams each entry as it comes (may be null); logFileError() is the errno of the
    // first line that could not be written to it, 0 while all went well.
    void setLogFile(FILE* out) {
        m_logFile = out;
        m_logFileError = 0;
    }
    int logFileError() const { return m_logFileError; }

private:
    AudioEngine();
    void log(const char* what, const std::string& file, float volume = -1);
    std::string relative(const std::string& path) const;
    void* chunkFor(const std::string& fullPath);
    void* musicFor(const std::string& fullPath);
    // The file's bytes as the loader read them (waited for when it reads them now); false
    // when it has not (never queued, or taken off the queue now: the caller reads the file).
    bool claimPrefetched(const std::string& fullPath, std::vector<unsigned char>& bytes);
    void queuePrefetch(const std::string& fullPath);
    void preloadNow(const std::string& fullPath, bool music);
    int startEffect(const std::string& fullPath, bool loop);
    void startCurrentMusic();
    void stopLoader();
    void loaderLoop();

    bool m_device = false;
    bool m_openLater = false;                      // opened at the first sound played
    bool m_held = false;                           // see holdDevice
    std::vector<std::pair<std::string, bool>> m_heldEffects;  // full path, looped
    std::map<std::string, void*> m_chunks;         // Mix_Chunk* by full path
    std::map<std::string, std::vector<unsigned char>> m_effectBytes;  // the files of decoded effects
    std::map<std::string, double> m_effectPlayedAt;  // director time of each effect's last play
    std::map<std::string, void*> m_musics;         // Mix_Music* by full path
    std::set<std::string> m_pendingEffects, m_pendingMusics;  // preloaded with no device yet
    bool m_betweenFrames;                          // see setLoadBetweenFrames
    bool m_musicDue = false;                       // the current music starts at the next piece
    std::deque<std::string> m_toDecode, m_toOpen;  // preloaded effects and musics, between frames
    std::map<std::string, std::vector<unsigned char>> m_musicBytes;  // what a Mix_Music streams from
    std::string m_musicFile;
    bool m_musicPlaying = false, m_musicPaused = false;
    float m_effectsVolume = 1, m_musicVolume = 1;
    std::vector<AudioLogEntry> m_log;
    size_t m_logLimit = kDefaultLogLimit;
    FILE* m_logFile = nullptr;
    int m_logFileError = 0;
    // The loader: its queue, the sound it decodes now and what it finished, under m_mutex.
    std::thread m_loader;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::string> m_queue;
    std::string m_loading;
    std::map<std::string, std::vector<unsigned char>> m_read;  // files read, not yet claimed
    std::map<std::string, bool> m_unreadable;
    bool m_stopLoader = false;
};

}  // namespace stage

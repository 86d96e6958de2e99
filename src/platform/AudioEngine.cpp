#include "platform/AudioEngine.h"

#include <SDL.h>
#include <SDL_mixer.h>

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

#include <cerrno>
#include <cmath>

#include "platform/Director.h"
#include "platform/FileUtils.h"

namespace stage {

namespace {

// The browser build runs on one thread: there the loader is not started and sounds load as
// they are preloaded.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kHasThreads = false;
#else
constexpr bool kHasThreads = true;
#endif

AudioEngine* s_instance = nullptr;

float clampVolume(float v) {
    if (std::isnan(v) || v < 0) return 0;
    return v > 1 ? 1 : v;
}

int mixerVolume(float v) { return static_cast<int>(std::lround(clampVolume(v) * MIX_MAX_VOLUME)); }

#ifndef __EMSCRIPTEN__
void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}
#endif

// The ALSA library prints its own lines to standard error for every device it tries and cannot
// open; the game says once, in its own line, that it plays without sound. Its message handler is
// set to one that prints nothing, in the library SDL uses (already loaded, or loaded here and
// kept for SDL); without the library there is nothing to quiet.
void quietAlsa() {
#ifndef __EMSCRIPTEN__
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    static const bool done = [] {
        void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_GLOBAL);
        if (!alsa) return false;
        auto setHandler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
        if (setHandler) setHandler(ignoreAlsaMessage);
        return true;
    }();
    (void)done;
#endif
}

}  // namespace

std::string AudioLogEntry::line() const {
    char number[48];
    std::snprintf(number, sizeof number, "%.3f", static_cast<double>(time));
    std::string out = number;
    out += ' ';
    out += what;
    if (!file.empty()) {
        out += ' ';
        out += file;
    }
    if (volume >= 0) {
        std::snprintf(number, sizeof number, " %.1f", static_cast<double>(volume));
        out += number;
    }
    return out;
}

AudioEngine::AudioEngine() : m_betweenFrames(!kHasThreads) {}

AudioEngine* AudioEngine::getInstance() {
    if (!s_instance) s_instance = new AudioEngine();
    return s_instance;
}

AudioEngine* AudioEngine::existingInstance() {
    return s_instance;
}

void AudioEngine::destroyInstance() {
    if (!s_instance) return;
    s_instance->closeDevice();
    delete s_instance;
    s_instance = nullptr;
}

bool AudioEngine::openDevice() {
    m_openLater = false;
    m_held = false;
    std::vector<std::pair<std::string, bool>> held;
    held.swap(m_heldEffects);
    if (m_device) return true;
    quietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::printf("No audio device (%s): playing without sound\n", SDL_GetError());
        std::fflush(stdout);
        return false;
    }
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        std::printf("No audio device (%s): playing without sound\n", Mix_GetError());
        std::fflush(stdout);
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    m_device = true;
    Mix_AllocateChannels(16);
    Mix_Volume(-1, mixerVolume(m_effectsVolume));
    Mix_VolumeMusic(mixerVolume(m_musicVolume));
    // Sounds preloaded before the device was there are loaded now; the music asked for starts
    // (between frames: at the first piece, its opening being the longest part of the start).
    for (const std::string& path : m_pendingEffects) preloadNow(path, false);
    for (const std::string& path : m_pendingMusics) preloadNow(path, true);
    m_pendingEffects.clear();
    m_pendingMusics.clear();
    if (m_musicPlaying && !m_musicFile.empty()) {
        if (m_betweenFrames) m_musicDue = true;
        else startCurrentMusic();
    }
    for (const auto& [path, loop] : held) startEffect(path, loop);
    return true;
}

// The music asked for while there was no device, looped as the game's themes are.
void AudioEngine::startCurrentMusic() {
    if (auto* music = static_cast<Mix_Music*>(musicFor(FileUtils::getInstance()->fullPathForFilename(m_musicFile)))) {
        Mix_PlayMusic(music, -1);
        if (m_musicPaused) Mix_PauseMusic();
    }
}

void AudioEngine::closeDevice() {
    m_openLater = false;
    m_held = false;
    m_heldEffects.clear();
    m_musicDue = false;
    if (!m_device) return;
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    stopLoader();
    for (auto& [path, chunk] : m_chunks)
        if (chunk) Mix_FreeChunk(static_cast<Mix_Chunk*>(chunk));
    for (auto& [path, music] : m_musics)
        if (music) Mix_FreeMusic(static_cast<Mix_Music*>(music));
    m_chunks.clear();
    m_effectBytes.clear();
    m_effectPlayedAt.clear();
    m_musics.clear();
    m_musicBytes.clear();
    m_toDecode.clear();
    m_toOpen.clear();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m_device = false;
}

std::string AudioEngine::relative(const std::string& path) const {
    const std::string& root = FileUtils::getInstance()->getAssetRoot();
    if (!root.empty() && path.size() > root.size() && path.compare(0, root.size(), root) == 0) {
        if (root.back() == '/') return path.substr(root.size());
        if (path[root.size()] == '/') return path.substr(root.size() + 1);
    }
    return path;
}

void AudioEngine::log(const char* what, const std::string& file, float volume) {
    AudioLogEntry entry{Director::getInstance()->getTotalTime(), what, file.empty() ? file : relative(file), volume};
    if (m_logFile) {
        errno = 0;
        if ((std::fprintf(m_logFile, "%s\n", entry.line().c_str()) < 0 || std::fflush(m_logFile) != 0) &&
            m_logFileError == 0)
            m_logFileError = errno ? errno : EIO;
    }
    // Past the limit the oldest entries go, a batch at a time.
    if (m_logLimit > 0 && m_log.size() >= m_logLimit + m_logLimit / 4)
        m_log.erase(m_log.begin(), m_log.begin() + long(m_log.size() - m_logLimit + 1));
    m_log.push_back(std::move(entry));
}

namespace {

// The whole file, or nothing.
std::vector<unsigned char> readWhole(const std::string& path) {
    std::vector<unsigned char> bytes;
    if (SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb")) {
        const Sint64 size = SDL_RWsize(file);
        if (size > 0 && size < (Sint64(1) << 30)) {
            bytes.resize(size_t(size));
            if (SDL_RWread(file, bytes.data(), 1, bytes.size()) != bytes.size()) bytes.clear();
        }
        SDL_RWclose(file);
    }
    return bytes;
}

}  // namespace

// Decoded from the file's bytes, which stay for a decoding again after the effect was let go;
// a file that cannot be read or decoded is remembered as such (null) and stays silent.
void* AudioEngine::chunkFor(const std::string& fullPath) {
    if (!m_device) return nullptr;
    auto found = m_chunks.find(fullPath);
    if (found != m_chunks.end()) return found->second;
    std::vector<unsigned char>& bytes = m_effectBytes[fullPath];
    if (bytes.empty() && !claimPrefetched(fullPath, bytes)) bytes = readWhole(fullPath);
    Mix_Chunk* chunk = nullptr;
    if (!bytes.empty())
        chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1);  // decoded into its own buffer
    if (!chunk) m_effectBytes.erase(fullPath);
    m_chunks[fullPath] = chunk;
    return chunk;
}

void AudioEngine::releaseEffectsNotPlayedSince(double time) {
    if (!m_device) return;
    std::set<Mix_Chunk*> sounding;
    for (int channel = 0, n = Mix_AllocateChannels(-1); channel < n; ++channel)
        if (Mix_Playing(channel)) sounding.insert(Mix_GetChunk(channel));
    for (auto it = m_chunks.begin(); it != m_chunks.end();) {
        Mix_Chunk* chunk = static_cast<Mix_Chunk*>(it->second);
        const auto played = m_effectPlayedAt.find(it->first);
        const bool resting = played == m_effectPlayedAt.end() || played->second < time;
        // A file that could not be read stays remembered as silent.
        if (chunk && resting && !sounding.count(chunk)) {
            Mix_FreeChunk(chunk);
            it = m_chunks.erase(it);
        } else {
            ++it;
        }
    }
}

size_t AudioEngine::decodedEffectCount() const {
    size_t n = 0;
    for (const auto& entry : m_chunks) n += entry.second != nullptr;
    return n;
}

void* AudioEngine::musicFor(const std::string& fullPath) {
    if (!m_device) return nullptr;
    auto found = m_musics.find(fullPath);
    if (found != m_musics.end()) return found->second;
    std::vector<unsigned char> bytes;
    Mix_Music* music = nullptr;
    bool read = claimPrefetched(fullPath, bytes);
    // Between frames the file is read whole here, as the loader would: the mixer then tells its
    // kind by its first bytes, not by its name (the page carries its themes as Ogg under the
    // names of the desktop's MP3s), and streams it from memory.
    if (!read && m_betweenFrames) {
        bytes = readWhole(fullPath);
        read = true;
    }
    if (!read) {
        music = Mix_LoadMUS(fullPath.c_str());
    } else if (!bytes.empty()) {
        // Music is decoded as it plays, from the bytes kept beside it.
        std::vector<unsigned char>& kept = m_musicBytes[fullPath];
        kept.swap(bytes);
        music = Mix_LoadMUS_RW(SDL_RWFromConstMem(kept.data(), int(kept.size())), 1);
        if (!music) m_musicBytes.erase(fullPath);
    }
    m_musics[fullPath] = music;
    return music;
}

void AudioEngine::queuePrefetch(const std::string& fullPath) {
    if (!m_device || m_chunks.count(fullPath) || m_musics.count(fullPath)) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_read.count(fullPath) || m_unreadable.count(fullPath) || m_loading == fullPath) return;
    for (const std::string& queued : m_queue)
        if (queued == fullPath) return;
    m_queue.push_back(fullPath);
    m_changed.notify_all();
}

bool AudioEngine::claimPrefetched(const std::string& fullPath, std::vector<unsigned char>& bytes) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return m_loading != fullPath; });
    if (auto done = m_read.find(fullPath); done != m_read.end()) {
        bytes.swap(done->second);
        m_read.erase(done);
        return true;
    }
    if (auto bad = m_unreadable.find(fullPath); bad != m_unreadable.end()) {
        m_unreadable.erase(bad);
        bytes.clear();
        return true;                               // known not to be there: silent
    }
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it)
        if (*it == fullPath) {
            m_queue.erase(it);                     // read by the caller, now
            break;
        }
    return false;
}

// A preloaded sound with the device open: queued for the loader thread, or, between frames,
// for a piece of its own.
void AudioEngine::preloadNow(const std::string& fullPath, bool music) {
    if (!m_betweenFrames) queuePrefetch(fullPath);
    else (music ? m_toOpen : m_toDecode).push_back(fullPath);
}

bool AudioEngine::loadOnePending() {
    if (!m_device) return false;
    if (m_musicDue) {
        m_musicDue = false;
        if (m_musicPlaying && !m_musicFile.empty()) {
            startCurrentMusic();
            return true;
        }
    }
    // The musics first: opening one is the longest part of its start, and a screen starts its
    // music at a time of its own, an effect mostly at a touch. Skipped when played meanwhile.
    while (!m_toOpen.empty()) {
        const std::string path = m_toOpen.front();
        m_toOpen.pop_front();
        if (m_musics.count(path)) continue;
        musicFor(path);
        return true;
    }
    while (!m_toDecode.empty()) {
        const std::string path = m_toDecode.front();
        m_toDecode.pop_front();
        if (m_chunks.count(path)) continue;
        chunkFor(path);
        return true;
    }
    return false;
}

void AudioEngine::startPrefetch() {
    if (m_betweenFrames || !m_device || m_loader.joinable()) return;
    m_stopLoader = false;
    m_loader = std::thread([this] { loaderLoop(); });
}

// Reads whole files; the mixer is not touched off the frame thread.
void AudioEngine::loaderLoop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopLoader || !m_queue.empty(); });
        if (m_stopLoader) {
            lock.unlock();
            SDL_TLSCleanup();                      // SDL's error text of this thread
            return;
        }
        m_loading = m_queue.front();
        m_queue.pop_front();
        const std::string path = m_loading;
        lock.unlock();
        std::vector<unsigned char> bytes = readWhole(path);
        const bool ok = !bytes.empty();
        lock.lock();
        if (ok)
            m_read[path].swap(bytes);
        else
            m_unreadable[path] = true;
        m_loading.clear();
        m_changed.notify_all();
    }
}

// Stops the loader and lets go of what it read that nobody claimed.
void AudioEngine::stopLoader() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopLoader = true;
        m_queue.clear();
    }
    m_changed.notify_all();
    if (m_loader.joinable()) m_loader.join();
    m_read.clear();
    m_unreadable.clear();
    m_stopLoader = false;
}

void AudioEngine::preloadEffect(const std::string& path) {
    log("preload-effect", path);
    const std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    if (m_device) preloadNow(full, false);
    else m_pendingEffects.insert(full);
}

int AudioEngine::playEffect(const std::string& path, bool loop) {
    log("effect", path);
    const std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    if (m_held) {
        m_heldEffects.emplace_back(full, loop);
        return -1;
    }
    if (m_openLater) openDevice();
    return startEffect(full, loop);
}

int AudioEngine::startEffect(const std::string& full, bool loop) {
    auto* chunk = static_cast<Mix_Chunk*>(chunkFor(full));
    if (!chunk) return -1;
    m_effectPlayedAt[full] = Director::getInstance()->getTotalTime();
    return Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
}

void AudioEngine::stopAllEffects() {
    log("effects-stop", std::string());
    if (m_device) Mix_HaltChannel(-1);
}

void AudioEngine::setEffectsVolume(float v) {
    m_effectsVolume = clampVolume(v);
    log("effects-volume", std::string(), m_effectsVolume);
    if (m_device) Mix_Volume(-1, mixerVolume(m_effectsVolume));
}

void AudioEngine::preloadBackgroundMusic(const std::string& path) {
    log("preload-music", path);
    const std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    if (m_device) preloadNow(full, true);
    else m_pendingMusics.insert(full);
}

void AudioEngine::playBackgroundMusic(const std::string& path, bool loop) {
    log("music", path);
    if (m_openLater) openDevice();
    m_musicDue = false;                            // this one starts now
    m_musicFile = relative(FileUtils::getInstance()->fullPathForFilename(path));
    m_musicPlaying = true;
    m_musicPaused = false;
    if (auto* music = static_cast<Mix_Music*>(musicFor(FileUtils::getInstance()->fullPathForFilename(path))))
        Mix_PlayMusic(music, loop ? -1 : 1);
}

void AudioEngine::stopBackgroundMusic(bool releaseData) {
    log("music-stop", m_musicPlaying ? m_musicFile : std::string());
    if (m_device) {
        Mix_HaltMusic();
        if (releaseData && !m_musicFile.empty()) {
            auto found = m_musics.find(FileUtils::getInstance()->fullPathForFilename(m_musicFile));
            if (found != m_musics.end()) {
                if (found->second) Mix_FreeMusic(static_cast<Mix_Music*>(found->second));
                m_musicBytes.erase(found->first);
                m_musics.erase(found);
            }
        }
    }
    m_musicPlaying = false;
    m_musicPaused = false;
}

void AudioEngine::pauseBackgroundMusic() {
    log("music-pause", m_musicPlaying ? m_musicFile : std::string());
    if (!m_musicPlaying) return;
    m_musicPaused = true;
    if (m_device) Mix_PauseMusic();
}

void AudioEngine::resumeBackgroundMusic() {
    log("music-resume", m_musicPlaying ? m_musicFile : std::string());
    if (!m_musicPlaying || !m_musicPaused) return;
    m_musicPaused = false;
    if (m_device) Mix_ResumeMusic();
}

bool AudioEngine::isBackgroundMusicPlaying() const { return m_musicPlaying; }

void AudioEngine::setBackgroundMusicVolume(float v) {
    m_musicVolume = clampVolume(v);
    log("music-volume", std::string(), m_musicVolume);
    if (m_device) Mix_VolumeMusic(mixerVolume(m_musicVolume));
}

void AudioEngine::writeLog(FILE* out) const {
    if (!out) return;
    for (const auto& entry : m_log) std::fprintf(out, "%s\n", entry.line().c_str());
    std::fflush(out);
}

}  // namespace stage

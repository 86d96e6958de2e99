#include "platform/AudioEngine.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>

#include "platform/Director.h"
#include "platform/FileUtils.h"

namespace stage {

namespace {

AudioEngine* s_instance = nullptr;

float clampVolume(float v) {
    if (std::isnan(v) || v < 0) return 0;
    return v > 1 ? 1 : v;
}

int mixerVolume(float v) { return static_cast<int>(std::lround(clampVolume(v) * MIX_MAX_VOLUME)); }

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

AudioEngine* AudioEngine::getInstance() {
    if (!s_instance) s_instance = new AudioEngine();
    return s_instance;
}

bool AudioEngine::openDevice() {
    if (m_device) return true;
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
    // Music asked for before the device was there starts now.
    if (m_musicPlaying && !m_musicFile.empty()) {
        if (auto* music = static_cast<Mix_Music*>(musicFor(FileUtils::getInstance()->fullPathForFilename(m_musicFile)))) {
            Mix_PlayMusic(music, -1);
            if (m_musicPaused) Mix_PauseMusic();
        }
    }
    return true;
}

void AudioEngine::closeDevice() {
    if (!m_device) return;
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    stopLoader();
    for (auto& [path, chunk] : m_chunks)
        if (chunk) Mix_FreeChunk(static_cast<Mix_Chunk*>(chunk));
    for (auto& [path, music] : m_musics)
        if (music) Mix_FreeMusic(static_cast<Mix_Music*>(music));
    m_chunks.clear();
    m_musics.clear();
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
        std::fprintf(m_logFile, "%s\n", entry.line().c_str());
        std::fflush(m_logFile);
    }
    m_log.push_back(std::move(entry));
}

// Loaded once per file; a file that cannot be read is remembered as such (null) and stays silent.
void* AudioEngine::chunkFor(const std::string& fullPath) {
    if (!m_device) return nullptr;
    auto found = m_chunks.find(fullPath);
    if (found != m_chunks.end()) return found->second;
    void* chunk = nullptr;
    if (!claimPrefetched(fullPath, false, chunk)) chunk = Mix_LoadWAV(fullPath.c_str());
    m_chunks[fullPath] = chunk;
    return chunk;
}

void* AudioEngine::musicFor(const std::string& fullPath) {
    if (!m_device) return nullptr;
    auto found = m_musics.find(fullPath);
    if (found != m_musics.end()) return found->second;
    void* music = nullptr;
    if (!claimPrefetched(fullPath, true, music)) music = Mix_LoadMUS(fullPath.c_str());
    m_musics[fullPath] = music;
    return music;
}

void AudioEngine::queuePrefetch(const std::string& fullPath, bool music) {
    if (!m_device || (music ? m_musics.count(fullPath) : m_chunks.count(fullPath))) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto& loaded = music ? m_loadedMusics : m_loadedChunks;
    if (loaded.count(fullPath) || (m_loading == fullPath && m_loadingMusic == music)) return;
    for (const Prefetch& p : m_queue)
        if (p.path == fullPath && p.music == music) return;
    m_queue.push_back(Prefetch{fullPath, music});
    m_changed.notify_all();
}

bool AudioEngine::claimPrefetched(const std::string& fullPath, bool music, void*& out) {
    std::unique_lock<std::mutex> lock(m_mutex);
    auto& loaded = music ? m_loadedMusics : m_loadedChunks;
    m_changed.wait(lock, [&] { return !(m_loading == fullPath && m_loadingMusic == music); });
    auto done = loaded.find(fullPath);
    if (done != loaded.end()) {
        out = done->second;
        loaded.erase(done);
        return true;
    }
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it)
        if (it->path == fullPath && it->music == music) {
            m_queue.erase(it);                     // loaded by the caller, now
            break;
        }
    return false;
}

void AudioEngine::startPrefetch() {
    if (!m_device || m_loader.joinable()) return;
    m_stopLoader = false;
    m_loader = std::thread([this] { loaderLoop(); });
}

void AudioEngine::loaderLoop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopLoader || !m_queue.empty(); });
        if (m_stopLoader) return;
        const Prefetch job = m_queue.front();
        m_queue.pop_front();
        m_loading = job.path;
        m_loadingMusic = job.music;
        lock.unlock();
        // Decoding only: SDL_mixer plays nothing of it until the frame thread hands it over.
        void* sound = job.music ? static_cast<void*>(Mix_LoadMUS(job.path.c_str()))
                                : static_cast<void*>(Mix_LoadWAV(job.path.c_str()));
        lock.lock();
        (job.music ? m_loadedMusics : m_loadedChunks)[job.path] = sound;
        m_loading.clear();
        m_changed.notify_all();
    }
}

// Stops the loader and frees what it loaded that nobody claimed.
void AudioEngine::stopLoader() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopLoader = true;
        m_queue.clear();
    }
    m_changed.notify_all();
    if (m_loader.joinable()) m_loader.join();
    for (auto& [path, chunk] : m_loadedChunks)
        if (chunk) Mix_FreeChunk(static_cast<Mix_Chunk*>(chunk));
    for (auto& [path, music] : m_loadedMusics)
        if (music) Mix_FreeMusic(static_cast<Mix_Music*>(music));
    m_loadedChunks.clear();
    m_loadedMusics.clear();
    m_stopLoader = false;
}

void AudioEngine::preloadEffect(const std::string& path) {
    log("preload-effect", path);
    queuePrefetch(FileUtils::getInstance()->fullPathForFilename(path), false);
}

int AudioEngine::playEffect(const std::string& path, bool loop) {
    log("effect", path);
    auto* chunk = static_cast<Mix_Chunk*>(chunkFor(FileUtils::getInstance()->fullPathForFilename(path)));
    if (!chunk) return -1;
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
    queuePrefetch(FileUtils::getInstance()->fullPathForFilename(path), true);
}

void AudioEngine::playBackgroundMusic(const std::string& path, bool loop) {
    log("music", path);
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

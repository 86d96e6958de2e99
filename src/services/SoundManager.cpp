// Effects and music through the platform's audio player, obeying the options popup's switches.
#include "services/SoundManager.h"

#include "platform/AudioEngine.h"
#include "platform/FileUtils.h"
#include "screens/OptionLayer.h"

namespace {

// Preloaded in this order; "sfx/Go.ogg" and "sfx/MissionComplete.ogg" load on first use.
const char* const kEffects[] = {
    "sfx/BackSound.ogg",   "sfx/bonus_1.ogg",       "sfx/bonus_2.ogg",   "sfx/bonus_3.ogg",
    "sfx/bonus_4.ogg",     "sfx/BrickGameOver.ogg", "sfx/BrickMove.ogg", "sfx/BrickRotate.wav",
    "sfx/BrickScore.wav",  "sfx/BrickStop.wav",     "sfx/fastDown.wav",  "sfx/Ready.ogg",
    "sfx/SelectSound.ogg", "sfx/star_1.ogg",        "sfx/star_2.ogg",    "sfx/star_3.ogg",
    "sfx/time_beep.ogg",   "sfx/time_tick.ogg",     "sfx/Gameover.ogg",  "sfx/TitleSFX.ogg",
    "sfx/Move.ogg",
};
const char* const kMusic[] = {"sfx/TitleTheme.mp3", "sfx/GamePlayTheme.mp3"};

std::string fullPath(const char* file) {
    return stage::FileUtils::getInstance()->fullPathForFilename(file);
}

}  // namespace

SoundManager* SoundManager::m_sInstance = nullptr;

// The single instance; preloads every sound the first time.
SoundManager* SoundManager::getInstance() {
    if (!m_sInstance) m_sInstance = new SoundManager();
    return m_sInstance;
}

void SoundManager::destroyInstance() {
    delete m_sInstance;
    m_sInstance = nullptr;
}

SoundManager::SoundManager() {
    SMLoadSound();
}

// Preloads the effects, then the two themes, and sets both volumes to full.
void SoundManager::SMLoadSound() {
    stage::AudioEngine* audio = stage::AudioEngine::getInstance();
    for (const char* file : kEffects) audio->preloadEffect(fullPath(file));
    for (const char* file : kMusic) audio->preloadBackgroundMusic(fullPath(file));
    audio->setEffectsVolume(1.0f);
    audio->setBackgroundMusicVolume(1.0f);
}

// Plays an effect once if the effects switch is on.
void SoundManager::SMPlaySoundE(const char* file) {
    if (!file || !OptionLayer::getInstance()->m_sfx) return;
    stage::AudioEngine::getInstance()->playEffect(fullPath(file), false);
}

// SMPlaySoundE as a step of an action sequence; the node is ignored.
void SoundManager::SMPlaySound(stage::Node*, void* file) {
    SMPlaySoundE(static_cast<const char*>(file));
}

// Starts a looped theme if the music switch is on and no music is playing.
void SoundManager::SMPlayMusicE(const char* file) {
    if (!file || !OptionLayer::getInstance()->m_music) return;
    stage::AudioEngine* audio = stage::AudioEngine::getInstance();
    if (audio->isBackgroundMusicPlaying()) return;
    audio->playBackgroundMusic(fullPath(file), true);
}

// SMPlayMusicE as a step of an action sequence; the node is ignored.
void SoundManager::SMPlayMusic(stage::Node*, void* file) {
    SMPlayMusicE(static_cast<const char*>(file));
}

// Stops the music (it stays loaded) and cuts every effect still sounding; ignores the switches.
void SoundManager::SMStopMusic() {
    stage::AudioEngine* audio = stage::AudioEngine::getInstance();
    audio->stopBackgroundMusic(false);
    audio->stopAllEffects();
}

// The options popup turns music on and off by volume.
void SoundManager::SetVolume(float v) {
    stage::AudioEngine::getInstance()->setBackgroundMusicVolume(v);
}

void SoundManager::SMStopSound(stage::Node*) {}

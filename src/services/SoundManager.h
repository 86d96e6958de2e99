// Sound effects and background music, played only while the matching option is on.
#pragma once

namespace stage {
class Node;
}

class SoundManager {
public:
    static SoundManager* getInstance();  // preloads every sound on creation
    static void destroyInstance();

    void SMLoadSound();
    void SMPlaySoundE(const char* file);              // an effect, once, if effects are on
    void SMPlaySound(stage::Node* node, void* file);  // the same as an action call-back
    void SMPlayMusicE(const char* file);              // looped, if music is on and none plays
    void SMPlayMusic(stage::Node* node, void* file);  // the same as an action call-back
    void SMStopMusic();                               // stops the music, then every effect
    void SetVolume(float v);                          // music volume
    void SMStopSound(stage::Node* node);              // does nothing

private:
    SoundManager();
    static SoundManager* m_sInstance;
};

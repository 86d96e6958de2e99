// The catalogue of pictures drawn many times: block pictures, next-piece previews, the play
// background, digit strips and a few screen pictures. Everything is loaded into the texture
// cache on first use; the cache keeps the textures alive. A picture that cannot be loaded
// leaves its slot null.
#pragma once

namespace stage {
class Texture2D;
}

class TextureManager {
public:
    static TextureManager* getInstance();
    static void destroyInstance();                 // lets go of every picture it holds

    // Block picture of a colour number 1..8 (7 and 8 share one); null for any other number.
    stage::Texture2D* brickTexture(int colour) const;
    // Preview picture of a piece type 0..19; null for any other number.
    stage::Texture2D* nextTexture(int type) const;

    // Slots, in loading order.
    stage::Texture2D* m_brickI = nullptr;
    stage::Texture2D* m_brickL = nullptr;
    stage::Texture2D* m_brickS = nullptr;
    stage::Texture2D* m_brickM = nullptr;
    stage::Texture2D* m_brickN = nullptr;
    stage::Texture2D* m_brickLF = nullptr;
    stage::Texture2D* m_brickNF = nullptr;
    stage::Texture2D* m_nextI = nullptr;
    stage::Texture2D* m_nextL = nullptr;
    stage::Texture2D* m_nextS = nullptr;
    stage::Texture2D* m_nextM = nullptr;
    stage::Texture2D* m_nextN = nullptr;
    stage::Texture2D* m_nextLF = nullptr;
    stage::Texture2D* m_nextNF = nullptr;
    stage::Texture2D* m_next1I = nullptr;
    stage::Texture2D* m_next2I = nullptr;
    stage::Texture2D* m_next2L = nullptr;
    stage::Texture2D* m_next3I = nullptr;
    stage::Texture2D* m_next3L = nullptr;
    stage::Texture2D* m_next5C = nullptr;
    stage::Texture2D* m_next5LL = nullptr;
    stage::Texture2D* m_next5SL = nullptr;
    stage::Texture2D* m_next5SLF = nullptr;
    stage::Texture2D* m_next5T = nullptr;
    stage::Texture2D* m_next5X = nullptr;
    stage::Texture2D* m_next5Z = nullptr;
    stage::Texture2D* m_next5ZF = nullptr;
    stage::Texture2D* m_eye01 = nullptr;
    stage::Texture2D* m_eye02 = nullptr;
    stage::Texture2D* m_eye03 = nullptr;
    stage::Texture2D* m_mouth01 = nullptr;
    stage::Texture2D* m_mouth02 = nullptr;
    stage::Texture2D* m_mouth03 = nullptr;
    stage::Texture2D* m_eyeIn = nullptr;
    stage::Texture2D* m_background = nullptr;
    stage::Texture2D* m_gameOverStar = nullptr;
    stage::Texture2D* m_scoreNumber = nullptr;
    stage::Texture2D* m_bonusNumber = nullptr;
    stage::Texture2D* m_buttons = nullptr;
    stage::Texture2D* m_adventureLevelButton = nullptr;
    stage::Texture2D* m_adventureLevelImage = nullptr;
    stage::Texture2D* m_adventureLevelNumbers = nullptr;

    // One slot of the catalogue: its file and where its handle is kept.
    struct Slot {
        const char* file;
        stage::Texture2D* TextureManager::*texture;
    };
    static const Slot kSlots[];
    static const int kSlotCount;

private:
    TextureManager();
    ~TextureManager();
    static TextureManager* m_sInstance;
};

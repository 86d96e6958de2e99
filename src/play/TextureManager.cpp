// The catalogue of pictures drawn many times, loaded once into the texture cache.
#include "play/TextureManager.h"

#include "platform/Texture2D.h"

using namespace stage;

// Loads a fixed table of pictures through the texture cache when the instance is first asked for,
// and gives them out by slot or by number. Each table row pairs a file with a pointer to the
// member that keeps its texture, so the constructor and the destructor walk the same rows, one
// taking references and the other giving them back. The two lookups turn a game number into one of
// those members and answer null outside their range. Callers only borrow the pointers, since
// destroyInstance gives up the catalogue's references.
TextureManager* TextureManager::m_sInstance = nullptr;

// Loading order of the constructor.
const TextureManager::Slot TextureManager::kSlots[] = {
    {"BrickI.png", &TextureManager::m_brickI},
    {"BrickL.png", &TextureManager::m_brickL},
    {"BrickS.png", &TextureManager::m_brickS},
    {"BrickM.png", &TextureManager::m_brickM},
    {"BrickN.png", &TextureManager::m_brickN},
    {"BrickLF.png", &TextureManager::m_brickLF},
    {"BrickNF.png", &TextureManager::m_brickNF},
    {"NextI.png", &TextureManager::m_nextI},
    {"NextL.png", &TextureManager::m_nextL},
    {"NextS.png", &TextureManager::m_nextS},
    {"NextM.png", &TextureManager::m_nextM},
    {"NextN.png", &TextureManager::m_nextN},
    {"NextLF.png", &TextureManager::m_nextLF},
    {"NextNF.png", &TextureManager::m_nextNF},
    {"Next1I.png", &TextureManager::m_next1I},
    {"Next2I.png", &TextureManager::m_next2I},
    {"Next2L.png", &TextureManager::m_next2L},
    {"Next3I.png", &TextureManager::m_next3I},
    {"Next3L.png", &TextureManager::m_next3L},
    {"Next5C.png", &TextureManager::m_next5C},
    {"Next5LL.png", &TextureManager::m_next5LL},
    {"Next5SL.png", &TextureManager::m_next5SL},
    {"Next5SLF.png", &TextureManager::m_next5SLF},
    {"Next5T.png", &TextureManager::m_next5T},
    {"Next5X.png", &TextureManager::m_next5X},
    {"Next5Z.png", &TextureManager::m_next5Z},
    {"Next5ZF.png", &TextureManager::m_next5ZF},
    {"gfx/Eye_01.png", &TextureManager::m_eye01},
    {"gfx/Eye_02.png", &TextureManager::m_eye02},
    {"gfx/Eye_03.png", &TextureManager::m_eye03},
    {"gfx/Mouth_01.png", &TextureManager::m_mouth01},
    {"gfx/Mouth_02.png", &TextureManager::m_mouth02},
    {"gfx/Mouth_03.png", &TextureManager::m_mouth03},
    {"gfx/Eye_In.png", &TextureManager::m_eyeIn},
    {"gfx/Background.jpg", &TextureManager::m_background},
    {"gfx/GameOverStar.png", &TextureManager::m_gameOverStar},
    {"gfx/ScoreNumber.png", &TextureManager::m_scoreNumber},
    {"gfx/BonusNumber.png", &TextureManager::m_bonusNumber},
    {"gfx/Buttons.png", &TextureManager::m_buttons},
    {"gfx/Adventure_LevelButton.png", &TextureManager::m_adventureLevelButton},
    {"gfx/Adventure_LevelImage.png", &TextureManager::m_adventureLevelImage},
    {"gfx/Adventure_LeveNumbers.png", &TextureManager::m_adventureLevelNumbers},
};
// Worked out from the array, so a new row is counted by itself. It has to stand below the table,
// where the array's size is known.
const int TextureManager::kSlotCount = int(sizeof(kSlots) / sizeof(kSlots[0]));

// The first call loads the whole table before it returns; later calls only hand back the pointer.
TextureManager* TextureManager::getInstance() {
    if (!m_sInstance) m_sInstance = new TextureManager();
    return m_sInstance;
}

void TextureManager::destroyInstance() {
    delete m_sInstance;
    // Cleared so that the next getInstance builds a new catalogue instead of returning the deleted
    // one. A second call in a row deletes null, which does nothing.
    m_sInstance = nullptr;
}

TextureManager::~TextureManager() {
    // Slots left null by a failed load are skipped; the others give back the one reference the
    // constructor took.
    for (const Slot& slot : kSlots)
        if (Texture2D* texture = this->*slot.texture) texture->release();
}

// Loads every picture of the table, in order; a missing one leaves its slot null.
TextureManager::TextureManager() {
    TextureCache* cache = TextureCache::getInstance();
    // The catalogue keeps its pictures for the life of the process, whatever screen is shown.
    for (const Slot& slot : kSlots) {
        Texture2D* texture = cache->addImage(slot.file);
        // The catalogue's own reference. Without it the slot would dangle once the cache let go of
        // the picture.
        if (texture) texture->retain();
        // The row holds a pointer to member, so this writes the field the row names, null
        // included.
        this->*slot.texture = texture;
    }
}

// Block picture of a colour number.
Texture2D* TextureManager::brickTexture(int colour) const {
    // The numbers do not follow the table's order: 3 gives m_brickLF, the sixth row there, while
    // the third row, m_brickS, answers to 7 and 8.
    switch (colour) {
        case 1:
            return m_brickI;
        case 2:
            return m_brickL;
        case 3:
            return m_brickLF;
        case 4:
            return m_brickM;
        case 5:
            return m_brickN;
        case 6:
            return m_brickNF;
        case 7:
        case 8:
            return m_brickS;
        default:
            return nullptr;
    }
}

// Preview picture of a piece type number.
Texture2D* TextureManager::nextTexture(int type) const {
    // The index is the piece type and the order differs from kSlots: type 2 is m_nextLF, and
    // m_nextS comes only at type 6. Moving an entry changes the preview a type shows.
    static constexpr Texture2D* TextureManager::*kPreviews[20] = {
        &TextureManager::m_nextI,    &TextureManager::m_nextL,   &TextureManager::m_nextLF,
        &TextureManager::m_nextM,    &TextureManager::m_nextN,   &TextureManager::m_nextNF,
        &TextureManager::m_nextS,    &TextureManager::m_next1I,  &TextureManager::m_next2I,
        &TextureManager::m_next2L,   &TextureManager::m_next3I,  &TextureManager::m_next3L,
        &TextureManager::m_next5C,   &TextureManager::m_next5LL, &TextureManager::m_next5SL,
        &TextureManager::m_next5SLF, &TextureManager::m_next5T,  &TextureManager::m_next5X,
        &TextureManager::m_next5Z,   &TextureManager::m_next5ZF};
    // Checked before indexing, because the array ends at entry 19.
    if (type < 0 || type >= 20) return nullptr;
    return this->*kPreviews[type];
}

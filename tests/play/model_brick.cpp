// Cell blocks (mapping, destroyed state, removal timing) and the texture catalogue lookups.
#include "play/model_fixture.h"

using stage::Vec2;

// Cells lie 44 units apart, with cell (0, 0) at (73, 223). So (3, 5) gives x = 73 + 3 * 44 = 205
// and y = 223 + 5 * 44 = 443.
TEST_F(ModelTest, brick_cell_to_screen_mapping) {
    struct Case {
        float column, row, x, y;
    };
    const Case cases[] = {{3, 5, 205, 443}, {0, 0, 73, 223}, {9, 0, 469, 223}, {0, 19, 73, 1059}};
    for (const Case& c : cases) {
        Brick* b = Brick::brickWithTexture(TextureManager::getInstance()->m_brickI);
        b->setPos(c.column, c.row);
        EXPECT_EQ(b->getPosition(), Vec2(c.x, c.y)) << c.column << "," << c.row;
        EXPECT_EQ(b->m_cell, Vec2(c.column, c.row));
    }
}

TEST_F(ModelTest, destroyed_brick_ignores_setPos) {
    Brick* b = Brick::brickWithTexture(TextureManager::getInstance()->m_brickL);
    b->setPos(2, 3);
    // From here both setPos overloads must do nothing. Each gets a different cell, so a guard
    // missing from either one would show in m_cell or in the position.
    b->spriteDestroy();
    b->setPos(Vec2(7, 8));
    b->setPos(1, 1);
    EXPECT_EQ(b->m_cell, Vec2(2, 3));
    EXPECT_EQ(b->getPosition(), Brick::cellToScreen(2, 3));
}

TEST_F(ModelTest, destroy_blinks_then_leaves_the_layer_after_0_4_s) {
    Brick* b = m_board->initBrick(Vec2(4, 4), 2);
    ASSERT_NE(b, nullptr);
    // The block leaves its layer when the blink ends, so the test holds its own reference to read
    // it afterwards. That is the one reference counted at the end.
    b->retain();
    b->destroy(true);
    // The checks straddle 0.4 s, which is 24 frames: 22 fall short and 26 lie past it, leaving two
    // frames of slack on either side.
    for (int i = 0; i < 22; ++i) stage::Director::getInstance()->mainLoop(kFrame);  // 0.367 s
    EXPECT_FALSE(b->m_destroyed);
    EXPECT_EQ(b->getParent(), m_layer);
    for (int i = 0; i < 4; ++i) stage::Director::getInstance()->mainLoop(kFrame);  // 0.433 s
    EXPECT_TRUE(b->m_destroyed);
    EXPECT_EQ(b->getParent(), nullptr);
    EXPECT_EQ(b->getReferenceCount(), 1u);
    b->release();
}

TEST_F(ModelTest, initBrick_colours) {
    TextureManager* tm = TextureManager::getInstance();
    struct Case {
        int colour;
        stage::Texture2D* texture;
    };
    // Colours 7 and 8 share one texture, so a colour cannot be recovered from the texture alone.
    const Case cases[] = {{1, tm->m_brickI}, {2, tm->m_brickL},  {3, tm->m_brickLF}, {4, tm->m_brickM},
                          {5, tm->m_brickN}, {6, tm->m_brickNF}, {7, tm->m_brickS},  {8, tm->m_brickS}};
    for (const Case& c : cases) {
        EXPECT_EQ(tm->brickTexture(c.colour), c.texture) << c.colour;
        // Fractions are cut off, not rounded: 2.7 must give column 2.
        Brick* b = m_board->initBrick(Vec2(2.7f, 6.2f), c.colour);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->m_cell, Vec2(2, 6));
        EXPECT_EQ(b->getParent(), m_layer);
        EXPECT_EQ(b->getZOrder(), 3);
        // isValid takes the row first, so this asks about column 2, row 6. It must stay free, as
        // each colour reuses the same cell.
        EXPECT_TRUE(m_board->isValid(6, 2)) << "initBrick does not store the block";
    }
    for (int colour : {0, 9, -1}) {
        EXPECT_EQ(tm->brickTexture(colour), nullptr);
        EXPECT_EQ(m_board->initBrick(Vec2(1, 1), colour), nullptr);
    }
}

TEST_F(ModelTest, texture_catalogue_slots_and_previews) {
    TextureManager* tm = TextureManager::getInstance();
    EXPECT_EQ(TextureManager::kSlotCount, 42);
    std::set<std::string> files;
    // The set drops duplicates, so a size of 42 proves that the names differ.
    for (int i = 0; i < TextureManager::kSlotCount; ++i) files.insert(TextureManager::kSlots[i].file);
    EXPECT_EQ(files.size(), 42u) << "every slot names its own file";
    EXPECT_STREQ(TextureManager::kSlots[0].file, "BrickI.png");
    EXPECT_STREQ(TextureManager::kSlots[41].file, "gfx/Adventure_LeveNumbers.png");
    // Textures are required only where the asset folder exists; one file stands for the whole
    // folder.
    if (std::filesystem::exists(std::string(QUORRIN_ASSET_DIR) + "/BrickI.png")) {
        for (int i = 0; i < TextureManager::kSlotCount; ++i)
            EXPECT_NE(tm->*(TextureManager::kSlots[i].texture), nullptr) << TextureManager::kSlots[i].file;
    }
    struct Case {
        int type;
        stage::Texture2D* TextureManager::*slot;
    };
    const Case cases[] = {{0, &TextureManager::m_nextI},   {2, &TextureManager::m_nextLF},
                          {6, &TextureManager::m_nextS},   {7, &TextureManager::m_next1I},
                          {12, &TextureManager::m_next5C}, {19, &TextureManager::m_next5ZF}};
    for (const Case& c : cases) EXPECT_EQ(tm->nextTexture(c.type), tm->*c.slot) << c.type;
    EXPECT_EQ(tm->nextTexture(20), nullptr);
    EXPECT_EQ(tm->nextTexture(-1), nullptr);
}

// Textures and their cache: sharing, missing files, reloading after a lost context, device
// textures made once per renderer, and saving frames.
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/render_fixture.h"

using namespace stage;
using render_test::near;

namespace {

// Follows pictures from a file on disk to pixels on a frame. Tests write pictures where path()
// points, ask for them through the cache, a sprite or the texture class itself, and draw the
// sprites put under m_root with drawFrame(). The outcome is read back as pixels from m_renderer,
// as loads from getLoadCount() and as messages from the captured stderr. The frame is 200 x 300
// unless a test sets another view, so (100, 150), the usual place for a sprite and its probe, is
// the middle.
constexpr Color4B kBlack{0, 0, 0, 255};
constexpr Color4B kRed{255, 0, 0, 255};
constexpr Color4B kBlue{0, 0, 255, 255};

using TextureTest = render_test::RenderTest;

TEST_F(TextureTest, CacheSharesOneTexturePerFile) {
    render_test::writeSolid(path("gfx/a.png"), 30, 12, kRed);
    TextureCache* cache = TextureCache::getInstance();
    Texture2D* a = cache->addImage("gfx/a.png");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getPixelsWide(), 30);
    EXPECT_EQ(a->getPixelsHigh(), 12);
    EXPECT_EQ(a->getPath(), path("gfx/a.png"));
    // The short name and the full path must lead to one entry. Were the name as given the key, the
    // two spellings would load the file twice and the pointers would differ.
    EXPECT_EQ(cache->addImage("gfx/a.png"), a);
    EXPECT_EQ(cache->addImage(path("gfx/a.png")), a);  // the full path is the key
    EXPECT_EQ(cache->textureForKey("gfx/a.png"), a);
    Sprite* sprite = Sprite::create("gfx/a.png");
    EXPECT_EQ(sprite->getTexture(), a);
    EXPECT_EQ(sprite->getContentSize(), Size(30, 12));
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(cache->getTextureCount(), 1u);
    // Still one load after three calls of addImage and a sprite: a request for a picture already
    // in the cache does not touch the file again.
    EXPECT_EQ(a->getLoadCount(), 1u);
}

TEST_F(TextureTest, MissingPictureGivesEmptySpriteAndOneLine) {
    ::testing::internal::CaptureStderr();
    // A name no other test asks for: each name is reported once in the life of the process.
    EXPECT_EQ(TextureCache::getInstance()->addImage("gfx/never-drawn.png"), nullptr);
    // A sprite is made even without its picture, so callers need not check for null; only its
    // texture is null. The rectangle asked for the second sprite is dropped too: its size is
    // empty, not 10 x 10.
    Sprite* plain = Sprite::create("gfx/never-drawn.png");
    Sprite* part = Sprite::create("gfx/never-drawn.png", Rect(0, 0, 10, 10));
    EXPECT_EQ(Texture2D::createWithFile(path("gfx/never-drawn.png")), nullptr);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(plain->getTexture(), nullptr);
    EXPECT_EQ(plain->getContentSize(), Size());
    EXPECT_EQ(part->getContentSize(), Size());
    EXPECT_NE(err.find("stage: cannot load picture gfx/never-drawn.png"), std::string::npos) << err;
    // One line for the asset name, and one for the full path asked for directly.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
    // A failed load leaves no entry behind, so the count stays at zero after all these requests.
    EXPECT_EQ(TextureCache::getInstance()->getTextureCount(), 0u);

    // A file that is no picture at all is missing too.
    {
        FILE* f = std::fopen(path("gfx/broken.png").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("not a picture", f);
        std::fclose(f);
    }
    // The file exists and opens, but its bytes are no picture, so the sprite ends up in the same
    // state as for an absent file.
    Sprite* broken = Sprite::create("gfx/broken.png");
    EXPECT_EQ(broken->getTexture(), nullptr);

    m_root->addChild(plain);
    m_root->addChild(part);
    m_root->addChild(broken);
    // Only this sprite is moved to the probed point. All three are visited by the draw, which must
    // cope with a null texture, and the pixel keeps the black of the cleared frame.
    plain->setPosition(100, 150);
    drawFrame();  // draws nothing, breaks nothing
    EXPECT_TRUE(near(m_renderer->readPixel(100, 150), kBlack));
}

TEST_F(TextureTest, ReloadAllTexturesKeepsSpritesDrawing) {
    render_test::writeSolid(path("gfx/tile.png"), 20, 20, kRed);
    Sprite* sprite = Sprite::create("gfx/tile.png");
    // Kept to show that a reload works in place: sprites hold this pointer, so the cache must
    // refill the same object rather than put a new one under the key.
    Texture2D* texture = sprite->getTexture();
    ASSERT_NE(texture, nullptr);
    m_root->addChild(sprite);
    sprite->setPosition(100, 150);
    drawFrame();
    EXPECT_TRUE(near(m_renderer->readPixel(100, 150), kRed));

    // The context is lost; the picture on disk is what counts.
    render_test::writeSolid(path("gfx/tile.png"), 20, 20, kBlue);
    TextureCache::getInstance()->reloadAllTextures();
    EXPECT_EQ(TextureCache::getInstance()->addImage("gfx/tile.png"), texture);
    EXPECT_EQ(sprite->getTexture(), texture);
    // One load when the sprite was created and one for the reload. The addImage() in between found
    // the entry and added none.
    EXPECT_EQ(texture->getLoadCount(), 2u);
    drawFrame();
    EXPECT_TRUE(near(m_renderer->readPixel(100, 150), kBlue));

    // Gone from disk: the sprite draws nothing, and comes back with its file.
    std::filesystem::rename(path("gfx/tile.png"), path("gfx/tile.bak"));
    ::testing::internal::CaptureStderr();
    // A failed reload returns false and leaves the object alive without a picture, so the frame
    // below shows black where the old blue would otherwise linger. The capture only keeps the
    // message out of the test's output.
    EXPECT_FALSE(texture->reload());
    ::testing::internal::GetCapturedStderr();
    drawFrame();
    EXPECT_TRUE(near(m_renderer->readPixel(100, 150), kBlack));
    std::filesystem::rename(path("gfx/tile.bak"), path("gfx/tile.png"));
    // The texture stayed in the cache through the failure, so reloading everything finds it again
    // and the sprite needs no new call.
    TextureCache::getInstance()->reloadAllTextures();
    drawFrame();
    EXPECT_TRUE(near(m_renderer->readPixel(100, 150), kBlue));
}

TEST_F(TextureTest, DeviceTextureIsMadeOncePerRenderer) {
    render_test::writeSolid(path("gfx/tile.png"), 20, 20, kRed);
    Sprite* sprite = Sprite::create("gfx/tile.png");
    Texture2D* texture = sprite->getTexture();
    m_root->addChild(sprite);
    sprite->setPosition(100, 150);
    drawFrame();
    // Fetched after the first draw, so this is the object the frame was drawn with; three more
    // frames must neither replace it nor load the file again.
    void* device = texture->deviceTexture(*m_renderer);
    ASSERT_NE(device, nullptr);
    for (int i = 0; i < 3; ++i) drawFrame();
    EXPECT_EQ(texture->deviceTexture(*m_renderer), device);
    EXPECT_EQ(texture->getLoadCount(), 1u);

    // A new surface is a new generation: the texture is made again from the file.
    const unsigned generation = m_renderer->getGeneration();
    // The surface becomes 300 x 450 for the same 200 x 300 view, a scale of 1.5, so the sprite
    // placed at (100, 150) is now probed at (150, 225).
    setView(300, 450, 200, 300);
    EXPECT_NE(m_renderer->getGeneration(), generation);
    drawFrame();
    EXPECT_TRUE(near(m_renderer->readPixel(150, 225), kRed));
    // The second load belongs to the new generation. A device texture kept from the old one could
    // not be used with the new surface.
    EXPECT_EQ(texture->getLoadCount(), 2u);

    // The renderer dies before the texture; a later one draws it again.
    m_renderer.reset();
    // The reset above ends the old renderer first. Assigning alone would build the new one while
    // the old still lived, and the texture would never be without a renderer.
    m_renderer = Renderer::createOffscreen(300, 450);
    drawFrame();
    EXPECT_TRUE(near(m_renderer->readPixel(150, 225), kRed));
}

// More pictures than the pixels kept for a first draw: every one still draws.
TEST_F(TextureTest, PicturesBeyondTheWaitingBudgetStillDraw) {
    // All nine are created before any is drawn. At 1024 x 1024 and four bytes a pixel each takes 4
    // MiB decoded, 36 MiB together. The vector holds plain pointers and keeps no sprite alive, so
    // none is touched again once it has been taken off the root.
    std::vector<Sprite*> sprites;
    for (int i = 0; i < 9; ++i) {
        const std::string name = "gfx/big" + std::to_string(i) + ".png";
        // Red goes from 40 for the first to 200 for the last in steps of 20, so it fits a byte and
        // tells which picture was drawn.
        render_test::writeSolid(path(name), 1024, 1024, Color4B(uint8_t(20 * i + 40), 0, 0, 255));
        sprites.push_back(Sprite::create(name));
    }
    for (int i = 0; i < 9; ++i) {
        m_root->removeAllChildrenWithCleanup(true);
        m_root->addChild(sprites[size_t(i)]);
        sprites[size_t(i)]->setPosition(100, 150);
        drawFrame();
        EXPECT_TRUE(near(m_renderer->readPixel(100, 150), Color4B(uint8_t(20 * i + 40), 0, 0, 255))) << i;
    }
}

// A PNG or JPEG is measured from its header when it is added and decoded at its first draw;
// its pixels are read once for that load. A file whose header is sound but whose pixels are
// not draws nothing and says so once.
TEST_F(TextureTest, PicturesAreMeasuredFromTheirHeadersAndDecodedWhenDrawn) {
    struct Case { const char* name; int w, h; bool alpha; };
    render_test::writeSolid(path("gfx/plain.png"), 30, 20, kRed);
    // The left eight columns are opaque blue and the right eight fully clear. The clear ones are
    // black underneath, so drawing them without regard to alpha would show as black.
    render_test::writePicture(path("gfx/seethrough.png"), 16, 8, [](int x, int) {
        return x < 8 ? Color4B(0, 0, 255, 255) : Color4B(0, 0, 0, 0);
    });
    {
        SDL_Surface* rgb = SDL_CreateRGBSurfaceWithFormat(0, 48, 36, 24, SDL_PIXELFORMAT_RGB24);
        ASSERT_NE(rgb, nullptr);
        SDL_FillRect(rgb, nullptr, SDL_MapRGB(rgb->format, 0, 0, 255));
        ASSERT_EQ(IMG_SaveJPG(rgb, path("gfx/photo.jpg").c_str(), 95), 0) << IMG_GetError();
        SDL_FreeSurface(rgb);
    }
    const Case cases[] = {{"gfx/plain.png", 30, 20, true}, {"gfx/seethrough.png", 16, 8, true},
                          {"gfx/photo.jpg", 48, 36, false}};
    for (const Case& c : cases) {
        Texture2D* t = TextureCache::getInstance()->addImage(c.name);
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_EQ(t->getPixelsWide(), c.w) << c.name;
        EXPECT_EQ(t->getPixelsHigh(), c.h) << c.name;
        // Only a promise of no alpha is checked here, before any pixel is decoded. The plain PNG
        // is marked true although all its pixels are opaque, and nothing is asked of it.
        if (!c.alpha) {
            EXPECT_FALSE(t->hasAlpha()) << c.name;
        }
    }
    // The photo is added first and so lies below. Centred on (100, 150), it covers x 76 to 124 and
    // y 132 to 168; the small picture covers x 92 to 108 and y 146 to 154, turning clear at x 100.
    // The probes at x 80, 94 and 104 therefore hit the photo alone, the opaque half and the clear
    // half. The photo's probes get a wider tolerance because JPEG does not keep colours exactly.
    Sprite* photo = Sprite::create("gfx/photo.jpg");
    Sprite* seethrough = Sprite::create("gfx/seethrough.png");
    m_root->addChild(photo);
    m_root->addChild(seethrough);
    photo->setPosition(100, 150);
    seethrough->setPosition(100, 150);
    drawFrame();
    EXPECT_TRUE(near(m_renderer->readPixel(80, 140), kBlue, 8));        // the photo
    EXPECT_TRUE(near(m_renderer->readPixel(94, 150), kBlue));           // opaque half
    EXPECT_TRUE(near(m_renderer->readPixel(104, 150), kBlue, 8));       // clear half: the photo
    EXPECT_TRUE(seethrough->getTexture()->hasAlpha());
    EXPECT_EQ(photo->getTexture()->getLoadCount(), 1u);

    // Sound header, no pixels after it.
    {
        std::FILE* in = std::fopen(path("gfx/plain.png").c_str(), "rb");
        ASSERT_NE(in, nullptr);
        // A PNG's signature and header chunk take 8 + 25 = 33 bytes, so 40 bytes hold the whole
        // header and only the start of the next chunk.
        unsigned char head[40];
        ASSERT_EQ(std::fread(head, 1, sizeof head, in), sizeof head);
        std::fclose(in);
        std::FILE* out = std::fopen(path("gfx/cut.png").c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(head, 1, sizeof head, out);
        std::fclose(out);
    }
    Sprite* cut = Sprite::create("gfx/cut.png");
    // The size comes from the header alone, so the texture exists and the sprite measures 30 x 20;
    // the damage shows only when the pixels are wanted.
    ASSERT_NE(cut->getTexture(), nullptr);
    EXPECT_EQ(cut->getContentSize(), Size(30, 20));
    m_root->removeAllChildrenWithCleanup(true);
    m_root->addChild(cut);
    cut->setPosition(100, 150);
    ::testing::internal::CaptureStderr();
    // Drawn twice within one capture: the second frame must remember the failure and stay quiet.
    drawFrame();
    drawFrame();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(near(m_renderer->readPixel(100, 150), kBlack));
    // (the PNG decoder may add words of its own)
    const size_t line = err.find("stage: cannot load picture " + path("gfx/cut.png"));
    EXPECT_NE(line, std::string::npos) << err;
    // Looks for a second message after the first. Had the first not been found, line + 1 would
    // wrap to 0 and the search would cover the whole text.
    EXPECT_EQ(err.find("stage:", line + 1), std::string::npos) << err;
}

// A header that declares more pixels than the game can draw is refused before anything is
// decoded (a file of a few bytes may declare gigabytes): one line, and the picture is missing.
TEST_F(TextureTest, PicturesLargerThanTheGameDrawsAreRefusedFromTheirHeaders) {
    // Four bytes, highest first, as PNG stores its numbers: 4097 becomes 00 00 10 01.
    auto big = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    auto png = [&](uint32_t w, uint32_t h) {
        // The explicit lengths matter: a string built from a literal without one stops at the
        // first zero byte, which would cut the five bytes after the size down to two.
        return std::string("\x89PNG\r\n\x1a\n", 8) + big(13) + "IHDR" + big(w) + big(h) +
               std::string("\x08\x06\x00\x00\x00", 5) + big(0);
    };
    auto jpeg = [](int w, int h) {
        const std::string frame = std::string("\xff\xd8\xff\xc0\x00\x11\x08", 7);
        // A JPEG frame header gives the height before the width, two bytes each, high byte first:
        // 5000 is written as 13 88.
        return frame + char(h >> 8) + char(h) + char(w >> 8) + char(w) + std::string(10, '\x01');
    };
    struct Case { const char* name; std::string bytes; bool refused; };
    // The limit is on each side, not on the area: 4097 x 16 is refused with some 65 thousand
    // pixels, while 4096 x 4096 passes with over 16 million. The 100000 x 100000 case has more
    // pixels than 32 bits can count.
    const Case cases[] = {
        {"gfx/square.png", png(8000, 8000), true},
        {"gfx/wide.png", png(4097, 16), true},
        {"gfx/huge.png", png(100000, 100000), true},
        {"gfx/photo.jpg", jpeg(5000, 5000), true},
        {"gfx/largest.png", png(4096, 4096), false},
        {"gfx/tall.jpg", jpeg(16, 4096), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The inner scope closes the stream, so the bytes are on disk before the picture is
            // asked for.
            std::ofstream out(path(c.name), std::ios::binary);
            out << c.bytes;
        }
        ::testing::internal::CaptureStderr();
        Texture2D* t = TextureCache::getInstance()->addImage(c.name);
        Sprite* sprite = Sprite::create(c.name);
        const std::string err = ::testing::internal::GetCapturedStderr();
        ASSERT_NE(sprite, nullptr);
        if (c.refused) {
            EXPECT_EQ(t, nullptr);
            EXPECT_EQ(sprite->getContentSize(), Size());
            // The cache and the sprite both asked, yet one line is printed for the name.
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            EXPECT_NE(err.find(std::string("stage: cannot load picture ") + c.name + " (too large"), std::string::npos)
                << err;
        } else {
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(std::max(t->getPixelsWide(), t->getPixelsHigh()), 4096);
            // Nothing is printed although these files hold no pixels, as none of them is drawn.
            EXPECT_EQ(err, "");
        }
    }
}

TEST_F(TextureTest, RemoveUnusedTexturesKeepsThoseInUse) {
    render_test::writeSolid(path("gfx/used.png"), 4, 4, kRed);
    render_test::writeSolid(path("gfx/unused.png"), 4, 4, kBlue);
    TextureCache* cache = TextureCache::getInstance();
    cache->addImage("gfx/unused.png");
    Sprite* sprite = Sprite::create("gfx/used.png");
    m_root->addChild(sprite);
    // The sprite already belongs to the root, so it outlives the drain. Draining first lets go of
    // what the pool still holds, so that only real use, here the sprite's, keeps a texture in the
    // cache.
    AutoreleasePool::getInstance()->drain();
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->getTextureCount(), 1u);
    EXPECT_NE(cache->textureForKey("gfx/used.png"), nullptr);
    EXPECT_EQ(cache->textureForKey("gfx/unused.png"), nullptr);
}

TEST_F(TextureTest, SaveFrameWritesThePictureAsPng) {
    render_test::writeQuarters(path("gfx/quarters.png"));
    Sprite* sprite = Sprite::create("gfx/quarters.png");
    m_root->addChild(sprite);
    sprite->setPosition(100, 150);
    drawFrame();
    const std::string shot = path("shot.png");
    ASSERT_TRUE(m_renderer->saveFrame(shot));
    SDL_Surface* loaded = IMG_Load(shot.c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    EXPECT_EQ(loaded->w, 200);
    EXPECT_EQ(loaded->h, 300);
    // The loaded file may come in another pixel layout; converting gives four bytes a pixel with
    // alpha on top, which at() relies on. It steps down by the pitch in bytes, then across in
    // whole pixels.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    auto at = [argb](int x, int y) {
        const Uint32 p =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) + y * argb->pitch)[x];
        return Color4B(uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24));
    };
    // These points lie up and left, and down and right, of the middle, so a file saved mirrored or
    // upside down would fail.
    EXPECT_TRUE(near(at(90, 145), render_test::kTopLeft));
    EXPECT_TRUE(near(at(110, 155), render_test::kBottomRight));
    EXPECT_TRUE(near(at(10, 10), kBlack));
    EXPECT_EQ(at(10, 10).a, 255);
    SDL_FreeSurface(argb);
    SDL_FreeSurface(loaded);

    ::testing::internal::CaptureStderr();
    // Missing folders are not created: the save returns false and prints one line.
    EXPECT_FALSE(m_renderer->saveFrame(path("no/such/folder/shot.png")));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST_F(TextureTest, OffscreenRendererRefusesEmptySizes) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Renderer::createOffscreen(0, 100), nullptr);
    EXPECT_EQ(Renderer::createOffscreen(100, -1), nullptr);
    EXPECT_EQ(Renderer::createForWindow(nullptr), nullptr);
    ::testing::internal::GetCapturedStderr();
    // Reads outside the frame give a default colour instead of failing. With 300 rows the last is
    // 299, so y = 300 is the first one beyond.
    EXPECT_TRUE(near(m_renderer->readPixel(-1, 0), Color4B()));
    EXPECT_TRUE(near(m_renderer->readPixel(0, 300), Color4B()));
}

}  // namespace

// A scene change reads the new scene's pictures while the old one fades out, a step a frame
// and never drawn before their time, so that the frame where the new scene first shows has little
// left to read; Renderer::readAhead on its own draws nothing. Before a window's renderer exists
// a host finds the first screen's pictures with Renderer::picturesToRead and reads them itself.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/render_fixture.h"

using namespace stage;
using render_test::near;
using render_test::RenderTest;

namespace {

constexpr float kFrame = 1.0f / 60;
const Color4B kOld{200, 40, 40, 255};
constexpr const Color4B* kColours = render_test::PictureRow::kColours;

class ReadAheadTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        setView(72, 128, 720, 1280);
        Director::getInstance()->setRenderer(m_renderer.get());
        m_row.write(path("gfx/ahead"), 100);
    }
    void TearDown() override {
        Director::getInstance()->setRenderer(nullptr);
        Director::getInstance()->purge();
        TextureCache::getInstance()->removeUnusedTextures();
        RenderTest::TearDown();
    }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) Director::getInstance()->mainLoop(kFrame);
    }
    // A scene of the three pictures side by side, at design points (120 + 240 i, 640).
    Scene* pictureScene() {
        Scene* scene = Scene::create();
        addPictures(scene);
        return scene;
    }
    void addPictures(Node* scene) { m_row.addTo(scene); }
    int unread() const { return m_row.unread(*m_renderer); }
    Color4B pictureOnScreen(int i) { return render_test::PictureRow::onScreen(*m_renderer, i); }
    render_test::PictureRow m_row;
};

TEST_F(ReadAheadTest, fade_reads_the_new_pictures_a_step_a_frame_while_the_old_scene_shows) {
    Scene* old = Scene::create();
    old->addChild(LayerColor::create(kOld));
    Director::getInstance()->runWithScene(old);
    frames(2);
    Director::getInstance()->replaceScene(TransitionFade::create(0.7f, pictureScene(), Color3B::BLACK));
    ASSERT_EQ(m_row.sprites.size(), 3u);
    EXPECT_EQ(unread(), 3);
    // The fade starts at the next frame; in its first half one frame reads a picture into
    // memory, the next uploads it.
    for (int frame = 1; frame <= 6; ++frame) {
        frames(1);
        EXPECT_EQ(unread(), 3 - frame / 2) << "after frame " << frame << " of the fade";
        // Nothing of the new scene is drawn: the old colour (under the growing veil) is seen
        // where the pictures will stand.
        for (int i = 0; i < 3; ++i) {
            const Color4B seen = pictureOnScreen(i);
            EXPECT_GT(seen.r, 100) << "picture " << i << " at frame " << frame;
            EXPECT_LT(seen.b, 60) << "picture " << i << " at frame " << frame;
        }
    }
    frames(36);  // the end of the fade: the pictures read once, drawn where they stand
    EXPECT_FALSE(Director::getInstance()->isInTransition());
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(near(pictureOnScreen(i), kColours[i])) << "picture " << i;
        EXPECT_EQ(m_row.sprites[size_t(i)]->getTexture()->getLoadCount(), 1u) << "picture " << i;
    }
}

// A first half too short for every step: the picture read but not uploaded is uploaded when
// the new scene shows, the one not reached is read as it is drawn; none is read twice.
TEST_F(ReadAheadTest, a_short_fade_leaves_nothing_half_done) {
    Scene* old = Scene::create();
    old->addChild(LayerColor::create(kOld));
    Director::getInstance()->runWithScene(old);
    frames(2);
    Director::getInstance()->replaceScene(TransitionFade::create(0.1f, pictureScene(), Color3B::BLACK));
    ASSERT_EQ(m_row.sprites.size(), 3u);
    frames(8);
    EXPECT_FALSE(Director::getInstance()->isInTransition());
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(near(pictureOnScreen(i), kColours[i])) << "picture " << i;
        EXPECT_EQ(m_row.sprites[size_t(i)]->getTexture()->getLoadCount(), 1u) << "picture " << i;
    }
}

TEST_F(ReadAheadTest, read_ahead_draws_nothing_and_says_when_it_is_done) {
    Scene* scene = pictureScene();
    scene->retain();
    m_renderer->beginFrame(Color4B(10, 20, 30, 255));
    int calls = 0;
    while (m_renderer->readAhead(*scene, AffineTransform::identity(), 255) && calls < 10) ++calls;
    m_renderer->endFrame();
    EXPECT_EQ(calls, 6);  // each of the three pictures read, then uploaded; the next call finds none
    EXPECT_EQ(unread(), 0);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(near(pictureOnScreen(i), Color4B(10, 20, 30, 255))) << "picture " << i;
    scene->release();
}

// What was read is uploaded by finishReadingAhead, once.
TEST_F(ReadAheadTest, finishing_uploads_the_picture_read) {
    Scene* scene = pictureScene();
    scene->retain();
    EXPECT_TRUE(m_renderer->readAhead(*scene, AffineTransform::identity(), 255));
    EXPECT_EQ(unread(), 3);
    m_renderer->finishReadingAhead();
    EXPECT_EQ(unread(), 2);
    m_renderer->finishReadingAhead();  // nothing left to finish
    EXPECT_EQ(unread(), 2);
    EXPECT_EQ(m_row.sprites[0]->getTexture()->getLoadCount(), 1u);
    scene->release();
}

// A renderer that goes with a picture read and not uploaded leaves nothing behind.
TEST_F(ReadAheadTest, a_renderer_gone_half_way_lets_the_read_pixels_go) {
    Scene* scene = pictureScene();
    scene->retain();
    const unsigned before = m_row.sprites[0]->getTexture()->getReferenceCount();
    EXPECT_TRUE(m_renderer->readAhead(*scene, AffineTransform::identity(), 255));
    EXPECT_EQ(m_row.sprites[0]->getTexture()->getReferenceCount(), before + 1);
    Director::getInstance()->setRenderer(nullptr);
    m_renderer.reset();
    EXPECT_EQ(m_row.sprites[0]->getTexture()->getReferenceCount(), before);
    scene->release();
}

// Found with no renderer at all, each picture once, retained, the hidden one left out, and the
// label's text made; read and uploaded, they are drawn without being read again.
TEST_F(ReadAheadTest, the_pictures_to_read_are_found_without_a_renderer_and_uploaded_whole) {
    Scene* scene = pictureScene();
    scene->retain();
    ASSERT_EQ(m_row.sprites.size(), 3u);
    Sprite* again = Sprite::create(m_row.files[0]);
    scene->addChild(again);
    const std::string hiddenFile = path("gfx/hidden.png");
    render_test::writeSolid(hiddenFile, 10, 10, kOld);
    Sprite* hidden = Sprite::create(hiddenFile);
    hidden->setVisible(false);
    scene->addChild(hidden);
    Label* label = Label::create("READ", render_test::kFont, 30);
    ASSERT_NE(label, nullptr);
    scene->addChild(label);
    Director::getInstance()->setRenderer(nullptr);
    m_renderer.reset();

    std::vector<unsigned> counts;
    for (Sprite* s : m_row.sprites) counts.push_back(s->getTexture()->getReferenceCount());
    std::vector<Texture2D*> pictures = Renderer::picturesToRead(*scene);
    ASSERT_EQ(pictures.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pictures[size_t(i)], m_row.sprites[size_t(i)]->getTexture()) << "picture " << i;
        EXPECT_EQ(pictures[size_t(i)]->getReferenceCount(), counts[size_t(i)] + 1) << "picture " << i;
    }
    EXPECT_GT(label->getContentSize().width, 0);
    std::vector<void*> pixels;
    for (Texture2D* p : pictures) pixels.push_back(p->readPixels());

    setView(72, 128, 720, 1280);
    Director::getInstance()->setRenderer(m_renderer.get());
    for (size_t i = 0; i < pictures.size(); ++i) {
        pictures[i]->uploadPixels(*m_renderer, pixels[i]);
        pictures[i]->release();
    }
    EXPECT_EQ(unread(), 0);
    Director::getInstance()->runWithScene(scene);
    frames(1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(near(pictureOnScreen(i), kColours[i])) << "picture " << i;
        EXPECT_EQ(m_row.sprites[size_t(i)]->getTexture()->getLoadCount(), 1u) << "picture " << i;
    }
    scene->release();
}

// An opaque picture's unused fourth byte, whatever it holds, is drawn as full alpha.
TEST_F(ReadAheadTest, an_opaque_picture_uploads_opaque_whatever_its_unused_byte) {
    setView(200, 300, 200, 300);                   // a design point a pixel
    for (const Uint32 unused : {0x00000000u, 0x12000000u, 0xFF000000u}) {
        SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGB888);
        ASSERT_NE(picture, nullptr);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                reinterpret_cast<Uint32*>(static_cast<Uint8*>(picture->pixels) + y * picture->pitch)[x] =
                    unused | 0x0AC81Eu;
        void* device = m_renderer->createDeviceTexture(picture);
        SDL_FreeSurface(picture);
        ASSERT_NE(device, nullptr);
        m_renderer->beginFrame(Color4B(255, 255, 255, 255));
        m_renderer->drawDeviceTexture(device, 4, 4, AffineTransform::identity(), Color3B(255, 255, 255), 255);
        m_renderer->endFrame();
        EXPECT_TRUE(near(m_renderer->readPixel(1, m_renderer->getHeight() - 2), Color4B(10, 200, 30, 255)))
            << std::hex << unused;
        m_renderer->destroyDeviceTexture(device);
    }
}

// A large picture is uploaded a band of rows a call, every row where it belongs; finishing or
// a renderer that loses its textures half way through leaves it whole and read once.
class BandedReadAheadTest : public RenderTest {
protected:
    static constexpr int kW = 100, kH = 90, kRowsPerBand = 7;   // 13 bands, the last of 6 rows
    void SetUp() override {
        RenderTest::SetUp();   // one design point a pixel
        // Stripes 10 rows high in three colours: a band put at the wrong rows shows.
        render_test::writePicture(path("gfx/tall.png"), kW, kH, [](int, int y) { return kColours[(y / 10) % 3]; });
        m_sprite = Sprite::create(path("gfx/tall.png"));
        ASSERT_NE(m_sprite, nullptr);
        m_sprite->setPosition(100, 150);
        m_scene = Scene::create();
        m_scene->retain();
        m_scene->addChild(m_sprite);
        m_renderer->setReadAheadBandBytes(size_t(kW) * 4 * kRowsPerBand);
    }
    void TearDown() override {
        m_scene->release();
        TextureCache::getInstance()->removeUnusedTextures();
        RenderTest::TearDown();
    }
    bool step() { return m_renderer->readAhead(*m_scene, AffineTransform::identity(), 255); }
    bool unread() const { return m_sprite->getTexture()->needsDecoding(*m_renderer); }
    // Draws the scene and checks the middle of every stripe.
    void expectStripes() {
        m_renderer->beginFrame(Color4B(0, 0, 0, 255));
        m_scene->visit(*m_renderer, AffineTransform::identity(), 255);
        m_renderer->endFrame();
        const int top = 150 - kH / 2;
        for (int stripe = 0; stripe < kH / 10; ++stripe)
            EXPECT_TRUE(near(m_renderer->readPixel(100, top + stripe * 10 + 5), kColours[stripe % 3]))
                << "stripe " << stripe;
        EXPECT_EQ(m_sprite->getTexture()->getLoadCount(), 1u);
    }
    Sprite* m_sprite = nullptr;
    Scene* m_scene = nullptr;
};

TEST_F(BandedReadAheadTest, a_large_picture_goes_up_a_band_a_call) {
    int calls = 0;
    while (step() && calls < 40) {
        ++calls;
        // Read at the first call, uploaded with its last band: never drawn half filled.
        EXPECT_EQ(unread(), calls < 1 + (kH + kRowsPerBand - 1) / kRowsPerBand) << "after call " << calls;
    }
    EXPECT_EQ(calls, 1 + (kH + kRowsPerBand - 1) / kRowsPerBand);
    expectStripes();
}

TEST_F(BandedReadAheadTest, finishing_half_way_uploads_the_rest) {
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(step());
    EXPECT_TRUE(unread());
    m_renderer->finishReadingAhead();
    EXPECT_FALSE(unread());
    EXPECT_FALSE(step());
    expectStripes();
}

TEST_F(BandedReadAheadTest, textures_lost_half_way_start_the_bands_again) {
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(step());
    m_renderer->resize(201, 300);   // a new surface: the textures made so far are gone
    setView(200, 300, 200, 300);
    int calls = 0;
    while (step() && calls < 40) ++calls;
    EXPECT_EQ(calls, (kH + kRowsPerBand - 1) / kRowsPerBand);   // the pixels stay read
    expectStripes();
}

}  // namespace

// A tree about to show (a popup that opens by itself) handed to the director is read a step a
// drawn frame while the running scene shows, and not read again when it shows.
TEST_F(ReadAheadTest, a_tree_about_to_show_is_read_in_the_frames_before) {
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(kOld));
    Director::getInstance()->runWithScene(scene);
    frames(2);
    Layer* popup = Layer::create();
    popup->retain();
    addPictures(popup);
    ASSERT_EQ(m_row.sprites.size(), 3u);
    Director::getInstance()->readAhead(popup);
    for (int frame = 1; frame <= 6; ++frame) {
        frames(1);
        EXPECT_EQ(unread(), 3 - frame / 2) << "after frame " << frame;
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(near(pictureOnScreen(i), kOld)) << "picture " << i << " at frame " << frame;
    }
    frames(1);  // finds none left and lets go of the tree
    EXPECT_EQ(Director::getInstance()->getReadAheadTree(), nullptr);
    scene->addChild(popup);
    frames(1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(near(pictureOnScreen(i), kColours[i])) << "picture " << i;
        EXPECT_EQ(m_row.sprites[size_t(i)]->getTexture()->getLoadCount(), 1u) << "picture " << i;
    }
    popup->release();
}

// One that shows before it is read through: what was read goes up, the rest is read as it is
// drawn, none twice; the director lets go of it. A frame not drawn reads nothing.
TEST_F(ReadAheadTest, a_tree_that_shows_early_is_drawn_whole_and_let_go) {
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(kOld));
    Director::getInstance()->runWithScene(scene);
    frames(2);
    Layer* popup = Layer::create();
    popup->retain();
    addPictures(popup);
    Director::getInstance()->readAhead(popup);
    Director::getInstance()->setRenderer(nullptr);
    frames(3);
    EXPECT_EQ(unread(), 3);
    Director::getInstance()->setRenderer(m_renderer.get());
    frames(1);  // the first picture read into memory, not uploaded
    EXPECT_EQ(unread(), 3);
    scene->addChild(popup);
    frames(1);
    EXPECT_EQ(Director::getInstance()->getReadAheadTree(), nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(near(pictureOnScreen(i), kColours[i])) << "picture " << i;
        EXPECT_EQ(m_row.sprites[size_t(i)]->getTexture()->getLoadCount(), 1u) << "picture " << i;
    }
    popup->release();
}

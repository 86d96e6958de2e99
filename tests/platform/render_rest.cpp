// Pictures at rest: a picture the frames have not drawn for a while, or that the first frame
// of a new scene does not draw, gives its device texture up and reads its file again when it
// is drawn once more; one drawn all along stays.
#include "platform/render_fixture.h"

using namespace stage;
using namespace render_test;

namespace {

class PictureRestTest : public RenderTest {
protected:
    void TearDown() override {
        Director::getInstance()->setRenderer(nullptr);
        Director::getInstance()->purge();
        RenderTest::TearDown();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) Director::getInstance()->mainLoop(1.0f / 60);
    }
};

TEST_F(PictureRestTest, pictures_not_drawn_lately_are_read_again_when_drawn) {
    writeSolid(path("gfx/kept.png"), 8, 8, Color4B(200, 0, 0, 255));
    writeSolid(path("gfx/resting.png"), 8, 8, Color4B(0, 200, 0, 255));
    Texture2D* kept = TextureCache::getInstance()->addImage("gfx/kept.png");
    Texture2D* resting = TextureCache::getInstance()->addImage("gfx/resting.png");
    kept->retain();                                // held like the game's catalogue holds them
    resting->retain();
    Scene* scene = Scene::create();
    Sprite* a = Sprite::createWithTexture(kept);
    Sprite* b = Sprite::createWithTexture(resting);
    a->setPosition(50, 50);
    b->setPosition(150, 50);
    scene->addChild(a);
    scene->addChild(b);
    Director::getInstance()->runWithScene(scene);
    Director::getInstance()->setRenderer(m_renderer.get());

    frames(2);
    EXPECT_EQ(kept->getLoadCount(), 1u);
    EXPECT_EQ(resting->getLoadCount(), 1u);
    b->setVisible(false);
    frames(4 * 60);                                // four seconds without it
    b->setVisible(true);
    frames(1);
    EXPECT_EQ(kept->getLoadCount(), 1u);           // drawn all along
    EXPECT_EQ(resting->getLoadCount(), 2u);        // read again
    EXPECT_TRUE(near(m_renderer->readPixel(150, 250), Color4B(0, 200, 0, 255)));

    // A new scene that does not show the resting picture: gone after its first frame.
    Scene* next = Scene::create();
    Sprite* c = Sprite::createWithTexture(kept);
    c->setPosition(50, 50);
    next->addChild(c);
    Director::getInstance()->replaceScene(next);
    frames(2);
    Scene* back = Scene::create();
    Sprite* d = Sprite::createWithTexture(resting);
    d->setPosition(150, 50);
    back->addChild(d);
    Director::getInstance()->replaceScene(back);
    frames(1);
    EXPECT_EQ(resting->getLoadCount(), 3u);
    EXPECT_TRUE(near(m_renderer->readPixel(150, 250), Color4B(0, 200, 0, 255)));
    kept->release();
    resting->release();
}

}  // namespace

// Input: frame-to-design conversion, menus claiming touches, layers, back key and keys.
#include "core_fixture.h"

using namespace stage;
using coretest::StageTest;

namespace {

// Records what reaches it, so tests can check both that input arrived and that it didn't. It sits
// in an unnamed namespace and so doesn't clash with the class of the same name in the director
// tests.
class InputLayer : public Layer {
public:
    // The two switches are independent of each other, and keyboard input is left for the test to
    // turn on. The layer is autoreleased and needs a parent to outlive the next drain.
    static InputLayer* create(bool touches, bool back) {
        auto* l = new InputLayer();
        l->init();
        l->setTouchEnabled(touches);
        l->setKeypadEnabled(back);
        l->autorelease();
        return l;
    }
    // Locations are copied in design points, since the Touch objects belong to the dispatcher and
    // aren't kept here.
    std::vector<Vec2> began, moved, ended;
    int backs = 0;
    std::vector<Key> keys;
    // The answer keyPressed gives, by which a layer tells the dispatcher whether it used the key.
    bool useKeys = false;
    void onTouchesBegan(const std::vector<Touch*>& t) override {
        for (Touch* x : t) began.push_back(x->getLocation());
    }
    void onTouchesMoved(const std::vector<Touch*>& t) override {
        for (Touch* x : t) moved.push_back(x->getLocation());
    }
    void onTouchesEnded(const std::vector<Touch*>& t) override {
        for (Touch* x : t) ended.push_back(x->getLocation());
    }
    void keyBackClicked() override { ++backs; }
    bool keyPressed(Key k) override {
        keys.push_back(k);
        return useKeys;
    }
};

// A handler target as the game's layers are: a Ref with ...ButtonCallBack members.
class Target : public Ref {
public:
    // The public constructor lets tests put a target on the stack, without create or the pool.
    Target() = default;
    // Senders in order of arrival, kept for comparison and counting; no reference is taken.
    std::vector<Ref*> presses;
    void playButtonCallBack(Ref* sender) { presses.push_back(sender); }
};

// A node with a size and nothing to draw. The size is what matters, as it gives a menu item its
// touch area.
Node* picture(float w, float h) {
    Node* n = Node::create();
    n->setContentSize(Size(w, h));
    return n;
}

// Sets up a frame with the same size as the design, so one pixel is one point, and a running scene
// whose layer hears touches and the back key. That layer is the witness in most tests: what no
// menu claims should end up there.
class InputTest : public StageTest {
protected:
    void SetUp() override {
        m_view = GLView::getInstance();
        m_view->setFrameSize(720, 1280);
        m_view->setDesignResolutionSize(720, 1280, ResolutionPolicy::NoBorder);
        director()->setOpenGLView(m_view);
        m_scene = Scene::create();
        m_layer = InputLayer::create(true, true);
        m_scene->addChild(m_layer);
        director()->runWithScene(m_scene);
    }
    // Touches in design points on a 720 x 1280 frame: y is only turned over.
    void down(float x, float y, intptr_t id = 1) { send(&GLView::handleTouchesBegin, x, y, id); }
    void move(float x, float y, intptr_t id = 1) { send(&GLView::handleTouchesMove, x, y, id); }
    void up(float x, float y, intptr_t id = 1) { send(&GLView::handleTouchesEnd, x, y, id); }
    // Sends a single touch through the view's own entry points, so conversion and dispatch are
    // tested together. Frame y runs downwards: design y 10 becomes pixel 1270. This holds just for
    // the 720 x 1280 frame of SetUp; a test that changes the frame has to call the view directly.
    void send(void (GLView::*fn)(int, intptr_t[], float[], float[]), float x, float y, intptr_t id) {
        float px = x, py = 1280 - y;
        (m_view->*fn)(1, &id, &px, &py);
    }
    // A one-item menu at p with a 100 x 50 item; the item's selected picture is returned too.
    Menu* addMenu(Node* parent, Vec2 p, Target* target, MenuItemSprite** itemOut = nullptr) {
        // The item is centred on the menu's position, so a menu at (200, 300) takes touches from
        // 150 to 250 across and 275 to 325 up. Many of the points in the tests are chosen around
        // these edges.
        auto* item = MenuItemSprite::create(picture(100, 50), picture(100, 50), target,
                                            menuHandler(&Target::playButtonCallBack));
        Menu* menu = Menu::create(item);
        menu->setPosition(p);
        parent->addChild(menu);
        if (itemOut) *itemOut = item;
        return menu;
    }
    // Borrowed pointers. The scene and its layer live as long as the director holds the scene, so
    // after a scene change they can be compared but not used.
    GLView* m_view = nullptr;
    Scene* m_scene = nullptr;
    InputLayer* m_layer = nullptr;
};

}  // namespace

TEST(GLViewTest, no_border_conversion_of_frame_pixels_to_design_points) {
    struct Case {
        float fw, fh, scale;
        Size visible;
        Vec2 visibleOrigin;
        float px, py;
        Vec2 design;
    };
    // The scale is the larger of width / 720 and height / 1280, so the design covers the frame.
    // For 1080 x 1800 that is 1.5 against 1.406: 1800 / 1.5 = 1200 points are visible, 40 are cut
    // off at either end, and the top left pixel is at y = 40 + 1200 = 1240.
    const Case cases[] = {
        {720, 1280, 1.0f, {720, 1280}, {0, 0}, 0, 0, {0, 1280}},
        {720, 1280, 1.0f, {720, 1280}, {0, 0}, 100, 1180, {100, 100}},
        {1080, 1920, 1.5f, {720, 1280}, {0, 0}, 540, 960, {360, 640}},
        {1080, 1920, 1.5f, {720, 1280}, {0, 0}, 0, 1920, {0, 0}},
        {1080, 1800, 1.5f, {720, 1200}, {0, 40}, 0, 0, {0, 1240}},
        {1080, 1800, 1.5f, {720, 1200}, {0, 40}, 1080, 1800, {720, 40}},
        {480, 800, 2.0f / 3, {720, 1200}, {0, 40}, 240, 400, {360, 640}},
        {480, 800, 2.0f / 3, {720, 1200}, {0, 40}, 0, 0, {0, 1240}},
    };
    GLView* view = GLView::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fw << "x" << c.fh << " at " << c.px << "," << c.py);
        view->setFrameSize(c.fw, c.fh);
        view->setDesignResolutionSize(720, 1280, ResolutionPolicy::NoBorder);
        EXPECT_NEAR(view->getScaleX(), c.scale, 1e-5f);
        EXPECT_NEAR(view->getScaleY(), c.scale, 1e-5f);
        EXPECT_NEAR(view->getVisibleSize().width, c.visible.width, 1e-2f);
        EXPECT_NEAR(view->getVisibleSize().height, c.visible.height, 1e-2f);
        EXPECT_NEAR(view->getVisibleOrigin().y, c.visibleOrigin.y, 1e-2f);
        const Vec2 d = view->frameToDesign(c.px, c.py);
        EXPECT_NEAR(d.x, c.design.x, 1e-2f);
        EXPECT_NEAR(d.y, c.design.y, 1e-2f);
        // Converting back must give the pixel it started from, which catches an offset or a flip
        // applied in one direction alone.
        const Vec2 back = view->designToFrame(d);
        EXPECT_NEAR(back.x, c.px, 1e-2f);
        EXPECT_NEAR(back.y, c.py, 1e-2f);
    }
    // These tests have no fixture and so no TearDown; the purge has to be called by hand.
    stage::Director::getInstance()->purge();
}

// Taller than 16:9 the canvas fills the width and the extra height is split above and below;
// wider than 4:3 the middle 960 points of its height fill the height and the extra width is
// split left and right. The layout frame is then the nearer kept shape.
TEST(GLViewTest, tall_and_near_square_frames_keep_the_nearest_shape_whole) {
    struct Case {
        float fw, fh, scale;
        Rect visible;
        Size layout;
    };
    // For 1080 x 2400 the scale is 1080 / 720 = 1.5 and 1600 points are visible, 320 too many, so
    // the rectangle starts at -160. For 1000 x 1000 it is 1000 / 960, which shows 960 points
    // across and starts at (720 - 960) / 2 = -120. A 1200 x 1920 frame lies between the two limits
    // and is its own layout size.
    const Case cases[] = {
        {720, 1280, 1.0f, {0, 0, 720, 1280}, {720, 1280}},
        {768, 1024, 1024.0f / 960, {0, 160, 720, 960}, {768, 1024}},
        {1080, 2400, 1.5f, {0, -160, 720, 1600}, {720, 1280}},
        {1080, 2520, 1.5f, {0, -200, 720, 1680}, {720, 1280}},
        {1170, 2532, 1.625f, {0, 2532 / -3.25f + 640, 720, 2532 / 1.625f}, {720, 1280}},
        {1768, 2208, 2.3f, {360 - 1768 / 4.6f, 160, 1768 / 2.3f, 960}, {768, 1024}},
        {1000, 1000, 1000.0f / 960, {-120, 160, 960, 960}, {768, 1024}},
        {1200, 1920, 1.6666666f, {0, 64, 720, 1152}, {1200, 1920}},
    };
    GLView* view = GLView::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fw << "x" << c.fh);
        view->setFrameSize(c.fw, c.fh);
        view->setDesignResolutionSize(720, 1280, ResolutionPolicy::NoBorder);
        EXPECT_NEAR(view->getScaleX(), c.scale, 1e-4f);
        const Rect v = view->getVisibleRect();
        EXPECT_NEAR(v.origin.x, c.visible.origin.x, 1e-2f);
        EXPECT_NEAR(v.origin.y, c.visible.origin.y, 1e-2f);
        EXPECT_NEAR(v.size.width, c.visible.size.width, 1e-2f);
        EXPECT_NEAR(v.size.height, c.visible.size.height, 1e-2f);
        // Compared exactly: the layout size is one of the two limit shapes or the frame itself,
        // not a rounded result of the scale.
        EXPECT_EQ(view->getLayoutFrameSize().width, c.layout.width);
        EXPECT_EQ(view->getLayoutFrameSize().height, c.layout.height);
        // Drawing and touches agree: the frame's corners are the visible rectangle's.
        const Vec2 topLeft = view->frameToDesign(0, 0);
        EXPECT_NEAR(topLeft.x, v.getMinX(), 1e-2f);
        EXPECT_NEAR(topLeft.y, v.getMaxY(), 1e-2f);
    }
    stage::Director::getInstance()->purge();
}

// Insets shrink the rectangle the canvas is fitted to; the visible rectangle stays the whole
// frame, so backgrounds still reach the edges. Insets of a phone of 390 x 844 CSS pixels at a
// pixel ratio of 3 (47 px at the top, 34 at the bottom); and a 16:9 frame that a notch makes
// 5:3, which then lays out as 5:3.
TEST(GLViewTest, safe_area_insets_keep_the_canvas_clear_of_notch_and_gesture_bar) {
    GLView* view = GLView::getInstance();
    view->setFrameSize(1170, 2532);
    // The order is left, top, right, bottom, in frame pixels: 47 * 3 = 141 at the top and 34 * 3 =
    // 102 at the bottom.
    view->setSafeAreaInsets(0, 141, 0, 102);
    view->setDesignResolutionSize(720, 1280, ResolutionPolicy::NoBorder);
    const Rect safe = view->getSafeRect(), visible = view->getVisibleRect();
    EXPECT_NEAR(view->getScaleX(), 1.625f, 1e-4f);
    // Insets are given in pixels and rectangles in points, hence the division by the scale. The
    // bottom inset raises the lower edge and the top one lowers the upper edge.
    EXPECT_NEAR(safe.getMinY(), visible.getMinY() + 102 / 1.625f, 1e-2f);
    EXPECT_NEAR(safe.getMaxY(), visible.getMaxY() - 141 / 1.625f, 1e-2f);
    // The whole canvas, 0 to 1280, has to fit between the insets, with a small allowance for
    // rounding.
    EXPECT_LE(safe.getMinY(), 0.01f);
    EXPECT_GE(safe.getMaxY(), 1279.99f);
    // The canvas is 1280 * 1.625 = 2080 pixels high in a free height of 2532 - 243 = 2289. Half of
    // the 209 left over goes above it, so its top edge lies at 141 + 104.5 = 245.5.
    EXPECT_NEAR(view->designToFrame(Vec2(0, 1280)).y, 141 + (2532 - 243 - 1280 * 1.625f) / 2, 1e-2f);

    view->setFrameSize(1080, 1920);
    // Setting the insets refits the view at once, without another call for the design size. 1920 -
    // 120 leaves 1080 x 1800, so the safe top is 1240 as for a real frame of that size, and the
    // visible top is 120 / 1.5 = 80 points higher.
    view->setSafeAreaInsets(0, 120, 0, 0);
    EXPECT_EQ(view->getLayoutFrameSize().width, 1080);
    EXPECT_EQ(view->getLayoutFrameSize().height, 1800);
    EXPECT_NEAR(view->getSafeRect().getMaxY(), 1240, 1e-2f);
    EXPECT_NEAR(view->getVisibleRect().getMaxY(), 1240 + 80, 1e-2f);

    // Taking the insets away brings back the full frame for layout, and leaves none set on the
    // shared view.
    view->setSafeAreaInsets(0, 0, 0, 0);
    EXPECT_EQ(view->getLayoutFrameSize().height, 1920);
    stage::Director::getInstance()->purge();
}

TEST_F(InputTest, touches_reach_layers_in_design_points) {
    // A frame cut at top and bottom is used here so that scale and offset both matter: x = 540 /
    // 1.5 = 360, the top pixel row is y = 1240 and the bottom one y = 40.
    m_view->setFrameSize(1080, 1800);
    m_view->setDesignResolutionSize(720, 1280, ResolutionPolicy::NoBorder);
    intptr_t id = 3;
    float x = 540, y = 0;
    m_view->handleTouchesBegin(1, &id, &x, &y);
    y = 1800;
    m_view->handleTouchesMove(1, &id, &x, &y);
    m_view->handleTouchesEnd(1, &id, &x, &y);
    ASSERT_EQ(m_layer->began.size(), 1u);
    EXPECT_NEAR(m_layer->began[0].x, 360, 1e-3f);
    EXPECT_NEAR(m_layer->began[0].y, 1240, 1e-3f);
    ASSERT_EQ(m_layer->ended.size(), 1u);
    EXPECT_NEAR(m_layer->ended[0].y, 40, 1e-3f);
    // The end of a touch must also remove it from the dispatcher's list, or the identifier would
    // stay taken.
    EXPECT_EQ(director()->getTouchDispatcher()->activeTouchCount(), 0u);
}

TEST_F(InputTest, every_touch_enabled_layer_of_the_running_scene_hears_free_touches) {
    InputLayer* second = InputLayer::create(true, false);
    InputLayer* deaf = InputLayer::create(false, false);
    m_layer->addChild(second);  // nested layers count too
    // A layer directly in the scene with touches off: it shows that the switch decides, not the
    // place in the tree.
    m_scene->addChild(deaf);
    down(10, 10);
    up(10, 10);
    EXPECT_EQ(m_layer->began.size(), 1u);
    EXPECT_EQ(second->began.size(), 1u);
    EXPECT_TRUE(deaf->began.empty());
}

TEST_F(InputTest, pressed_item_shows_its_selected_picture_and_fires_on_release_over_it) {
    Target target;
    MenuItemSprite* item = nullptr;
    addMenu(m_layer, Vec2(200, 300), &target, &item);
    EXPECT_TRUE(item->getNormalImage()->isVisible());
    EXPECT_FALSE(item->getSelectedImage()->isVisible());

    // Inside the item but off its centre. Pressing just swaps the pictures; the handler waits for
    // the release.
    down(220, 310);
    EXPECT_TRUE(item->isSelected());
    EXPECT_TRUE(item->getSelectedImage()->isVisible());
    EXPECT_FALSE(item->getNormalImage()->isVisible());
    // The menu keeps the touch while the finger is elsewhere, so the item can be selected again
    // when it comes back.
    move(400, 310);  // off the item
    EXPECT_FALSE(item->getSelectedImage()->isVisible());
    move(160, 290);  // back on
    EXPECT_TRUE(item->getSelectedImage()->isVisible());
    up(160, 290);
    EXPECT_FALSE(item->getSelectedImage()->isVisible());
    ASSERT_EQ(target.presses.size(), 1u);
    EXPECT_EQ(target.presses[0], item);
    EXPECT_TRUE(m_layer->began.empty());  // claimed touches reach no layer
    EXPECT_TRUE(m_layer->moved.empty());
    EXPECT_TRUE(m_layer->ended.empty());

    down(200, 300);
    move(400, 300);
    // A touch claimed at its start stays the menu's to the end, even when it fires nothing, so the
    // layer doesn't get a lone end event.
    up(400, 300);  // released off the item: nothing
    EXPECT_EQ(target.presses.size(), 1u);
    EXPECT_TRUE(m_layer->ended.empty());
}

TEST_F(InputTest, the_menu_entered_last_claims_first) {
    Target under, over;
    Menu* first = addMenu(m_layer, Vec2(200, 300), &under);
    // The two items overlap from 160 to 250 across, and the touches at 205 lie on both. Order of
    // entry alone decides which one gets them.
    Menu* second = addMenu(m_layer, Vec2(210, 300), &over);
    (void)first;
    down(205, 300);
    up(205, 300);
    EXPECT_TRUE(under.presses.empty());
    EXPECT_EQ(over.presses.size(), 1u);

    // Re-entering the first makes it the latest.
    first->retain();
    // Removed without cleanup and added again. The retain before it keeps the menu alive while it
    // has no parent, and the release hands it back to the layer.
    first->removeFromParentAndCleanup(false);
    m_layer->addChild(first);
    first->release();
    down(205, 300);
    up(205, 300);
    EXPECT_EQ(under.presses.size(), 1u);
    EXPECT_EQ(over.presses.size(), 1u);

    second->removeFromParent();
    first->removeFromParent();
    down(205, 300);
    up(205, 300);
    EXPECT_EQ(m_layer->began.size(), 1u);  // no menu left: the layer hears it
}

TEST_F(InputTest, disabled_hidden_or_idle_menus_and_items_let_touches_through) {
    struct Case {
        const char* what;
        // Plain function pointers are enough, as none of the lambdas in the table captures
        // anything. Each one makes the menu or its item unable to take a touch in a different way.
        void (*spoil)(Menu*, MenuItemSprite*, Layer*);
    };
    const Case cases[] = {
        {"disabled menu", [](Menu* m, MenuItemSprite*, Layer*) { m->setEnabled(false); }},
        {"disabled item", [](Menu*, MenuItemSprite* i, Layer*) { i->setEnabled(false); }},
        {"hidden item", [](Menu*, MenuItemSprite* i, Layer*) { i->setVisible(false); }},
        {"hidden parent", [](Menu*, MenuItemSprite*, Layer* holder) { holder->setVisible(false); }},
        {"not in the scene", [](Menu* m, MenuItemSprite*, Layer*) { m->removeFromParentAndCleanup(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Target target;
        Layer* holder = Layer::create();
        m_layer->addChild(holder);
        MenuItemSprite* item = nullptr;
        Menu* menu = addMenu(holder, Vec2(200, 300), &target, &item);
        // One case takes the menu off its parent, so the test holds it until the end of the round.
        menu->retain();
        c.spoil(menu, item, holder);
        // The layer is shared by the cases; emptying the list makes the count of 1 below refer to
        // this touch alone.
        m_layer->began.clear();
        down(200, 300);
        up(200, 300);
        EXPECT_TRUE(target.presses.empty());
        EXPECT_EQ(m_layer->began.size(), 1u);
        // Takes this round's menu out of the scene, so that it can't claim the touch of the next
        // one at the same point.
        holder->removeFromParent();
        menu->release();
    }
}

TEST_F(InputTest, item_disabled_while_pressed_does_not_fire) {
    Target target;
    MenuItemSprite* item = nullptr;
    addMenu(m_layer, Vec2(200, 300), &target, &item);
    down(200, 300);
    // Whether the item may fire is checked again at the release, not just at the press. It must be
    // deselected as well, or it would keep its pressed look.
    item->setEnabled(false);
    up(200, 300);
    EXPECT_TRUE(target.presses.empty());
    EXPECT_FALSE(item->isSelected());
}

TEST_F(InputTest, handler_may_remove_its_own_menu_and_replace_the_scene) {
    Menu* menu = nullptr;
    int fired = 0;
    // The menu is captured by reference because it doesn't exist yet when the item is made; the
    // variable is filled in before any touch is sent. This item also goes without a selected
    // picture.
    auto* item = MenuItemSprite::create(picture(100, 50), nullptr, [&](Ref*) {
        ++fired;
        menu->removeFromParentAndCleanup(true);
        director()->replaceScene(Scene::create());
    });
    menu = Menu::create(item);
    menu->setPosition(300, 300);
    m_layer->addChild(menu);
    AutoreleasePool::getInstance()->drain();  // only the layer holds the menu now
    down(300, 300);
    // The handler drops the layer's hold on the menu while the menu's own touch handling is still
    // under way further up the call stack. Menu and item have to survive until the release has
    // been dealt with.
    up(300, 300);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(m_layer->getChildrenCount(), 0u);
    // The replacement asked for in the handler takes effect in this frame. The old scene pointer
    // is used as an address from here on, not read through.
    director()->mainLoop(1.0f / 60);
    EXPECT_NE(director()->getRunningScene(), m_scene);
}

TEST_F(InputTest, menu_leaving_while_pressed_keeps_the_touch_from_the_layers) {
    Target target;
    Menu* menu = addMenu(m_layer, Vec2(200, 300), &target);
    down(200, 300);
    // The touch was claimed before the menu left. It stays claimed with no one to receive it;
    // passing it on would give the layer moves and an end without a beginning.
    menu->removeFromParent();
    move(210, 300);
    up(210, 300);
    EXPECT_TRUE(target.presses.empty());
    EXPECT_TRUE(m_layer->moved.empty());
    EXPECT_TRUE(m_layer->ended.empty());
}

TEST_F(InputTest, back_key_reaches_only_back_enabled_layers_of_the_running_scene) {
    InputLayer* quiet = InputLayer::create(true, false);
    InputLayer* nested = InputLayer::create(false, true);
    m_scene->addChild(quiet);
    // Sits under a layer with the back key off, which must not keep the key from its children.
    quiet->addChild(nested);
    Scene* other = Scene::create();
    InputLayer* elsewhere = InputLayer::create(true, true);
    other->addChild(elsewhere);
    // This scene is never run, so no director holds it; the test does until the end. Its layer has
    // the back key on and must still hear nothing.
    other->retain();
    director()->getKeypadDispatcher()->dispatchBackKey();
    EXPECT_EQ(m_layer->backs, 1);
    EXPECT_EQ(nested->backs, 1);
    EXPECT_EQ(quiet->backs, 0);
    EXPECT_EQ(elsewhere->backs, 0);
    other->release();
}

TEST_F(InputTest, keys_go_to_keyboard_enabled_layers_and_report_use) {
    // Keyboard input has a switch of its own; the keypad setting made in create covers the back
    // key.
    m_layer->setKeyboardEnabled(true);
    // The result tells the caller whether a layer used the key. The layer records Left all the
    // same, so being heard and being used are separate things.
    EXPECT_FALSE(director()->getKeypadDispatcher()->dispatchKeyPressed(Key::Left));
    m_layer->useKeys = true;
    EXPECT_TRUE(director()->getKeypadDispatcher()->dispatchKeyPressed(Key::Space));
    EXPECT_EQ(m_layer->keys, (std::vector<Key>{Key::Left, Key::Space}));
    m_layer->setKeyboardEnabled(false);
    EXPECT_FALSE(director()->getKeypadDispatcher()->dispatchKeyPressed(Key::Up));
    // Still Left and Space: with the switch off, Up is not even delivered.
    EXPECT_EQ(m_layer->keys.size(), 2u);
}

TEST_F(InputTest, a_scene_change_drops_touches_that_are_down) {
    Target target;
    MenuItemSprite* item = nullptr;
    addMenu(m_layer, Vec2(200, 300), &target, &item);
    // The first touch is claimed by the menu and the second is free, so both kinds are down when
    // the scene changes.
    down(200, 300, 1);
    down(600, 600, 2);
    Scene* next = Scene::create();
    InputLayer* fresh = InputLayer::create(true, true);
    next->addChild(fresh);
    director()->replaceScene(next);
    director()->mainLoop(1.0f / 60);
    EXPECT_EQ(director()->getTouchDispatcher()->activeTouchCount(), 0u);
    // The finger lifts after the change. The new layer didn't see it go down and so must not be
    // told that it ended.
    up(600, 600, 2);
    EXPECT_TRUE(fresh->ended.empty());
}

// With a minimum touch size a small button takes touches around its picture, up to half the
// way to a neighbour; a touch on another button's picture stays that button's, and a touch
// beyond every area reaches the layers.
TEST_F(InputTest, small_buttons_take_a_thumb_without_reaching_into_their_neighbours) {
    Menu::setMinimumTouchSize(88);
    // The minimum is static and applies to all menus. A destructor puts it back to 0 on every way
    // out of the test, so the tests that follow see the plain picture areas.
    struct Restore { ~Restore() { Menu::setMinimumTouchSize(0); } } restore;
    Target left, right, far;
    // 40 x 40 buttons: two side by side, 20 points apart (x 180..220 and 240..280), one far up.
    auto button = [&](Vec2 at, Target* target) {
        Menu* menu = Menu::create(MenuItemSprite::create(picture(40, 40), picture(40, 40), target,
                                                         menuHandler(&Target::playButtonCallBack)));
        menu->setPosition(at);
        m_layer->addChild(menu);
    };
    // Each button gets a menu of its own, so the choice between neighbours has to work across
    // menus, where the one entered last would otherwise claim first.
    button(Vec2(200, 300), &left);
    button(Vec2(260, 300), &right);
    button(Vec2(200, 600), &far);
    struct Case {
        Vec2 at;
        int left, right, far, layer;
    };
    // An 88-point area reaches 44 from the centre: up to y = 344, so 340 is in and 346 is out. The
    // gap between the pictures runs from 220 to 240 with its middle at 230, which sends 228 to the
    // left button and 234 to the right one. The left area ends at 244, yet 242 lies on the right
    // picture.
    const Case cases[] = {
        {{200, 300}, 1, 0, 0, 0},   // on the picture
        {{200, 340}, 1, 0, 0, 0},   // 20 above it: inside its 88-point area
        {{200, 346}, 0, 0, 0, 1},   // beyond the area: the layer's
        {{228, 300}, 1, 0, 0, 0},   // in both areas, nearer the left picture
        {{234, 300}, 0, 1, 0, 0},   // nearer the right one
        {{242, 300}, 0, 1, 0, 0},   // the right one's picture, inside the left one's area
        {{160, 600}, 0, 0, 1, 0},
        {{200, 450}, 0, 0, 0, 1},   // far from all
    };
    for (const Case& c : cases) {
        // Counts before the touch, so each case checks its own effect and not the sum of the
        // earlier ones.
        const size_t l = left.presses.size(), r = right.presses.size(), f = far.presses.size(), e = m_layer->began.size();
        down(c.at.x, c.at.y);
        up(c.at.x, c.at.y);
        EXPECT_EQ(int(left.presses.size() - l), c.left) << c.at.x << "," << c.at.y;
        EXPECT_EQ(int(right.presses.size() - r), c.right) << c.at.x << "," << c.at.y;
        EXPECT_EQ(int(far.presses.size() - f), c.far) << c.at.x << "," << c.at.y;
        EXPECT_EQ(int(m_layer->began.size() - e), c.layer) << c.at.x << "," << c.at.y;
    }
    // Pressed in its area and released in it, it fires; released beyond it, it does not.
    down(200, 335);
    move(200, 340);
    up(200, 340);
    // Three presses from the table, at (200, 300), (200, 340) and (228, 300), plus this one. The
    // release point is off the picture, which ends at 320, but within the area.
    EXPECT_EQ(left.presses.size(), 4u);
    down(200, 335);
    up(200, 400);
    EXPECT_EQ(left.presses.size(), 4u);
}

TEST_F(InputTest, without_a_minimum_only_the_picture_takes_a_touch) {
    Target target;
    addMenu(m_layer, Vec2(200, 300), &target);
    // The item is 50 high and ends at y = 325. With the minimum at 0 its area is not widened, so
    // the touch goes on to the layer.
    down(200, 330);   // 5 above the picture
    up(200, 330);
    EXPECT_TRUE(target.presses.empty());
    EXPECT_EQ(m_layer->began.size(), 1u);
}

// The notification centre and the application object.
#include "core_fixture.h"

using namespace stage;
using coretest::StageTest;

namespace {

// Checks who hears a posting and how the application object ties its lifetime to the global
// instance. The observers add nothing to Ref and serve only as identities; they live on the stack
// and their callbacks capture locals by reference. The notification centre is shared and outlives
// them, so each test has to remove its observers before it returns.
class Observer : public Ref {
public:
    Observer() = default;
};

class TestApp : public Application {
public:
    int launches = 0;
    bool applicationDidFinishLaunching() override {
        ++launches;
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

}  // namespace

using NotificationTest = StageTest;

TEST_F(NotificationTest, observers_of_a_name_hear_its_postings) {
    NotificationCenter* center = NotificationCenter::getInstance();
    Observer a, b;
    int heardA = 0, heardB = 0;
    Ref* object = nullptr;
    center->addObserver(&a, "event_come_to_foreground", [&](Ref* o) {
        ++heardA;
        object = o;
    });
    // Were this second registration taken, heardA would be 2 after the first posting.
    center->addObserver(&a, "event_come_to_foreground", [&](Ref*) { ++heardA; });  // same pair: ignored
    center->addObserver(&b, "other", [&](Ref*) { ++heardB; });
    center->postNotification("event_come_to_foreground", &b);
    EXPECT_EQ(heardA, 1);
    EXPECT_EQ(heardB, 0);
    EXPECT_EQ(object, &b);
    EXPECT_EQ(center->postCount("event_come_to_foreground"), 1);
    center->removeAllObservers(&a);
    center->removeAllObservers(&b);
    // The name has no observers left, yet the posting still counts, so postCount reaches 2 while
    // heardA stays at 1.
    center->postNotification("event_come_to_foreground");
    EXPECT_EQ(heardA, 1);
    EXPECT_EQ(center->postCount("event_come_to_foreground"), 2);
}

TEST_F(NotificationTest, observers_may_leave_and_join_during_a_posting) {
    NotificationCenter* center = NotificationCenter::getInstance();
    Observer a, b, c;
    int heardB = 0, heardC = 0;
    center->addObserver(&a, "n", [&](Ref*) {
        // Observer b is registered after a and has not been called when this runs, so its removal
        // must count at once, within the same posting.
        center->removeObserver(&b, "n");
        center->addObserver(&c, "n", [&](Ref*) { ++heardC; });
    });
    center->addObserver(&b, "n", [&](Ref*) { ++heardB; });
    center->postNotification("n");
    EXPECT_EQ(heardB, 0);
    EXPECT_EQ(heardC, 0);  // joins for the next posting
    // The callback of a tries to add c again here; that pair exists already, so c is called once.
    center->postNotification("n");
    EXPECT_EQ(heardC, 1);
    center->removeAllObservers(&a);
    center->removeAllObservers(&c);
}

TEST(ApplicationTest, the_instance_is_the_one_constructed_and_runs_the_launch) {
    EXPECT_EQ(Application::getInstance(), nullptr);
    {
        // The block destroys the application before the last check, which expects the global
        // pointer to be cleared with it.
        TestApp app;
        EXPECT_EQ(Application::getInstance(), &app);
        EXPECT_EQ(app.run(), 0);
        EXPECT_EQ(app.launches, 1);
    }
    EXPECT_EQ(Application::getInstance(), nullptr);
}

TEST(ApplicationTest, renderer_init_calls_the_installed_handler) {
    Application::callRendererInit(1, 2);  // nothing installed: nothing happens
    int w = 0, h = 0;
    Application::setRendererInitHandler([&](int width, int height) {
        w = width;
        h = height;
    });
    Application::callRendererInit(1080, 1920);
    EXPECT_EQ(w, 1080);
    EXPECT_EQ(h, 1920);
    // The handler refers to w and h of this test, so it has to be uninstalled before they go out
    // of scope.
    Application::setRendererInitHandler(nullptr);
}

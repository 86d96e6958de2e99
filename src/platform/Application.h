// The application object of the game: the platform calls it at launch and when the host
// sends it to the background or brings it back.
#pragma once

#include <functional>

namespace stage {

class Application {
public:
    virtual ~Application();
    static Application* getInstance();             // the one created, or null
    int run();                                     // calls applicationDidFinishLaunching
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;

    // The game's renderer initialisation entry (w, h in pixels), called by the host natives.
    static void setRendererInitHandler(std::function<void(int, int)> handler);
    static void callRendererInit(int width, int height);

protected:
    Application();
};

}  // namespace stage

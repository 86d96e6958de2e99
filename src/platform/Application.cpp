// The application object and the host's renderer initialisation entry.
#include "platform/Application.h"

#include <utility>

namespace stage {

namespace {

Application* s_application = nullptr;

std::function<void(int, int)>& rendererInitHandler() {
    static auto* handler = new std::function<void(int, int)>();
    return *handler;
}

}  // namespace

Application::Application() { s_application = this; }

Application::~Application() {
    if (s_application == this) s_application = nullptr;
}

Application* Application::getInstance() { return s_application; }

// Launches the game: 0 when the launch handler reports success.
int Application::run() { return applicationDidFinishLaunching() ? 0 : 1; }

void Application::setRendererInitHandler(std::function<void(int, int)> handler) {
    rendererInitHandler() = std::move(handler);
}

// Does nothing until the game has installed its handler.
void Application::callRendererInit(int width, int height) {
    std::function<void(int, int)> handler = rendererInitHandler();
    if (handler) handler(width, height);
}

}  // namespace stage

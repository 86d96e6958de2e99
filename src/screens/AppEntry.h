// Start-up of the game: the renderer initialisation entry, the application object and the
// optional start mode that opens a game at once instead of the title screen.
#pragma once

#include <string>

#include "platform/Application.h"

// The renderer initialisation entry (surface size in pixels). The first call sets the frame
// size and launches the game; a later call (the graphics context was recreated) reloads the
// textures and keeps the running scene.
void appInit(int widthPx, int heightPx);

// True for "classic", "challenge" and "adventure:W:L" with W in 1..3 and L in 1..20.
bool parseStartMode(const std::string& mode);
// Sets the mode and level state the way the screens that start that game set it: mode 1
// Classic, 2 Challenge, 3 Adventure world and level. Anything else leaves it as it is.
void chooseGame(int mode, int world, int level);
// Opens that game at launch instead of the title; an invalid mode is ignored (one console
// line) and an empty one clears it.
void setStartMode(const std::string& mode);

// Ends the game as the end of the process would and leaves nothing behind: the scene and every
// popup released, the mode and level state, the sounds and the start option forgotten, the
// store closed (everything it was given is on disk) and the host's answers uninstalled. A
// later appInit launches afresh.
void appShutdown();

// What the host's natives do (HostEntries.cpp forwards to these):
int hostGetScore(int type);                        // Game.getScore: a leaderboard score
void hostExitGame();                               // Vantreo.exitGame: the director ends
void hostGameOver();                               // Vantreo.gameOver: a new game, from any screen
void hostReplay();                                 // Vantreo.replay: restarts the game on screen

// The application object: launch, background and foreground.
class AppDelegate : public stage::Application {
public:
    AppDelegate() = default;
    ~AppDelegate() override = default;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};

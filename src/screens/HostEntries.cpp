// The natives the host's Java classes declare: com.brastovel.quorrin.Game.getScore and
// com.brastovel.quorrin.Vantreo.exitGame, gameOver and replay. Built only into the shared
// library the host loads. The host environment and object are not used, so they are taken as
// plain pointers and no JNI header is needed here.
#include "platform/Application.h"
#include "screens/AppEntry.h"

#define QUORRIN_NATIVE extern "C" __attribute__((visibility("default")))

namespace {

// The platform's renderer entry (StageRenderer.nativeInit) lands in appInit.
const bool s_rendererInitRegistered = [] {
    stage::Application::setRendererInitHandler(appInit);
    return true;
}();

}  // namespace

QUORRIN_NATIVE int Java_com_brastovel_quorrin_Game_getScore(void*, void*, int type) { return hostGetScore(type); }

QUORRIN_NATIVE void Java_com_brastovel_quorrin_Vantreo_exitGame(void*, void*) {
    (void)s_rendererInitRegistered;
    hostExitGame();
}

QUORRIN_NATIVE void Java_com_brastovel_quorrin_Vantreo_gameOver(void*, void*) { hostGameOver(); }

QUORRIN_NATIVE void Java_com_brastovel_quorrin_Vantreo_replay(void*, void*) { hostReplay(); }

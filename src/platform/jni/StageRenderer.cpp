// The library's load hook and the natives of the platform's Java renderer class
// org.stage.lib.StageRenderer. The host calls them on its render thread.
#include <jni.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Application.h"
#include "platform/Director.h"
#include "platform/GLView.h"
#include "platform/JniHelper.h"
#include "platform/JniHostCalls.h"
#include "platform/Renderer.h"
#include "platform/TouchDispatcher.h"

using namespace stage;

namespace {

// The host's surface is drawn by Java; the game draws its frames into a picture of the same
// size. Made once, kept for the life of the process (the director holds a plain pointer to it).
Renderer* s_renderer = nullptr;

// Safe to call again with each new surface size. A size of zero or less changes nothing, and a
// renderer the director got from elsewhere is left alone. If creation fails, s_renderer stays null
// and the next call tries again.
void ensureRenderer(int width, int height) {
    if (width <= 0 || height <= 0) return;
    Director* director = Director::getInstance();
    if (!director->getRenderer()) {
        if (!s_renderer) s_renderer = Renderer::createOffscreen(width, height).release();
        if (s_renderer) director->setRenderer(s_renderer);
    } else if (director->getRenderer() == s_renderer &&
               (s_renderer->getWidth() != width || s_renderer->getHeight() != height)) {
        // Resized in place rather than replaced, so the director's pointer stays good: going from
        // 1080x1920 to 1920x1080 keeps the same object.
        s_renderer->resize(width, height);
    }
}

GLView* view() { return Director::getInstance()->getOpenGLView(); }

// Wraps one finger as arrays of length 1, the form GLView's handlers take. The arrays live on this
// stack frame, so a handler must not keep their addresses. With no view yet, the touch is dropped.
void oneTouch(void (GLView::*handler)(int, intptr_t[], float[], float[]), jint id, jfloat x, jfloat y) {
    GLView* glView = view();
    if (!glView) return;
    intptr_t ids[1] = {static_cast<intptr_t>(id)};
    float xs[1] = {x};
    float ys[1] = {y};
    (glView->*handler)(1, ids, xs, ys);
}

}  // namespace

extern "C" {

// The VM calls this while loading the library, before the natives below can run, so they find the
// VM pointer and the host calls in place.
JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    JniHelper::setJavaVM(vm);
    HostCalls::install(JniHostCalls::getInstance());
    return JNI_VERSION_1_4;
}

JNIEXPORT void JNICALL Java_org_stage_lib_StageRenderer_nativeInit(JNIEnv*, jobject, jint width, jint height) {
    Application::callRendererInit(width, height);
    // Comes second, so a renderer the director already holds after the application's own set-up is
    // kept.
    ensureRenderer(width, height);
}

JNIEXPORT void JNICALL Java_org_stage_lib_StageRenderer_nativeRender(JNIEnv*, jobject) {
    // The step is a fixed 1/60 s, however long the host really took between two calls.
    Director::getInstance()->mainLoop(1.0f / 60);
}

JNIEXPORT void JNICALL Java_org_stage_lib_StageRenderer_nativeOnPause(JNIEnv*, jobject) {
    // A pause that comes before there is an application is ignored.
    if (Application* app = Application::getInstance()) app->applicationDidEnterBackground();
}

JNIEXPORT void JNICALL Java_org_stage_lib_StageRenderer_nativeOnResume(JNIEnv*, jobject) {
    if (Application* app = Application::getInstance()) app->applicationWillEnterForeground();
}

JNIEXPORT void JNICALL Java_org_stage_lib_StageRenderer_nativeTouchesBegin(JNIEnv*, jobject, jint id, jfloat x,
                                                                           jfloat y) {
    oneTouch(&GLView::handleTouchesBegin, id, x, y);
}

JNIEXPORT void JNICALL Java_org_stage_lib_StageRenderer_nativeTouchesMove(JNIEnv* env, jobject, jintArray ids,
                                                                          jfloatArray xs, jfloatArray ys) {
    GLView* glView = view();
    if (!glView) return;
    std::vector<int> idValues = JniHelper::intArray(env, ids);
    std::vector<float> xValues = JniHelper::floatArray(env, xs);
    std::vector<float> yValues = JniHelper::floatArray(env, ys);
    // The three arrays are matched by index, so the shortest sets the count: 3 ids, 3 xs and 2 ys
    // give 2 touches.
    size_t n = std::min({idValues.size(), xValues.size(), yValues.size()});
    if (n == 0) return;
    // Each id is widened by copying, since intptr_t can be larger than int and the int buffer
    // can't be passed as it is.
    std::vector<intptr_t> touchIds(idValues.begin(), idValues.begin() + static_cast<std::ptrdiff_t>(n));
    glView->handleTouchesMove(static_cast<int>(n), touchIds.data(), xValues.data(), yValues.data());
}

JNIEXPORT void JNICALL Java_org_stage_lib_StageRenderer_nativeTouchesEnd(JNIEnv*, jobject, jint id, jfloat x,
                                                                         jfloat y) {
    oneTouch(&GLView::handleTouchesEnd, id, x, y);
}

JNIEXPORT void JNICALL Java_org_stage_lib_StageRenderer_nativeKeyBack(JNIEnv*, jobject) {
    if (KeypadDispatcher* keypad = Director::getInstance()->getKeypadDispatcher()) keypad->dispatchBackKey();
}

}  // extern "C"

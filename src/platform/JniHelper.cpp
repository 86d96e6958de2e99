/*
 * Calls static Java methods from C++ and copies Java arrays into vectors. The calls share one
 * virtual machine pointer, which setJavaVM has to store first. Each call then asks getEnv for the
 * current thread's environment, looks up the class and method afresh, makes the call and cleans up
 * in finish. The array readers do not use the stored pointer: they work on the environment their
 * caller passes in.
 */
#include "platform/JniHelper.h"

#ifdef __EMSCRIPTEN__

// A browser has no Java machine: there is never a VM, every lookup fails, every call is a no-op.
namespace stage {

void JniHelper::setJavaVM(void*) {}
void* JniHelper::getJavaVM() { return nullptr; }
void* JniHelper::getEnv() { return nullptr; }
bool JniHelper::callStaticVoidMethod(const char*, const char*, const char*) { return false; }
bool JniHelper::callStaticVoidMethod(const char*, const char*, const char*, int) { return false; }
bool JniHelper::callStaticVoidMethod(const char*, const char*, const char*, const char*) { return false; }
std::vector<int> JniHelper::intArray(void*, void*) { return {}; }
std::vector<float> JniHelper::floatArray(void*, void*) { return {}; }

}  // namespace stage

#else

#include <jni.h>

namespace stage {

namespace {

// The machine pointer is good on every thread, while a JNIEnv belongs to one thread; so this is
// kept and the environment is fetched per call.
JavaVM* s_javaVM = nullptr;

JNIEnv* env() { return static_cast<JNIEnv*>(JniHelper::getEnv()); }

void clearException(JNIEnv* e) {
    if (e->ExceptionCheck()) e->ExceptionClear();
}

// Finds the class and the static method; on failure clears what the lookup left pending.
bool lookup(JNIEnv* e, const char* classPath, const char* method, const char* signature, jclass& cls,
            jmethodID& id) {
    // With no machine set, getEnv gives null and the call ends here as false.
    if (!e || !classPath || !method || !signature) return false;
    cls = e->FindClass(classPath);
    if (!cls) {
        clearException(e);
        return false;
    }
    id = e->GetStaticMethodID(cls, method, signature);
    if (!id) {
        clearException(e);
        // On failure the callers return without finish, so the class reference is released here;
        // on success they own cls and must pass it to finish.
        e->DeleteLocalRef(cls);
        return false;
    }
    return true;
}

// A host method that throws must not leave the exception pending for the next call.
void finish(JNIEnv* e, jclass cls) {
    clearException(e);
    e->DeleteLocalRef(cls);
}

}  // namespace

void JniHelper::setJavaVM(void* javaVM) { s_javaVM = static_cast<JavaVM*>(javaVM); }

void* JniHelper::getJavaVM() { return s_javaVM; }

void* JniHelper::getEnv() {
    if (!s_javaVM) return nullptr;
    JNIEnv* e = nullptr;
    jint rc = s_javaVM->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_4);
    if (rc == JNI_OK) return e;
    // A thread the machine does not know yet is attached on the spot, and its later calls get
    // JNI_OK. Any other code gives null.
    if (rc == JNI_EDETACHED && s_javaVM->AttachCurrentThread(reinterpret_cast<void**>(&e), nullptr) == JNI_OK)
        return e;
    return nullptr;
}

bool JniHelper::callStaticVoidMethod(const char* classPath, const char* method, const char* signature) {
    JNIEnv* e = env();
    jclass cls;
    jmethodID id;
    if (!lookup(e, classPath, method, signature, cls, id)) return false;
    e->CallStaticVoidMethod(cls, id);
    finish(e, cls);
    // True even if the Java method threw: finish has already dropped the exception.
    return true;
}

bool JniHelper::callStaticVoidMethod(const char* classPath, const char* method, const char* signature, int arg) {
    JNIEnv* e = env();
    jclass cls;
    jmethodID id;
    if (!lookup(e, classPath, method, signature, cls, id)) return false;
    // The argument goes through varargs, so the signature must declare exactly one int, as "(I)V"
    // does.
    e->CallStaticVoidMethod(cls, id, static_cast<jint>(arg));
    finish(e, cls);
    return true;
}

bool JniHelper::callStaticVoidMethod(const char* classPath, const char* method, const char* signature,
                                     const char* text) {
    JNIEnv* e = env();
    jclass cls;
    jmethodID id;
    if (!lookup(e, classPath, method, signature, cls, id)) return false;
    jstring str = e->NewStringUTF(text ? text : "");
    if (!str) {   // out of memory: the exception is pending
        finish(e, cls);
        return false;
    }
    e->CallStaticVoidMethod(cls, id, str);
    // The method may have thrown, but DeleteLocalRef is allowed while an exception is pending.
    e->DeleteLocalRef(str);
    finish(e, cls);
    return true;
}

std::vector<int> JniHelper::intArray(void* envPointer, void* javaArray) {
    std::vector<int> out;
    auto* e = static_cast<JNIEnv*>(envPointer);
    // Null input and a zero-length array both give an empty vector.
    if (!e || !javaArray) return out;
    auto array = static_cast<jintArray>(javaArray);
    jsize n = e->GetArrayLength(array);
    if (n <= 0) return out;
    // JNI fills a jint buffer, which is then converted element by element to int.
    std::vector<jint> values(static_cast<size_t>(n));
    e->GetIntArrayRegion(array, 0, n, values.data());
    out.assign(values.begin(), values.end());
    return out;
}

std::vector<float> JniHelper::floatArray(void* envPointer, void* javaArray) {
    std::vector<float> out;
    auto* e = static_cast<JNIEnv*>(envPointer);
    if (!e || !javaArray) return out;
    auto array = static_cast<jfloatArray>(javaArray);
    jsize n = e->GetArrayLength(array);
    if (n <= 0) return out;
    out.resize(static_cast<size_t>(n));
    // jfloat is plain float, so the copy goes straight into the result.
    e->GetFloatArrayRegion(array, 0, n, out.data());
    return out;
}

}  // namespace stage

#endif  // __EMSCRIPTEN__

// The bridge to the host's Java code: keeps the virtual machine handed over by the library's
// load hook, looks up static methods and calls them. Without a virtual machine every lookup
// fails, so every call is a no-op. No JNI type leaks out of this header.
#pragma once

#include <string>
#include <vector>

namespace stage {

class JniHelper {
public:
    static void setJavaVM(void* javaVM);           // JavaVM*
    static void* getJavaVM();
    static void* getEnv();                         // JNIEnv* of this thread, or null

    // Each returns true when the method was found and called. A failed lookup clears any
    // pending Java exception and returns false.
    static bool callStaticVoidMethod(const char* classPath, const char* method, const char* signature);
    static bool callStaticVoidMethod(const char* classPath, const char* method, const char* signature, int arg);
    static bool callStaticVoidMethod(const char* classPath, const char* method, const char* signature,
                                     const char* text);

    // Helpers for native entries: read Java arrays handed in (jintArray / jfloatArray).
    static std::vector<int> intArray(void* env, void* javaArray);
    static std::vector<float> floatArray(void* env, void* javaArray);
};

}  // namespace stage

// The headless runner's script language fed random bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "desktop/ScriptRunner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    desktop::Script script = desktop::parseScript(text, "fuzz.txt");
    if (script.ok != script.error.empty()) __builtin_trap();
    // An error quotes the input readably: bounded, with no control bytes.
    if (script.error.size() > 300) __builtin_trap();
    for (char c : script.error)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) __builtin_trap();
    bool down = false;
    for (const desktop::ScriptStep& step : script.steps) {
        // What the runner relies on: bounded counts and coordinates, touches that pair up.
        if (step.frames < 0 || step.frames > desktop::kMaxFrames) __builtin_trap();
        if (!(step.x >= -desktop::kMaxCoordinate && step.x <= desktop::kMaxCoordinate)) __builtin_trap();
        if (!(step.y >= -desktop::kMaxCoordinate && step.y <= desktop::kMaxCoordinate)) __builtin_trap();
        switch (step.command) {
        case desktop::ScriptCommand::Down: if (down) __builtin_trap(); down = true; break;
        case desktop::ScriptCommand::Move: if (!down) __builtin_trap(); break;
        case desktop::ScriptCommand::Up: if (!down) __builtin_trap(); down = false; break;
        case desktop::ScriptCommand::Tap: if (down) __builtin_trap(); break;
        case desktop::ScriptCommand::Shot: if (step.file.empty()) __builtin_trap(); break;
        default: break;
        }
    }
    return 0;
}

// The message for a replay link that cannot be played: a panel over the screen, in the look of
// the store's notice, saying so and why, for a few seconds.
#pragma once

#include <string>

namespace LinkNotice {

// Over the running scene (nothing when none runs). why: the one-line reason.
void show(const std::string& why);

inline constexpr int kTag = 7301;                  // the panel, a child of the scene
inline constexpr const char* kTitle = "This replay link cannot be played";

}  // namespace LinkNotice

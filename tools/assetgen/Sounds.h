// Sounds: every effect and both themes of the store, synthesised.
#pragma once

#include "Encode.h"

namespace assetgen {

enum class Effect {
    Select,
    Move,
    TitleSting,
    Back,
    BrickMove,
    BrickRotate,
    FastDown,
    BrickStop,
    BrickScore,
    TimeTick,
    TimeBeep,
    Ready,
    Go,
    GameOver,
    MissionComplete,
    BrickGameOver,
};

Pcm synthEffect(Effect effect);
// Combo level 1..4: rising tones.
Pcm synthBonus(int level);
// Star 1..3: chimes, each higher.
Pcm synthStar(int star);
Pcm synthTitleTheme();
Pcm synthGameTheme();

}  // namespace assetgen

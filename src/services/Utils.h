// Small helpers shared by the screens and the board: screen shape, bounded random numbers,
// menu buttons, level-number sprites and the flying star.
#pragma once

#include "platform/Menu.h"
#include "platform/Types.h"

namespace stage {
class Node;
class Sprite;
class Ref;
}  // namespace stage

class Utils {
public:
    static Utils* getInstace();

    int findBCNN(int a, int b);  // greatest common divisor; 1 for a or b <= 1
    float getRatio();            // shape class of the device screen
    float abs(float x);
    float random(float low, float high);  // whole number low..high, uneven spread
    stage::Menu* creataNormalButton(const char* normalFile, const char* selectedFile, stage::Ref* target,
                                    stage::MenuHandler handler, stage::Rect normalRect,
                                    stage::Rect selectedRect, bool enlarge, stage::Vec2 offset);
    stage::Sprite* creatNumberLevel(int number);
    void createStarBezier(stage::Node* layer, stage::Vec2 target, float duration);

private:
    Utils() = default;
    static Utils* m_sInstance;
};

// A fixed random seed for every play screen instead of the time of day (--seed, tests).
void setSeedOverride(long seed);
void clearSeedOverride();                          // back to the time of day
bool hasSeedOverride();
long seedOverride();

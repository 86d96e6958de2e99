// The twenty piece shapes. They differ only in data (play/ShapeTables.h): block order, spawn
// layout, the four rotation states, wall kicks, block picture and trail offsets. One
// table-driven class implements the piece contract; each shape class just names its table.
#pragma once

#include "play/BrickObject.h"

struct ShapeDef;

class ShapeBrickObject : public BrickObject {
public:
    explicit ShapeBrickObject(int type);

    bool init(int column, int row) override;
    void rotate(int dir) override;
    bool isRotated(int dir, int row) override;
    void showGlowBrick() override;
    void showStreak() override;

    int getType() const { return m_type; }
    const ShapeDef& getShape() const { return *m_shape; }

protected:
    int m_type;
    const ShapeDef* m_shape;
};

// clang-format off
class BrickObjectI : public ShapeBrickObject { public: BrickObjectI() : ShapeBrickObject(0) {} };
class BrickObjectL : public ShapeBrickObject { public: BrickObjectL() : ShapeBrickObject(1) {} };
class BrickObjectLF : public ShapeBrickObject { public: BrickObjectLF() : ShapeBrickObject(2) {} };
class BrickObjectM : public ShapeBrickObject { public: BrickObjectM() : ShapeBrickObject(3) {} };
class BrickObjectN : public ShapeBrickObject { public: BrickObjectN() : ShapeBrickObject(4) {} };
class BrickObjectNF : public ShapeBrickObject { public: BrickObjectNF() : ShapeBrickObject(5) {} };
class BrickObjectS : public ShapeBrickObject { public: BrickObjectS() : ShapeBrickObject(6) {} };
class BrickObject1 : public ShapeBrickObject { public: BrickObject1() : ShapeBrickObject(7) {} };
class BrickObject2I : public ShapeBrickObject { public: BrickObject2I() : ShapeBrickObject(8) {} };
class BrickObject2L : public ShapeBrickObject { public: BrickObject2L() : ShapeBrickObject(9) {} };
class BrickObject3I : public ShapeBrickObject { public: BrickObject3I() : ShapeBrickObject(10) {} };
class BrickObject3L : public ShapeBrickObject { public: BrickObject3L() : ShapeBrickObject(11) {} };
class BrickObject5C : public ShapeBrickObject { public: BrickObject5C() : ShapeBrickObject(12) {} };
class BrickObject5LL : public ShapeBrickObject { public: BrickObject5LL() : ShapeBrickObject(13) {} };
class BrickObject5SL : public ShapeBrickObject { public: BrickObject5SL() : ShapeBrickObject(14) {} };
class BrickObject5SLF : public ShapeBrickObject { public: BrickObject5SLF() : ShapeBrickObject(15) {} };
class BrickObject5T : public ShapeBrickObject { public: BrickObject5T() : ShapeBrickObject(16) {} };
class BrickObject5X : public ShapeBrickObject { public: BrickObject5X() : ShapeBrickObject(17) {} };
class BrickObject5Z : public ShapeBrickObject { public: BrickObject5Z() : ShapeBrickObject(18) {} };
class BrickObject5ZF : public ShapeBrickObject { public: BrickObject5ZF() : ShapeBrickObject(19) {} };
// clang-format on

// A new, not yet initialised piece of the shape class for a type number 0..19; null otherwise.
BrickObject* createBrickObject(int type);

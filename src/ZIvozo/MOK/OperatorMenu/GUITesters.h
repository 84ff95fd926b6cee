#pragma once

// The operator menu's hardware testers. The flasher tester steps through the table's flasher
// lamps and tells the logic which one to fire; it drives no lamp itself.

#include "ZIvozo/MOK/OperatorMenu/GUIElements.h"

class GLLight;

class GUIFlasherTester : public GUIElement {
    GL_DECLARE_TARGET(GUIFlasherTester)
public:
    GL_SIGNAL_INDEX(activatedFlasherIdx)
    GL_SIGNAL_INDEX(leave)

    void TakeFocus() override;
    // With no flasher listed every key but Back is refused and nothing fires.
    bool Enter() override;
    bool Left() override;
    bool Right() override;
    bool Back() override;
    // The parent's current item in at least two digits.
    GLUcs2 GetTag() override;
    // The page head, then the flasher under the cursor and its wire.
    void Render(GUIDisplay& display) override;
    void OnsortFlashers() {}

    Qo::DynamicArray<GLLight*> flashers;
    int cursor = 0;
};

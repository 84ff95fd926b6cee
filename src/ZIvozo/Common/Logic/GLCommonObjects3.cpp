// The third registration list of the common logic objects. Each class is entered at its
// place in the final order; the list's order feeds the save layout.

#include "ZIvozo/Common/Logic/BooleanField.h"
#include "ZIvozo/Common/Logic/CircularRandomSwitch.h"
#include "ZIvozo/Common/Logic/GLCommonObjects.h"
#include "ZIvozo/Common/Logic/MathBox.h"
#include "ZIvozo/Common/Logic/SemiAutomaticCircularSwitch.h"
#include "ZIvozo/Common/Logic/SetupArrayFromSwitch.h"
#include "ZIvozo/Common/Logic/WeightedChoice.h"

namespace {

// One class a line, so that each class enters at its place.
// clang-format off
const GLTypeRegistrar commonObjects3[] = {
    GL_TYPE_REGISTRAR(CircularRandomSwitchBase),
    GL_TYPE_REGISTRAR(CircularRandomSwitchVOID),
    GL_TYPE_REGISTRAR(CircularRandomSwitchINT),
    GL_TYPE_REGISTRAR(BooleanFieldBase),
    GL_TYPE_REGISTRAR(SemiAutomaticCircularSwitchControllOverABooleanField),
    GL_TYPE_REGISTRAR(BooleanField),
    GL_TYPE_REGISTRAR(BooleanFieldPassiveInterface),
    GL_TYPE_REGISTRAR(SetupArrayFromSwitchForLooter),
    GL_TYPE_REGISTRAR(WeightedChoice),
    GL_TYPE_REGISTRAR(BaseMathINT),
    GL_TYPE_REGISTRAR(BaseMathFLOAT),
    GL_TYPE_REGISTRAR(ConstMathINT),
    GL_TYPE_REGISTRAR(ConstMathFLOAT),
    GL_TYPE_REGISTRAR(MathINT),
    GL_TYPE_REGISTRAR(MathFLOAT),
};
// clang-format on
GL_REGISTER_TYPES(commonObjects3);

} // namespace

const GLTypeRegistrar* GLCommonObjects3Registrars(int& count) {
    count = int(sizeof(commonObjects3) / sizeof(commonObjects3[0]));
    return commonObjects3;
}

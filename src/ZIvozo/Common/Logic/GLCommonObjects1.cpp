// The first registration list of the common logic objects. Each class is entered at its
// place in the final order; the list's order feeds the save layout.

#include "ZIvozo/Common/Logic/GLCommonObjects.h"
#include "ZIvozo/Common/Logic/Numbers.h"
#include "ZIvozo/Common/Logic/RangedNumbers.h"
#include "ZIvozo/Common/Logic/StateHolder.h"

namespace {

// One class a line, so that each class enters at its place.
// clang-format off
const GLTypeRegistrar commonObjects1[] = {
    GL_TYPE_REGISTRAR(StateHolder),
    GL_TYPE_REGISTRAR(StateGetter),
    GL_TYPE_REGISTRAR(NumberBase),
    GL_TYPE_REGISTRAR(NumberBaseINT),
    GL_TYPE_REGISTRAR(NumberBaseFLOAT),
    GL_TYPE_REGISTRAR(IntNumber),
    GL_TYPE_REGISTRAR(FloatNumber),
    GL_TYPE_REGISTRAR(IntRangedNumber),
    GL_TYPE_REGISTRAR(FloatRangedNumber),
};
// clang-format on
GL_REGISTER_TYPES(commonObjects1);

} // namespace

const GLTypeRegistrar* GLCommonObjects1Registrars(int& count) {
    count = int(sizeof(commonObjects1) / sizeof(commonObjects1[0]));
    return commonObjects1;
}

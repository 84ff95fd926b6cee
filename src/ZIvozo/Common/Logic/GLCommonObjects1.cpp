// The first registration list of the common logic objects. Each class is entered at its
// place in the final order; the list's order feeds the save layout.

#include "ZIvozo/Common/Logic/Casts.h"
#include "ZIvozo/Common/Logic/Constants.h"
#include "ZIvozo/Common/Logic/GLCommonObjects.h"
#include "ZIvozo/Common/Logic/Numbers.h"
#include "ZIvozo/Common/Logic/RangedNumbers.h"
#include "ZIvozo/Common/Logic/StateHolder.h"
#include "ZIvozo/Common/Logic/StringVariable.h"
#include "ZIvozo/Common/Logic/VariableTester.h"

namespace {

// One class a line, so that each class enters at its place.
// clang-format off
const GLTypeRegistrar commonObjects1[] = {
    GL_TYPE_REGISTRAR(StateHolder),
    GL_TYPE_REGISTRAR(StateGetter),
    GL_TYPE_REGISTRAR(VOID2BOOL),
    GL_TYPE_REGISTRAR(BOOL2VOID),
    GL_TYPE_REGISTRAR(FLOAT2INT),
    GL_TYPE_REGISTRAR(Cast_VOID_BOOL),
    GL_TYPE_REGISTRAR(Cast_VOID_INT),
    GL_TYPE_REGISTRAR(Cast_VOID_FLOAT),
    GL_TYPE_REGISTRAR(Cast_VOID_STRING),
    GL_TYPE_REGISTRAR(Cast_BOOL_VOID),
    GL_TYPE_REGISTRAR(Cast_INT_VOID),
    GL_TYPE_REGISTRAR(Cast_FLOAT_VOID),
    GL_TYPE_REGISTRAR(Cast_STRING_VOID),
    GL_TYPE_REGISTRAR(Cast_FLOAT_INT),
    GL_TYPE_REGISTRAR(Cast_INT_FLOAT),
    GL_TYPE_REGISTRAR(Cast_INT_STRING),
    GL_TYPE_REGISTRAR(Cast_FLOAT_STRING),
    GL_TYPE_REGISTRAR(Point2String),
    GL_TYPE_REGISTRAR(ConstBOOL),
    GL_TYPE_REGISTRAR(ConstINT),
    GL_TYPE_REGISTRAR(ConstFLOAT),
    GL_TYPE_REGISTRAR(ConstSTRING),
    GL_TYPE_REGISTRAR(IntConst),
    GL_TYPE_REGISTRAR(NumberBase),
    GL_TYPE_REGISTRAR(NumberBaseINT),
    GL_TYPE_REGISTRAR(NumberBaseFLOAT),
    GL_TYPE_REGISTRAR(GLStringBase),
    GL_TYPE_REGISTRAR(GLString),
    GL_TYPE_REGISTRAR(IntNumber),
    GL_TYPE_REGISTRAR(FloatNumber),
    GL_TYPE_REGISTRAR(IntRangedNumber),
    GL_TYPE_REGISTRAR(FloatRangedNumber),
    GL_TYPE_REGISTRAR(VariableTesterINT_INT),
    GL_TYPE_REGISTRAR(VariableTesterINT_VOID),
    GL_TYPE_REGISTRAR(VariableTesterFLOAT_INT),
    GL_TYPE_REGISTRAR(VariableTesterFLOAT_VOID),
};
// clang-format on
GL_REGISTER_TYPES(commonObjects1);

} // namespace

const GLTypeRegistrar* GLCommonObjects1Registrars(int& count) {
    count = int(sizeof(commonObjects1) / sizeof(commonObjects1[0]));
    return commonObjects1;
}

// The second registration list of the common logic objects. Each class is entered at its
// place in the final order; the list's order feeds the save layout.

#include "ZIvozo/Common/Logic/GLCommonObjects.h"
#include "ZIvozo/Common/Logic/Replicator.h"
#include "ZIvozo/Common/Logic/VariableInterface.h"

namespace {

const GLTypeRegistrar commonObjects2[] = {
    GL_TYPE_REGISTRAR(VariableInterfaceInt),
    GL_TYPE_REGISTRAR(VariableInterfaceFloat),
    GL_TYPE_REGISTRAR(VariableInterface),
    GL_TYPE_REGISTRAR(ReplicatorVOID),
    GL_TYPE_REGISTRAR(ReplicatorBOOL),
    GL_TYPE_REGISTRAR(ReplicatorINT),
    GL_TYPE_REGISTRAR(ReplicatorFLOAT),
    GL_TYPE_REGISTRAR(ReplicatorSTRING),
    GL_TYPE_REGISTRAR(StartSignal),
};
GL_REGISTER_TYPES(commonObjects2);

} // namespace

const GLTypeRegistrar* GLCommonObjects2Registrars(int& count) {
    count = int(sizeof(commonObjects2) / sizeof(commonObjects2[0]));
    return commonObjects2;
}

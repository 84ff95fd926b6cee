// The start-up registration of the diverter unit's table-logic classes; their place in the
// type initializer's order is the "Diverter" list of GLRegistrationOrder.

#include "ZIvozo/MOK/Diverter.h"

namespace {

const GLTypeRegistrar diverterClasses[] = {
    GL_TYPE_REGISTRAR(GLDiverter), GL_TYPE_REGISTRAR(DiverterInterface), GL_TYPE_REGISTRAR(BigyoManager),
    GL_TYPE_REGISTRAR(GLBigyo),    GL_TYPE_REGISTRAR(GLBigyoClassic),
};

} // namespace

GL_REGISTER_TYPES(diverterClasses);

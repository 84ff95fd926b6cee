// The start-up registration of the edition selectors. VersionCheckerNG_Focus takes its place
// in the shared "OperatorMenu" order; the others follow this list.

#include "ZIvozo/MOK/VersionChecker.h"

namespace {

const GLTypeRegistrar editionSelectors[] = {
    GL_TYPE_REGISTRAR(VersionCheckerBase),     GL_TYPE_REGISTRAR(VersionCheckerNG),
    GL_TYPE_REGISTRAR(VersionCheckerNG_BOOL),  GL_TYPE_REGISTRAR(VersionCheckerNG_INT),
    GL_TYPE_REGISTRAR(VersionCheckerNG_FLOAT), GL_TYPE_REGISTRAR(VersionCheckerNG_STRING),
    GL_TYPE_REGISTRAR(VersionCheckerNG_Focus), GL_TYPE_REGISTRAR(VersionChceker_OnlyForWendmark),
};

} // namespace

GL_REGISTER_TYPES(editionSelectors);

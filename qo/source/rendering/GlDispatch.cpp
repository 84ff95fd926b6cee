/*
 * Fills one table with the platform's GL functions on first use and points gl at it.
 */
#include "Qo/GlDispatch.h"

namespace Qo {

GlDispatch& nativeGl() {
    static GlDispatch table = [] {
        GlDispatch t{};
#define QO_GL_NATIVE(ret, name, params, args) t.name = &gl##name;
        QO_GL_FUNCTIONS_CORE(QO_GL_NATIVE)
#undef QO_GL_NATIVE
        return t;
    }();
    return table;
}

GlDispatch* gl = &nativeGl();

} // namespace Qo

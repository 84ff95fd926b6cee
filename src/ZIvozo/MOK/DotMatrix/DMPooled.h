#pragma once

// Table-logic classes whose objects are made while the table runs come from a pool of
// their class: `delete` (the last counted reference going) hands the block back.
//
//     class Msg : public MsgBase, public PlatformLib::PooledObject<Msg> {
//         GL_DECLARE_TARGET(Msg)
//         GL_POOLED_TARGET_OPERATORS(Msg)
//     };
//     GL_IMPLEMENT_POOLED_TARGET(Msg)   // in the source file

#include "PlatformLib/ObjectPool.h"
#include "ZIvozo/Common/Core/GLBase.h"

#define GL_POOLED_TARGET_OPERATORS(Class)                                                                    \
public:                                                                                                      \
    using PlatformLib::PooledObject<Class>::operator new;                                                    \
    using PlatformLib::PooledObject<Class>::operator delete;

// The descriptor half is the one every table-logic class shares; only the creator differs.
#define GL_IMPLEMENT_POOLED_TARGET(Class)                                                                    \
    GL_IMPLEMENT_TARGET_DESC(Class)                                                                          \
    GLTarget* Class::Create(GLEngine* engine, GLTargetDesc* desc, int size, const GLStr& id,                 \
                            bool initialize) {                                                               \
        GLTarget::m_Allocator = engine;                                                                      \
        Class* object = new Class;                                                                           \
        return GLTarget::InitTarget(engine, object, desc, size, id, initialize);                             \
    }

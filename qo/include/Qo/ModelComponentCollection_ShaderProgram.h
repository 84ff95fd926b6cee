#pragma once

// The shader code of a model's effect-material passes (model component 0xB200): one entry
// per distinct shader, its code bytes and its parameter list.

#include "Qo/Array.h"
#include "Qo/ModelComponent.h"
#include "Qo/ShaderParameter.h"

namespace Qo {

class ModelComponent_ShaderProgram {
public:
    Array<unsigned char> code;
    Array<ShaderParameter> parameters;
};

class ModelComponentCollection_ShaderProgram_creator;

class ModelComponentCollection_ShaderProgram
    : public TypeInfoableDerived<0xB200, Fp::ModelComponent, ModelComponentCollection_ShaderProgram,
                                 ModelComponentCollection_ShaderProgram_creator> {
public:
    static constexpr const char* m_typeName = "ModelComponentCollection_ShaderProgram";

    DynamicArray<ModelComponent_ShaderProgram> entries;

    // Reads the record body (little-endian): count, then per entry the code (u32 size and
    // the bytes), the parameters (u32 count; each a name of one length byte, 255 for none,
    // six words and two ignored words) and u32 flags, whose bit 0 adds eight ignored words.
    // Every count is checked against the bytes left before anything is allocated for it.
    // False, with the collection empty and the stream marked failed, on a bad record.
    bool load_(InputStream& stream, ModelMeta& meta);

    // Appends copies unless an entry is already equal: same code bytes, same parameter
    // count, and per parameter the same name and words 0, 1, 4 and 5 (2 and 3 do not count).
    void add(const Array<unsigned char>& code, const Array<ShaderParameter>& parameters);
};

class ModelComponentCollection_ShaderProgram_creator : public Fp::ModelComponent_creator {
public:
    ModelComponentCollection_ShaderProgram* create() const override;
    ModelComponentCollection_ShaderProgram* create(InputStream& stream, ModelMeta& meta) const override;
};

} // namespace Qo

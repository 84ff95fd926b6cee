/*
 * Loads a model's shader programs from a stream and lets further ones be added without duplicates.
 * The stream creator makes a collection and hands it to load_, which sizes the list from a count
 * and fills it through readEntry. Counts are checked against the stream before they size an array.
 * A failed read empties the collection, and the creator then deletes it and returns null.
 */
#include "Qo/ModelComponentCollection_ShaderProgram.h"

#include <cstring>

#include "Qo/InputStream.h"

namespace Qo {

namespace {

// The smallest entry: code size, parameter count and flags; the smallest parameter: the
// name's length byte and eight words.
constexpr int minimumEntryBytes = 12;
constexpr int minimumParameterBytes = 1 + 8 * 4;

// Takes one entry in stream order: code, parameters, flags, then an optional reserved block. On
// false the entry may be half filled, so load_ discards the whole list.
bool readEntry(InputStream& stream, ModelComponent_ShaderProgram& entry) {
    const uint32_t codeSize = stream.fread_u32();
    // The check comes before allocate so that a damaged 32-bit size fails here instead of driving
    // the allocation and the cast to int.
    if (stream.hasFailed() || !stream.holdsItems(codeSize, 1))
        return false;
    entry.code.allocate(int(codeSize));
    stream.fread(entry.code.getItems(), int(codeSize));

    const uint32_t parameterCount = stream.fread_u32();
    if (stream.hasFailed() || !stream.holdsItems(parameterCount, minimumParameterBytes))
        return false;
    entry.parameters.allocate(int(parameterCount));
    for (ShaderParameter& p : entry.parameters) {
        stream.fread_1ln(p.name);
        for (uint32_t& word : p.words)
            word = stream.fread_u32();
        stream.fread_u32(); // two reserved words
        stream.fread_u32();
        if (stream.hasFailed())
            return false;
    }

    const uint32_t flags = stream.fread_u32();
    // Bit 0 announces 32 bytes that are read and dropped, so that the next entry starts at the
    // right place.
    if (flags & 1) {
        unsigned char reserved[32];
        stream.fread(reserved, 32);
    }
    return !stream.hasFailed();
}

// Order counts, and words 2 and 3 are left out: lists that differ just there are equal to add,
// which then keeps the earlier entry.
bool sameParameters(const Array<ShaderParameter>& a, const Array<ShaderParameter>& b) {
    if (a.getCount() != b.getCount())
        return false;
    for (int i = 0; i < a.getCount(); ++i) {
        const ShaderParameter& x = a[i];
        const ShaderParameter& y = b[i];
        if (!(x.name == y.name) || x.words[0] != y.words[0] || x.words[1] != y.words[1] ||
            x.words[4] != y.words[4] || x.words[5] != y.words[5])
            return false;
    }
    return true;
}

} // namespace

bool ModelComponentCollection_ShaderProgram::load_(InputStream& stream, ModelMeta&) {
    const uint32_t count = stream.fread_u32();
    if (stream.hasFailed() || !stream.holdsItems(count, minimumEntryBytes)) {
        entries.removeAll();
        return false;
    }
    entries.resize(int(count));
    for (ModelComponent_ShaderProgram& entry : entries)
        if (!readEntry(stream, entry)) {
            // Bad data never leaves a half-read collection.
            entries.removeAll();
            return false;
        }
    return true;
}

void ModelComponentCollection_ShaderProgram::add(const Array<unsigned char>& code,
                                                 const Array<ShaderParameter>& parameters) {
    // Two empty codes count as equal without a memcmp, since an empty array need not have a valid
    // item pointer.
    for (const ModelComponent_ShaderProgram& e : entries)
        if (e.code.getCount() == code.getCount() &&
            (code.getCount() == 0 ||
             std::memcmp(e.code.getItems(), code.getItems(), size_t(code.getCount())) == 0) &&
            sameParameters(e.parameters, parameters))
            return;
    ModelComponent_ShaderProgram& entry = entries.add();
    entry.code = code;
    entry.parameters = parameters;
}

ModelComponentCollection_ShaderProgram* ModelComponentCollection_ShaderProgram_creator::create() const {
    return new ModelComponentCollection_ShaderProgram;
}

ModelComponentCollection_ShaderProgram*
ModelComponentCollection_ShaderProgram_creator::create(InputStream& stream, ModelMeta& meta) const {
    ModelComponentCollection_ShaderProgram* collection = new ModelComponentCollection_ShaderProgram;
    if (!collection->load_(stream, meta)) {
        delete collection;
        return nullptr;
    }
    return collection;
}

} // namespace Qo

QO_REGISTER_TYPE_ROOT(0xB000, Qo::Fp::ModelComponent, Qo::Fp::ModelComponent_creator)
QO_REGISTER_TYPE_DERIVED(0xB200, Qo::Fp::ModelComponent, Qo::ModelComponentCollection_ShaderProgram,
                         Qo::ModelComponentCollection_ShaderProgram_creator)

/*
 * Loads the fields common to materials and the material lists of a model. A list entry is stored
 * as an index into the model's materials, so those must be loaded before MaterialLib::load runs. A
 * bad index fails the entire list rather than leaving a gap, which is why addTo can follow each
 * entry without a null check.
 */
#include "Qo/Material.h"

#include "Qo/InputStream.h"
#include "Qo/ModelMeta.h"

QO_REGISTER_TYPE_ROOT(0x5000, Qo::Material, Qo::Material_creator)

namespace Qo {

Material::Material(InputStream& stream, ModelMeta&) {
    load(stream);
}

Material::~Material() {}

void Material::load(InputStream& stream) {
    // fread_4ln: -1 leaves no name, 0 an empty one; a length below -1 fails the stream.
    stream.fread_4ln(name);
    priority = stream.fread_u32();
    flagWord = stream.fread_u8() | hashStaleBit;
}

void Material::addTo(ModelMeta& meta) {
    meta.add(*this);
}

// The name and the prototype index take no part, so materials that differ only in these compare
// equal.
bool Material::equals__(const Material& other) const {
    return priority == other.priority && flags() == other.flags();
}

void Material::copyTo_(Material& target) const {
    target.prototypeIndex = prototypeIndex;
    target.name = name;
    target.priority = priority;
    // Replaces only the bits within flagsMask; the target's other bits stay, and hashStaleBit is
    // set because the copied fields may differ from the old ones.
    target.flagWord = (target.flagWord & ~flagsMask) | flags() | hashStaleBit;
}

Material* Material::create(InputStream& stream, ModelMeta& meta) {
    return createRecord<Material_creator>(m_stypeInfo, stream, Replacement::follow, meta);
}

bool MaterialLib::load(InputStream& stream, ModelMeta& meta) {
    const uint32_t count = stream.fread_u32();
    // Each entry takes 4 bytes, so a count the stream cannot hold is refused before memory is
    // reserved for it.
    if (stream.hasFailed() || !stream.holdsItems(count, 4)) {
        materials.removeAll();
        return false;
    }
    materials.resize(int(count));
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t index = stream.fread_s32();
        const bool present =
            index >= 0 && index < meta.materials.getCount() && !meta.materials[index].isNull();
        if (!present || stream.hasFailed()) {
            if (!stream.hasFailed())
                stream.reportCorrupt();
            materials.removeAll(); // a library entry is never empty
            return false;
        }
        materials[int(i)] = meta.materials[index];
    }
    return true;
}

void MaterialLib::addTo(ModelMeta& meta) {
    for (SharedPointer<Material>& material : materials)
        material->addTo(meta);
}

} // namespace Qo

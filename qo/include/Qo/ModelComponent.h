#pragma once

// Model components: the typed collections a model file keeps beside its node tree (type
// family 0xB000), each built by its creator empty or from its record.

#include "Qo/TypeRegistry.h"

namespace Qo {

class InputStream;
class ModelMeta;

namespace Fp {

class ModelComponent;

class ModelComponent_creator {
public:
    virtual ~ModelComponent_creator() {}
    // An empty component.
    virtual ModelComponent* create() const = 0;
    // A component read from its record body; null when the record is bad.
    virtual ModelComponent* create(InputStream& stream, ModelMeta& meta) const = 0;
};

class ModelComponent : public TypeInfoableRoot<0xB000, ModelComponent, ModelComponent_creator> {
public:
    static constexpr const char* m_typeName = "Fp::ModelComponent";

    ModelComponent() {}
    ~ModelComponent() override {}
    virtual void addTo(ModelMeta&) {}
    virtual void resolveReferences(ModelMeta&) {}
};

} // namespace Fp
} // namespace Qo

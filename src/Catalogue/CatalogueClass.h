#pragma once

// The class record of a catalogue class: creates and destroys plain objects of T and hands
// every configuration entry, its value resolved through the file's named constants, to one
// reader function. One record per T.

#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RTISystem/ConfigSerializer.h"

#include "Qo/Config.h"

namespace CatalogueData {

template <class T> class tCatalogueClass : public tClassRTI {
public:
    typedef void (*Reader)(T& object, const Qo::PureString& key, const Qo::ConfigValue& value,
                           cConfigSerializer* serializer);

    tCatalogueClass(const char* name, Reader reader)
        : tClassRTI(Qo::PureString(name), &InitNothing, &Create, &Destroy), m_Reader(reader) {
        s_Record = this;
    }

    void SerializeCustom(cObjectPtr object, const Qo::ConfigNode& node,
                         cConfigSerializer* serializer) override {
        const Qo::ConfigValue& value = serializer ? serializer->GetValue(node.value) : node.value;
        m_Reader(*static_cast<T*>(object.object), node.name, value, serializer);
    }

private:
    static void InitNothing(cClassRTIBase*) {}
    static cObjectPtr Create() { return cObjectPtr(new T(), s_Record); }
    static void Destroy(cObjectPtr& p) {
        delete static_cast<T*>(p.object);
        p = cObjectPtr();
    }

    static inline tCatalogueClass* s_Record = nullptr;
    Reader m_Reader;
};

} // namespace CatalogueData

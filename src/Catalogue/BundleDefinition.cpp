#include "Catalogue/BundleDefinition.h"

#include "Catalogue/CatalogueLog.h"
#include "Catalogue/PreviewTableInfo.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "PlatformLib/TelemetrySink.h"

#include "Qo/Config.h"

namespace {

const Qo::ConfigValue& resolved(const Qo::ConfigValue& value, cConfigSerializer* serializer) {
    return serializer ? serializer->GetValue(value) : value;
}

Qo::String textOf(const Qo::ConfigValue& value) {
    return value.isString() ? Qo::String(value.getString()) : Qo::String();
}

void initNothing(cClassRTIBase*) {}

class cBundleSKUDefinitionClass : public tClassRTI {
public:
    using tClassRTI::tClassRTI;
    void SerializeCustom(cObjectPtr object, const Qo::ConfigNode& node,
                         cConfigSerializer* serializer) override {
        if (node.name == "SKU")
            static_cast<cBundleSKUDefinition*>(object.object)->m_SKU =
                textOf(resolved(node.value, serializer));
    }
};

cObjectPtr createSKU();
void destroySKU(cObjectPtr& p) {
    delete static_cast<cBundleSKUDefinition*>(p.object);
    p = cObjectPtr();
}
cBundleSKUDefinitionClass skuClass(Qo::PureString("cBundleSKUDefinition"), &initNothing, &createSKU,
                                   &destroySKU);
cObjectPtr createSKU() {
    return cObjectPtr(new cBundleSKUDefinition(), &skuClass);
}

class cBundleDefinitionClass : public tClassRTI {
public:
    using tClassRTI::tClassRTI;
    void SerializeCustom(cObjectPtr object, const Qo::ConfigNode& node,
                         cConfigSerializer* serializer) override {
        cBundleDefinition& bundle = *static_cast<cBundleDefinition*>(object.object);
        const Qo::ConfigValue& value = resolved(node.value, serializer);
        if (node.name == "Public") {
            bundle.m_Public = textOf(value);
        } else if (node.name == "Name") {
            bundle.m_Name = textOf(value);
        } else if (node.name == "Desc") {
            bundle.m_Desc = textOf(value);
        } else if (node.name == "Icon") {
            bundle.m_Icon = textOf(value);
        } else if (node.name == "Tables") {
            if (value.isStruct())
                return;
            for (int i = 0; i < value.getCount(); ++i) {
                int32_t id = 0;
                if (CatalogueData::ConfigS32(resolved(value[i], serializer), id))
                    bundle.m_Tables.add(id);
            }
        } else if (node.name == "SKUs") {
            if (value.isStruct())
                return;
            for (int i = 0; i < value.getCount(); ++i) {
                Qo::String& slot = bundle.m_SKUs.add();
                const Qo::ConfigValue& element = value[i];
                if (const Qo::Config* group = element.getStruct()) {
                    if (const Qo::ConfigValue* sku = group->findConfigValue(Qo::ConstString("SKU")))
                        slot = textOf(resolved(*sku, serializer));
                } else if (element.isString()) {
                    bundle.m_SKUReferences.add(Qo::String(element.getString()));
                }
            }
        }
    }
};

cObjectPtr createBundle();
void destroyBundle(cObjectPtr& p) {
    // Only bundles nobody took into a shared pointer come here.
    delete static_cast<cBundleDefinition*>(p.object);
    p = cObjectPtr();
}
cBundleDefinitionClass bundleClass(Qo::PureString("cBundleDefinition"), &initNothing, &createBundle,
                                   &destroyBundle);
cObjectPtr createBundle() {
    return cObjectPtr(new cBundleDefinition(), &bundleClass);
}

} // namespace

cClassRTIBase& cBundleDefinition::Class() {
    return bundleClass;
}
cClassRTIBase& cBundleDefinition::SKUClass() {
    return skuClass;
}

bool cBundleDefinition::IsPublic() const {
    if (!m_IconTexture || m_Public.isEmpty())
        return false;
    return PlatformLib::GetTelemetrySink().GetBoolParameterValue(m_Public, false);
}

Qo::String cBundleDefinition::GetDiscountSKU(int index) const {
    if (index < 0 || index >= m_SKUs.count)
        return Qo::String();
    return m_SKUs[index];
}

Qo::String cBundleDefinition::GetPurchasedSKU() const {
    if (!m_PurchaseKnown || !m_Purchased)
        return Qo::String();
    return GetDiscountSKU(m_PurchasedSKUIndex);
}

void cBundleDefinition::OnPurchased(short productIndex, unsigned long long tableMask) {
    m_PurchaseKnown = true;
    m_Purchased = true;
    m_PurchasedSKUIndex = productIndex;
    m_PurchasedTables.removeAll();
    for (int i = 0; i < m_Tables.count && i < 64; ++i)
        if (tableMask & (1ull << i))
            m_PurchasedTables.add(m_Tables[i]);
    cBundleValidatedEvent(this).Trigger();
}

void cBundleDefinition::PostSerialize(Qo::FileSystem* pack, const Qo::PureString& prefix) {
    m_IconTexture = nullptr;
    if (!m_Icon.isEmpty())
        m_IconTexture = CatalogueData::LoadCatalogueTexture(m_Icon, pack, prefix);
}

PlatformLib::Event<void(cBundleDefinition*)>& cBundleValidatedEvent::Emitter() {
    static PlatformLib::Event<void(cBundleDefinition*)>* event =
        new PlatformLib::Event<void(cBundleDefinition*)>;
    return *event;
}

void cBundleValidatedEvent::Trigger() {
    Emitter().Trigger(m_Bundle);
}

/*
 * Fills bundles and their SKU objects from config entries and keeps the record of a purchase on
 * the bundle. Each of the two class objects is built with a reader function that matches a key to
 * a field. PostSerialize then loads the icon, without which IsPublic stays false. OnPurchased
 * writes the purchase fields that GetPurchasedSKU reads back, and announces the change through one
 * shared event.
 */
#include "Catalogue/BundleDefinition.h"

#include "Catalogue/CatalogueClass.h"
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

void readSKUEntry(cBundleSKUDefinition& sku, const Qo::PureString& key, const Qo::ConfigValue& value,
                  cConfigSerializer*) {
    if (key == "SKU")
        sku.m_SKU = textOf(value);
}

void readBundleEntry(cBundleDefinition& bundle, const Qo::PureString& key, const Qo::ConfigValue& value,
                     cConfigSerializer* serializer) {
    if (key == "Public") {
        bundle.m_Public = textOf(value);
    } else if (key == "Name") {
        bundle.m_Name = textOf(value);
    } else if (key == "Desc") {
        bundle.m_Desc = textOf(value);
    } else if (key == "Icon") {
        bundle.m_Icon = textOf(value);
    } else if (key == "Tables") {
        if (value.isStruct())
            return;
        for (int i = 0; i < value.getCount(); ++i) {
            int32_t id = 0;
            // Ids that ConfigS32 can't read are left out, so positions in m_Tables, and with them
            // the bits of a purchase mask, count only the ids that were kept.
            if (CatalogueData::ConfigS32(resolved(value[i], serializer), id))
                bundle.m_Tables.add(id);
        }
    } else if (key == "SKUs") {
        if (value.isStruct())
            return;
        for (int i = 0; i < value.getCount(); ++i) {
            // The slot is added before the element is looked at, so product indices match
            // positions in the config. An element without a readable SKU leaves its slot empty
            // instead of shifting the later ones.
            Qo::String& slot = bundle.m_SKUs.add();
            const Qo::ConfigValue& element = value[i];
            if (const Qo::Config* group = element.getStruct()) {
                if (const Qo::ConfigValue* sku = group->findConfigValue(Qo::ConstString("SKU")))
                    slot = textOf(resolved(*sku, serializer));
            } else if (element.isString()) {
                // a named object of the file, resolved once the file is read
                bundle.m_SKUReferences.add(Qo::String(element.getString()));
            }
        }
    }
}

// Bundles the serializer made are copied into shared ones; the serializer's own go here.
CatalogueData::tCatalogueClass<cBundleSKUDefinition> skuClass("cBundleSKUDefinition", &readSKUEntry);
CatalogueData::tCatalogueClass<cBundleDefinition> bundleClass("cBundleDefinition", &readBundleEntry);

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

// Replaces any earlier purchase record. With tables 10, 11, 12 and mask 5 (bits 0 and 2) the
// purchased tables become 10 and 12. The event comes last, so its listeners find the record
// complete.
void cBundleDefinition::OnPurchased(short productIndex, unsigned long long tableMask) {
    m_PurchaseKnown = true;
    m_Purchased = true;
    m_PurchasedSKUIndex = productIndex;
    m_PurchasedTables.removeAll();
    // Bit i modulo 64: a bundle of more than 64 tables brings every one of them.
    for (int i = 0; i < m_Tables.count; ++i)
        if (tableMask & (1ull << (i % 64)))
            m_PurchasedTables.add(m_Tables[i]);
    cBundleValidatedEvent(this).Trigger();
}

void cBundleDefinition::PostSerialize(Qo::FileSystem* pack, const Qo::PureString& prefix) {
    // Cleared first, so a bundle with no icon name ends without a texture and IsPublic turns it
    // down.
    m_IconTexture = nullptr;
    if (!m_Icon.isEmpty())
        m_IconTexture = CatalogueData::LoadCatalogueTexture(m_Icon, pack, prefix);
}

PlatformLib::Event<void(cBundleDefinition*)>& cBundleValidatedEvent::Emitter() {
    // Allocated once and never deleted, so it stays usable while other static objects are
    // destroyed at exit.
    static PlatformLib::Event<void(cBundleDefinition*)>* event =
        new PlatformLib::Event<void(cBundleDefinition*)>;
    return *event;
}

void cBundleValidatedEvent::Trigger() {
    Emitter().Trigger(m_Bundle);
}

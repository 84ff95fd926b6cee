#pragma once

// A bundle: several tables sold together under one of a list of store products, read from the
// catalogue pack's "Bundles.cfg" and shared by whoever shows or buys it. A purchase is recorded
// on the bundle itself.

#include "GUI/RTISystem/ClassRTI.h"
#include "PlatformLib/Event.h"

#include "Qo/Config.h"
#include "Qo/FileSystem.h"

#include "Qo/Array.h"
#include "Qo/SharedPointer.h"
#include "Qo/String.h"
#include "Qo/Texture.h"

#include <cstdint>

class cBundleDefinition : public Qo::SharedObject {
public:
    cBundleDefinition() {}
    cBundleDefinition(const cBundleDefinition&) = delete;
    cBundleDefinition& operator=(const cBundleDefinition&) = delete;
    virtual ~cBundleDefinition() {}

    static cClassRTIBase& Class();
    static cClassRTIBase& SKUClass();

    // An icon, a "Public" parameter name and that server-tuned parameter true.
    bool IsPublic() const;
    // The product id at that index; empty outside the list.
    Qo::String GetDiscountSKU(int index) const;
    // The bought product's id, when a purchase is recorded and its index is in the list.
    Qo::String GetPurchasedSKU() const;
    // Records a purchase of the product at productIndex covering the tables whose bits are set
    // (bit i modulo 64: the i-th of "Tables"), then announces it.
    void OnPurchased(short productIndex, unsigned long long tableMask);
    // Loads the icon (repository, pack, game data folder).
    void PostSerialize(Qo::FileSystem* pack, const Qo::PureString& prefix);

    Qo::String m_Public;
    Qo::String m_Name;
    Qo::String m_Desc;
    Qo::String m_Icon;
    Qo::DynamicArray<int32_t> m_Tables;
    Qo::DynamicArray<Qo::String> m_SKUs;

    Qo::String m_ConfigName{"UNKNOWN"};
    Qo::SharedPointer<Qo::Texture> m_IconTexture;
    bool m_PurchaseKnown = false;
    bool m_Purchased = false;
    int16_t m_PurchasedSKUIndex = -1;
    Qo::DynamicArray<int32_t> m_PurchasedTables;
    // "SKUs" elements that name an object of the file, resolved after the file is read.
    Qo::DynamicArray<Qo::String> m_SKUReferences;
};

// One store product of a bundle ("SKU").
struct cBundleSKUDefinition {
    Qo::String m_SKU;
};

// Fired when a bundle's purchase state changed.
class cBundleValidatedEvent {
public:
    explicit cBundleValidatedEvent(cBundleDefinition* bundle) : m_Bundle(bundle) {}
    void Trigger();
    // The event every announcement fires, with the bundle.
    static PlatformLib::Event<void(cBundleDefinition*)>& Emitter();

    cBundleDefinition* m_Bundle;
};

/*
 * Reads the catalogue's banners from a config file, picks one to show and carries out its click.
 * LoadFrom parses the file and hands the manager to the serializer as the root object; the
 * manager's class record passes each entry back to ReadEntry, which appends the banners to
 * m_Promotions, and their pictures are loaded last. FindActivePromotion then asks each banner
 * whether it is available at that moment. A clicked game banner counts the click and opens a store
 * address, while a bundle banner opens the bundle store page.
 */
#include "Catalogue/CrossPromotionManager.h"

#include "App/Applet.h"
#include "App/OSFeatures.h"
#include "App/PlatformUtilities.h"
#include "App/TableInfoHolder.h"
#include "Catalogue/CatalogueLog.h"
#include "Catalogue/PTSHandler.h"
#include "Catalogue/PackDownloader.h"
#include "Catalogue/PreviewTableInfo.h"
#include "Events/GameEvents.h"
#include "Events/MetricSystem.h"
#include "GUI/GUI.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxProcess.h"
#include "Network/Net.h"
#include "PlatformLib/System.h"
#include "Process/OrskGameServer/ORSKGameServer.h"
#include "Process/VN/VNOnlineConfig.h"

#include "Qo/Format.h"
#include "Qo/Random.h"

QO_RTI_DEFINE(cGameCrossPromotion, "cGameCrossPromotion");
QO_RTI_DEFINE(cIAPBundlePromotion, "cIAPBundlePromotion");

namespace {

// The manager's record: no properties; its group's entries go to the manager.
class tManagerClass : public tClassRTI {
public:
    tManagerClass() : tClassRTI(Qo::PureString("cCrossPromotionManager"), &InitNothing, &Create, &Destroy) {}

    // The cast is unchecked, so this record may only be paired with a pointer to a
    // cCrossPromotionManager, as LoadFrom and Create do. Without a serializer the entry is
    // skipped, because ReadEntry needs one to resolve values and create objects.
    void SerializeCustom(cObjectPtr object, const Qo::ConfigNode& node,
                         cConfigSerializer* serializer) override {
        if (serializer != nullptr)
            static_cast<cCrossPromotionManager*>(object.object)->ReadEntry(node, *serializer);
    }

private:
    static void InitNothing(cClassRTIBase*) {}
    static cObjectPtr Create();
    // The handle is cleared after the delete so that the caller keeps no dangling pointer.
    static void Destroy(cObjectPtr& p) {
        delete static_cast<cCrossPromotionManager*>(p.object);
        p = cObjectPtr();
    }
};

tManagerClass managerClass;

cObjectPtr tManagerClass::Create() {
    return cObjectPtr(new cCrossPromotionManager(), &managerClass);
}

// Every promotion class derives from the base alone, so the object is its base.
Qo::SharedPointer<cCrossPromotionBase> adopt(cObjectPtr object) {
    // The static_cast verifies nothing: the caller must know the object is a promotion before it
    // hands it over.
    return Qo::SharedPointer<cCrossPromotionBase>(static_cast<cCrossPromotionBase*>(object.object));
}

// The part of a path up to its last '|' (the pack's prefix).
Qo::PureString prefixOf(const Qo::PureString& path) {
    // The '|' itself is kept: "a.pak|b|c.cfg" gives "a.pak|b|".
    for (int i = path.getLength() - 1; i >= 0; --i)
        if (path[i] == '|')
            return path.subString(0, i + 1);
    return Qo::PureString();
}

// The address without its query, for the log.
Qo::PureString withoutQuery(const Qo::PureString& url) {
    for (int i = 0; i < url.getLength(); ++i)
        if (url[i] == '?' || url[i] == '#')
            return url.subString(0, i);
    return url;
}

} // namespace

// ---- cGameCrossPromotion ----

bool cGameCrossPromotion::IsAvailable() {
    // Evaluated on every call, so a changed banner switch or a purchase counts without reloading
    // the pack.
    return HasPicture() && cVNOnlineConfig::Get()->IsBannerEnabled() && !gTableInfoHolder.purchasedTable;
}

void cGameCrossPromotion::OnActivated() {
    cBannerShowedUpEvent(m_ID).Trigger();
}

Qo::String cGameCrossPromotion::BuildPingAddress(uint64_t id, const Qo::PureString& source) const {
    // The format is downloaded text: exactly two "%n" and no other '%' may reach the formatter.
    int placeholders = 0;
    // "u=%n&s=%n" counts 2 and passes. "%d", "%%n" or a '%' at the very end sets -1 and stops the
    // scan, so it can't reach 2 again.
    for (int i = 0; i < m_PingURL.getLength(); ++i) {
        if (m_PingURL[i] != '%')
            continue;
        if (i + 1 < m_PingURL.getLength() && m_PingURL[i + 1] == 'n') {
            ++placeholders;
            ++i;
        } else {
            placeholders = -1;
            break;
        }
    }
    if (placeholders != 2) {
        CatalogueLogWarning("promotion %n: the counting address is no format of two values; not sent",
                            Qo::PureString(m_ID));
        return Qo::String();
    }
    Qo::EmbeddedString<1024> address;
    // The order is fixed: the id fills the first "%n", the source word the second.
    address.format(Qo::PureString(m_PingURL), id, source);
    // 511 characters and the terminator just fill the 512-byte buffer OnClick copies the address
    // into.
    if (address.getLength() > 511) {
        CatalogueLogWarning("promotion %n: the counting address is longer than 511 characters; not sent",
                            Qo::PureString(m_ID));
        return Qo::String();
    }
    // Checked after formatting, so the address judged is the one that would be sent, with both
    // values in place.
    if (!IsAllowedServiceAddress(address.getPureString())) {
        CatalogueLogWarning("promotion %n: the counting address %n is refused", Qo::PureString(m_ID),
                            withoutQuery(address.getPureString()));
        return Qo::String();
    }
    return Qo::String(address.getPureString());
}

void cGameCrossPromotion::OnClick() {
    // Only the count depends on being online. The test for an empty address also avoids the
    // warning BuildPingAddress would log for a banner that simply has none.
    if (net.IsInternet() && !m_PingURL.isEmpty()) {
        const bool signedIn = gORSKGameServer.IsSignedIn();
        // One reading of the sign-in state chooses both the id and its source word, so a user id
        // goes out with "ogs" and a device id with "device".
        const uint64_t id =
            signedIn ? gORSKGameServer.GetUserID() : PlatformLib::System::Get()->GetDeviceID();
        const Qo::String address = BuildPingAddress(id, Qo::PureString(signedIn ? "ogs" : "device"));
        if (!address.isEmpty()) {
            Qo::StringZeroTerminator<512> text(address);
            PingURL(text.get());
        }
    }
    if (!m_StoreURL.isEmpty())
        GetOSFeatures().OpenAddress(m_StoreURL);
    // Reported whether or not the count was sent or a store address was there to open.
    cBannerClickedEvent(m_ID, m_StoreURL).Trigger();
    MetricSystem::AddMetricEvent(Qo::PureString("BannerClick"), Qo::PureString("URL"),
                                 Qo::PureString(m_StoreURL), Qo::PureString("ID"), Qo::PureString(m_ID));
}

// ---- cIAPBundlePromotion ----

bool cIAPBundlePromotion::IsAvailable() {
    if (!HasPicture())
        return false;
    // Looked up by name on each call rather than kept, so the answer follows the bundles
    // gPTSHandler has now.
    Qo::SharedPointer<cBundleDefinition> bundle = gPTSHandler.FindBundle(m_BundleID);
    return bundle && bundle->IsPublic();
}

void cIAPBundlePromotion::OnActivated() {
    // Offline the flag stays set, so a later activation online still reports the banner.
    if (!m_NotReported || !net.IsInternet())
        return;
    m_NotReported = false;
    cBannerShowedUpEvent(m_ID).Trigger();
}

void cIAPBundlePromotion::OnClick() {
    if (!net.IsInternet()) {
        PlatformLib::RCOReference<cGUIMsgBoxProcess> box(
            new cGUIMsgBoxProcess(Qo::PureString("GO_ONLINE"), 0, 1, 0));
        box->AddFunction(Qo::PureString("MBOK"), 0, cGUIMsgBoxProcess::Callback());
        return;
    }
    // A screen may still hold this banner after its bundle has left the catalogue; the click then
    // does nothing.
    if (!gPTSHandler.FindBundle(m_BundleID))
        return;
    // A missing layer and a layer of another type both give null here and end in the warning
    // below.
    auto* page =
        dynamic_cast<cBundlePageOpener*>(GUI::gGUI.GetGUILayerByName(Qo::PureString("Bundles")).get());
    if (page == nullptr) {
        CatalogueLogWarning("promotion %n: no bundle store page", Qo::PureString(m_ID));
        return;
    }
    Qo::EmbeddedString<256> param;
    // For the bundle "Pack1" the page receives "Banner - Pack1".
    param.format(Qo::PureString("Banner - %n"), Qo::PureString(m_BundleID));
    page->Activate(m_BundleID, param.getPureString());
}

// ---- cCrossPromotionManager ----

cClassRTIBase& cCrossPromotionManager::Class() {
    return managerClass;
}

void cCrossPromotionManager::LoadFrom(const Qo::PureString& path, Qo::FileSystem* fileSystem) {
    if (gApplet.IsLimitedDevice())
        return;
    cGUIDefaultConfigLoader loader;
    Qo::Config* config = nullptr;
    const int result = loader.TryLoadConfig(path, config, fileSystem);
    if (result != cGUIConfigLoader::Result_Loaded || config == nullptr) {
        if (result == cGUIConfigLoader::Result_Messages)
            CatalogueLogWarning("catalogue: %n has parser messages; the banners stay", path);
        return;
    }
    // ReadEntry only appends, so the old banners must go first, but not before the new file has
    // parsed. A parsed file without banners leaves the list empty.
    m_Promotions.removeAll();
    // The file is catalogue data, so the policy restricts object creation to the promotion base's
    // class record and turns includes off.
    const cClassRTIBase* const allowed[] = {&cCrossPromotionBase::s_ClassRTI};
    cConfigPolicy policy;
    policy.allowedClasses = allowed;
    policy.allowedCount = 1;
    policy.allowIncludes = false;
    cConfigSerializer serializer;
    serializer.SetPolicy(policy);
    serializer.SetFileSystem(fileSystem);
    // This call fills m_Promotions, through SerializeCustom and ReadEntry.
    serializer.SerializeRoot(*config, cObjectPtr(this, &managerClass));
    // The root is the manager itself, not an object of the run.
    serializer.m_CreatedObjects.removeAll();
    loader.ReleaseConfig(*config);

    // Texture names are looked up with the prefix of the pack the config came from.
    const Qo::PureString prefix = prefixOf(path);
    for (Qo::SharedPointer<cCrossPromotionBase>& promotion : m_Promotions) {
        // A banner without a texture name is left with a null picture; both banner classes require
        // HasPicture to be available.
        promotion->m_Picture = Qo::SharedPointer<Qo::Texture>();
        if (!promotion->m_Texture.isEmpty())
            promotion->m_Picture =
                CatalogueData::LoadCatalogueTexture(promotion->m_Texture, fileSystem, prefix);
    }
}

void cCrossPromotionManager::ReadEntry(const Qo::ConfigNode& node, cConfigSerializer& serializer) {
    // An entry whose resolved value is no array is ignored, whatever its name.
    const Qo::ConfigValue& list = serializer.GetValue(node.value);
    if (!list.isArray())
        return;
    if (node.name == "CrossPromotions") {
        for (int i = 0; i < list.getCount(); ++i) {
            if (!list[i].isStruct())
                continue;
            Qo::EmbeddedString<64> name;
            // The number is the position in the list, and skipped entries count too: a struct
            // after one bad entry is "CrossPromotion_1".
            name.format(Qo::PureString("CrossPromotion_%n"), i);
            cObjectPtr object = serializer.CreateObject(name.getPureString(), list[i]);
            if (object.IsNull())
                continue;
            // This check is what makes the cast in adopt valid. A rejected object is destroyed
            // through its own class record, since no shared pointer owns it yet.
            if (!object.rti->IsInstanceOf(&cCrossPromotionBase::s_ClassRTI)) {
                CatalogueLogWarning("catalogue: %n is no cross promotion; dropped", name.getPureString());
                object.rti->DestroyObject(object);
                continue;
            }
            m_Promotions.add(adopt(object));
        }
    } else if (node.name == "Promotions") {
        for (int i = 0; i < list.getCount(); ++i) {
            if (!list[i].isStruct())
                continue;
            // Entries of this list are all read as game banners, so the type is known and needs no
            // check.
            cObjectPtr object = cGameCrossPromotion::CreateObject();
            cGameCrossPromotion::s_ClassRTI.SerializeFrom(object, list[i], false, &serializer);
            m_Promotions.add(adopt(object));
        }
    }
}

Qo::SharedPointer<cCrossPromotionBase> cCrossPromotionManager::FindActivePromotion() const {
    const Qo::String wanted = cVNOnlineConfig::Get()->GetBannerID();
    Qo::SharedPointer<cCrossPromotionBase> choice;
    for (const Qo::SharedPointer<cCrossPromotionBase>& promotion : m_Promotions) {
        // Tested before the wanted id, so a pinned banner that is unavailable gives way to the
        // others.
        if (!promotion->IsAvailable())
            continue;
        // An unset id pins nothing (a banner without an id would otherwise always win).
        if (!wanted.isEmpty() && promotion->m_ID == wanted)
            return promotion;
        // Later banners are not equally likely: each replaces the choice on one random bit.
        if (!choice || (Qo::random.step() & 1u) != 0)
            choice = promotion;
    }
    return choice;
}

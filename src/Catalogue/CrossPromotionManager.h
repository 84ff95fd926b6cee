#pragma once

// The cross-promotion banners of the catalogue pack ("CrossPromotion.cfg"): game banners that
// open a store address and ping a counting address, and bundle banners that open the bundle
// store page. One manager for the run (PlatformLib::Singleton), reloaded with every catalogue
// pack; the screens share the banners they show with it.

#include "KEL_GUI/Screens/CrossPromotionBase.h"
#include "PlatformLib/Singleton.h"

#include "Qo/Array.h"
#include "Qo/FileSystem.h"
#include "Qo/SharedPointer.h"
#include "Qo/String.h"

class cConfigSerializer;

// A banner for another product: a click pings "PingURL" (a format with the user or device id and
// its source word), opens "StoreURL" and reports the click.
class cGameCrossPromotion : public cCrossPromotionBase {
public:
    QO_RTI_CONCRETE(cGameCrossPromotion)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cCrossPromotionBase>(record, p);
        record->AddProperty(new tSimpleRTIProperty<D, Qo::String>("StoreURL", &D::m_StoreURL));
        record->AddProperty(new tSimpleRTIProperty<D, Qo::String>("PingURL", &D::m_PingURL));
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    // A picture, the server's banner switch on and no table bought.
    bool IsAvailable() override;
    void OnActivated() override;
    void OnClick() override;

    // The counting address for that id and source word: empty when "PingURL" is not https to an
    // allowed host, has other than exactly two "%n" or any other "%", or the result is longer
    // than 511 characters (refused, not cut; logged without the query).
    Qo::String BuildPingAddress(uint64_t id, const Qo::PureString& source) const;

    Qo::String m_StoreURL;
    Qo::String m_PingURL;
};

// A banner for a public bundle of the catalogue: a click opens the bundle store page on it.
class cIAPBundlePromotion : public cCrossPromotionBase {
public:
    QO_RTI_CONCRETE(cIAPBundlePromotion)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cCrossPromotionBase>(record, p);
        record->AddProperty(new tSimpleRTIProperty<D, Qo::String>("BundleID", &D::m_BundleID));
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    // A picture and a public bundle of that name.
    bool IsAvailable() override;
    // Reported once per banner, and only online.
    void OnActivated() override;
    // Online: the bundle store page on the bundle; offline: "GO_ONLINE".
    void OnClick() override;

    Qo::String m_BundleID;
    bool m_NotReported = true;
};

// What opens the bundle store page on a bundle: the GUI layer "Bundles" offers it.
class cBundlePageOpener {
public:
    virtual ~cBundlePageOpener() {}
    virtual void Activate(const Qo::PureString& bundleName, const Qo::PureString& param) = 0;
};

class cCrossPromotionManager : public PlatformLib::Singleton<cCrossPromotionManager> {
public:
    static cClassRTIBase& Class();

    // Reads the banners of path in the file system (the catalogue pack's). A limited device loads
    // nothing; a file that is missing or has parser messages keeps the banners there are.
    void LoadFrom(const Qo::PureString& path, Qo::FileSystem* fileSystem);
    // The banner "BannerID" names when available; else the first available, each later available
    // one taking its place on a random bit; null when none is available.
    Qo::SharedPointer<cCrossPromotionBase> FindActivePromotion() const;

    // The serializer's entries of the manager's group ("CrossPromotions", "Promotions").
    void ReadEntry(const Qo::ConfigNode& node, cConfigSerializer& serializer);

    Qo::DynamicArray<Qo::SharedPointer<cCrossPromotionBase>> m_Promotions;
};

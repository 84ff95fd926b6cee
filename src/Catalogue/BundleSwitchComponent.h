#pragma once

// The bundle store page's carousel: a bounded dial whose options are the page's bundles with
// empty fillers on both sides, and the icon slots ("Root.Bundle01", …) it lends to the options
// near the reference, each placed on the model's anchor space of its slot
// ("dummy_bundle_icon01", …). An icon shows its bundle's name and saving in percent, and its
// animation follows its distance from the dial's position. A new reference with a bundle raises
// component event 4 and plays the navigation sound; a tap on an icon with a bundle raises
// component event 0 from the icon's id (65, 66, …).

#include "Catalogue/BundleDefinition.h"
#include "Catalogue/BundlePrices.h"
#include "GUI/Components/DialSwitchBaseComponent.h"
#include "GUI/GUIQOMovieNodeOwner.h"
#include "GUI/GUIQOTexture.h"

#include "Qo/Array.h"
#include "Qo/SharedPointer.h"

namespace Qo::Fp {
class Space;
}

// The known prices of a bundle from the store's price list: its tables found in the table list
// (their product offers) and its store products.
void ReadBundlePrices(const cBundleDefinition& bundle, cBundlePrices& prices);

// "Anim" clip time of an icon at that distance from the dial's position.
float BundleIconClipTime(float clipEnd, float distance, float optionWidth);

class cBundleIcon {
public:
    enum { kFirstId = 65 };

    cBundleIcon() {}
    cBundleIcon(const cBundleIcon&) = delete;
    cBundleIcon& operator=(const cBundleIcon&) = delete;
    // The plane lets go of the picture before it goes.
    ~cBundleIcon() { ShowPicture(nullptr); }

    // Binds "Area", "Anim", "Name", "NameBG", "Icon" and "Percent" below the icon's node.
    void Bind(const Qo::SharedPointer<cGUIQOMovie>& movie, cGUIQOMovieNode* node, int id);
    // Shown, "Anim" at its start, no bundle, empty texts, "NameBG" hidden.
    void Activate();
    // Name and saving percent of the bundle (null: cleared).
    void Setup(const Qo::SharedPointer<cBundleDefinition>& bundle);
    // The prices read again (a price arrived), the percent with them.
    void RefreshPrices();
    void Deactivated();
    void SetDistance(float distance, float optionWidth);

    int m_Id = kFirstId;
    bool m_InUse = false;
    int m_OptionIndex = -1;
    Qo::SharedPointer<cBundleDefinition> m_Bundle;
    cBundlePrices m_Prices;
    cGUIQOMovieNodeOwner m_Node, m_Area, m_Anim, m_Name, m_NameBG, m_Icon, m_Percent;
    // The bundle's picture on "Icon" (empty: the plane's own).
    cGUIQOTexture m_Texture;

private:
    void ShowPicture(Qo::Texture* texture);
};

class cBundleSwitchComponent : public cLinearSwitchBaseComponent {
public:
    QO_RTI_CONCRETE(cBundleSwitchComponent)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cLinearSwitchBaseComponent>(record, p);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    // Twice an option's width, the dial's spacing.
    static constexpr float kOptionSpacing = 2.0f;

    struct sOption {
        float m_Position = 0.0f;
        float m_Size = 0.0f;
        int32_t m_BundleIndex = -1; // -1: a filler
        Qo::SharedPointer<cBundleDefinition> m_Bundle;
    };

    cBundleSwitchComponent();
    cBundleSwitchComponent(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
                           const Qo::PureString& nodeName, int id);
    ~cBundleSwitchComponent() override;

    // The bundles and the requested start (outside the list: the first), then Activate.
    void Start(const Qo::DynamicArray<Qo::SharedPointer<cBundleDefinition>>& bundles, int initialIndex);
    // A linked scroll to the bundle's option; false (ignored) while one to another runs.
    bool SwitchTo(const cBundleDefinition* bundle);
    // The bundle of the reference option, or null.
    Qo::SharedPointer<cBundleDefinition> GetReferenceBundle() const;
    // The icon showing the reference option, or null.
    cBundleIcon* GetReferenceIcon();
    cBundleIcon* IconById(int id);

    void SetupNodes() override;
    void Activate() override;
    void InitOptions() override;
    void OnDialPositionChanged() override;
    void OnScrollFinished() override { m_SwitchTarget = -1; }
    // A tap on an icon's "Area" is that icon's press; other gestures drive the dial.
    void OnGesture(GUI::sGestureData& gesture) override;
    void DeactivateVisibleOptions(bool final) override;
    void DeactivateVisibleOption(int visibleIndex) override;
    void SetupVisibleOption(sVisibleOption&, float) override {}
    void UpdateVisibleOption(const sVisibleOption&, float, float) override {}
    int GetOptionNum() const override { return m_Options.getCount(); }
    Qo::Point2_float GetOptionInfo(int optionIndex) const override;
    int GetReferenceOptionIndex() const override { return m_Reference; }

    Qo::DynamicArray<sOption> m_Options;
    Qo::DynamicArray<cBundleIcon*> m_Icons;
    Qo::DynamicArray<Qo::Fp::Space*> m_Spaces;
    cGUIQOMovieNodeOwner m_Anim;
    int32_t m_Reference = -1;
    int32_t m_InitialIndex = 0;
    int32_t m_FillerCount = 0;
    int32_t m_BundleCount = 0;
    int32_t m_SwitchTarget = -1;
    float m_OptionWidth = kOptionSpacing * 0.5f;

private:
    void ClearIcons();
    // Icons of options leaving the window go back; new options take a free icon at their slot.
    void RefillWindow();
    // Each icon in use onto the anchor space of its slot in the window.
    void PlaceIcons();
    cBundleIcon* IconOfOption(int optionIndex);
};

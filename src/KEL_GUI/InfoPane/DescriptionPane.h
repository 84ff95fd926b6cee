#pragma once

// The description pane: the shown table's description under its name (a package's texts for a
// grouped table that cannot be started), plain or scrollable ("Scrollable": the text scrolls in
// "Description.ScrollArea" and drives the scroll bar).

#include "KEL_GUI/InfoPane/InfoPane.h"

#include "Qo/Ucs2.h"

#include <cstdint>

class cDynamicTextComponent;
class cScrollableTextComponent;

class cDescriptionPane : public cInfoPane {
public:
    QO_RTI_CONCRETE(cDescriptionPane)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cInfoPane>(record, p);
        record->AddProperty(new tSimpleRTIProperty<D, bool>("Scrollable", &D::m_Scrollable));
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    // Headers are cut to this many characters.
    enum { MaxHeader = 64 };

    void OnInitialize(Qo::LoadRepository& repository) override;
    void OnPostInitialize() override;
    void SetupNodes() override;
    void OnPreRender() override;
    void Activate(int flags) override;
    void Activated() override;
    void ProcessPane(bool online, int tableId, int tableIndex) override;
    Qo::Ucs2 GetHeaderText() const override { return m_Header; }

    int GetTableID() const { return m_TableID; }
    const Qo::Ucs2& GetDescription() const { return m_Description; }
    cScrollableTextComponent* GetScrollableText() const { return m_Scroll; }

    bool m_Scrollable = false;

private:
    void UpdateInfo(bool setHeader);
    void SetDescription(const Qo::PureUcs2& text);

    cGUIQOMovieNodeOwner m_ScrollArea, m_ClipArea, m_TextNode;
    cScrollableTextComponent* m_Scroll = nullptr;
    cDynamicTextComponent* m_Text = nullptr;
    int32_t m_TableID = -1;
    Qo::Ucs2 m_Header;
    Qo::Ucs2 m_Description;
};

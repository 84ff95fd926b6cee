#pragma once

// A table's icon on a plane node, swapped behind the plane's in/out animation. It shows the
// icon of a table (by context id) or an explicit texture; a change of the table list shows it
// again, since the entry's icon or install state may have changed.

#include "KEL_GUI/Components/AnimatedPlaneComponent.h"
#include "PlatformLib/Event.h"
#include "Qo/SharedPointer.h"

namespace Qo {
class Texture;
} // namespace Qo

class cTableIconComponent : public cAnimatedPlaneComponent {
public:
    QO_RTI_CONCRETE(cTableIconComponent)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cBasicGUIComponent>(record, p);
    }

    cTableIconComponent();
    cTableIconComponent(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
                        const Qo::PureString& nodeName, int id);
    ~cTableIconComponent() override;

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void Activate() override;

    // Drops the explicit texture; a new id is shown at once while active.
    void SetTableID(int id);
    // The texture replaces the table's icon (null: the plane's default).
    void SetTexture(const Qo::SharedPointer<Qo::Texture>& texture);
    int GetTableID() const { return m_TableID; }
    // The texture the icon choice gives now (null: the plane's default).
    Qo::Texture* ChosenTexture() const;

    int32_t m_TableID = -1;
    Qo::SharedPointer<Qo::Texture> m_Texture;

private:
    void Init();
    void ShowIcon();
    void OnTablesChanged();

    cGUIQOTexture m_Handle;
    PlatformLib::EventHandler<void()> m_TablesHandler;
};

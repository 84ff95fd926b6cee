#pragma once

// A cross-promotion banner as the collection and result screens show it: its picture, its
// text (a key of the GUI string table) and its id. The catalogue reads the banners and decides
// when one is available and what a press does; the screens keep one while it stays available.

#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RTISystem/RTIProperty.h"

#include "Qo/SharedPointer.h"
#include "Qo/String.h"
#include "Qo/Texture.h"
#include "Qo/Ucs2.h"

class cCrossPromotionBase : public Qo::SharedObject {
public:
    static tAbstractClassRTI s_ClassRTI;
    template <class D> static void InitClass(cClassRTIBase* record, D*) {
        record->AddProperty(new tSimpleRTIProperty<D, Qo::String>("Texture", &D::m_Texture));
        record->AddProperty(new tSimpleRTIProperty<D, Qo::String>("TextKey", &D::m_TextKey));
        record->AddProperty(new tSimpleRTIProperty<D, Qo::String>("ID", &D::m_ID));
    }

    cCrossPromotionBase() {}
    cCrossPromotionBase(const cCrossPromotionBase&) = delete;
    cCrossPromotionBase& operator=(const cCrossPromotionBase&) = delete;
    virtual ~cCrossPromotionBase() {}
    virtual cClassRTIBase* GetClass() const { return &s_ClassRTI; }

    virtual bool IsAvailable() = 0;
    // Called at each update of a button that shows it.
    virtual void OnActivated() = 0;
    virtual void OnClick() = 0;

    // The string table's text of TextKey; its empty text without a key or a table.
    Qo::PureUcs2 GetText() const;
    // The banner picture; null while there is none.
    Qo::Texture* GetTexture() const { return m_Picture.get(); }
    bool HasPicture() const { return bool(m_Picture); }

    Qo::String m_Texture;
    Qo::String m_TextKey;
    Qo::String m_ID;
    Qo::SharedPointer<Qo::Texture> m_Picture;
};

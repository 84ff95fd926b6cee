/*
 * Looks up a banner's text by its key in the shared string table and copes with a missing table or
 * key.
 */
#include "KEL_GUI/Screens/CrossPromotionBase.h"

#include "App/StringTable.h"

tAbstractClassRTI cCrossPromotionBase::s_ClassRTI(Qo::PureString("cCrossPromotionBase"));

Qo::PureUcs2 cCrossPromotionBase::GetText() const {
    const StringTable* texts = StringTable::sInstance;
    if (texts == nullptr)
        return Qo::PureUcs2();
    if (m_TextKey.isEmpty())
        return texts->empty;
    return texts->getData(Qo::ConstString(m_TextKey));
}

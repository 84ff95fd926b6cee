/*
 * Feeds a list box with the names of one bundle's tables. SetBundle turns the bundle's ids into
 * table records, while OnMovieChanged collects the row nodes that SetupRow writes names into. The
 * two lists are filled independently, so SetupRow checks its row and its data index separately.
 */
#include "Catalogue/BundleTablesData.h"

#include "KEL_GUI/Components/ComponentHelpers.h"

void cBundleTablesData::SetBundle(const cBundleDefinition* bundle) {
    m_Tables.removeAll();
    // Counted before the null check, so emptying the list is a change too.
    ++m_Changes;
    ++m_Revision;
    if (bundle == nullptr)
        return;
    for (int32_t id : bundle->m_Tables) {
        Qo::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(id);
        if (table)
            m_Tables.add(table);
    }
}

int cBundleTablesData::Initialize(GUI::cGUIComponentGroup& group, GUI::cGUITouchHandler& touch,
                                  cGUIQOMovieNodeOwner& owner) {
    return OnMovieChanged(group, touch, owner);
}

int cBundleTablesData::OnMovieChanged(GUI::cGUIComponentGroup&, GUI::cGUITouchHandler&,
                                      cGUIQOMovieNodeOwner& owner) {
    // Old rows go first, so an invalid owner leaves none behind.
    m_Rows.removeAll();
    if (!owner.IsValid())
        return 0;
    KELWidgets::BindRows<sRow>(
        owner, [](sRow& row) { KELWidgets::BindBelow(row.m_Node, row.m_Name, "Name"); },
        [&](const Qo::SharedPointer<sRow>& row) { m_Rows.add(row); });
    return m_Rows.count;
}

void cBundleTablesData::SetupRow(GUI::cGUIComponentGroup&, int row, int index, bool) {
    if (row < 0 || row >= m_Rows.count || KELWidgets::TextNodeOf(m_Rows[row]->m_Name) == nullptr)
        return;
    // With 3 tables, index 3 gives an empty name, which overwrites whatever the row showed before.
    const bool inside = index >= 0 && index < m_Tables.count;
    const Qo::Ucs2 name = inside ? m_Tables[index]->GetName() : Qo::Ucs2();
    m_Rows[row]->m_Name.SetScaleText(name, 0, 0);
}

void cBundleTablesData::ClipRows(cGUIQOMovieNodeOwner& clipArea) {
    if (!clipArea.IsValid())
        return;
    for (const Qo::SharedPointer<sRow>& row : m_Rows)
        row->m_Node.SetWorldBorder(clipArea, 0);
}

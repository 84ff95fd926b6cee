#pragma once

// The bundle store page's table list: the rows of the list box "Root.Tables" ("Row01", "Row02",
// … each with its "Name" text) show the names of the selected bundle's tables found in the table
// list; a table the list does not know is left out.

#include "App/TableInfoHolder.h"
#include "Catalogue/BundleDefinition.h"
#include "GUI/Components/GUIListBox.h"
#include "GUI/GUIQOMovieNodeOwner.h"

#include "Qo/Array.h"
#include "Qo/SharedPointer.h"

class cBundleTablesData : public cGUIListBox::cHandlerInterface {
public:
    struct sRow : Qo::SharedObject {
        cGUIQOMovieNodeOwner m_Node, m_Name;
    };

    // The bundle's tables (null: none); the change counter moves on.
    void SetBundle(const cBundleDefinition* bundle);

    int GetDataSize() const override { return m_Tables.count; }
    int Initialize(GUI::cGUIComponentGroup& group, GUI::cGUITouchHandler& touch,
                   cGUIQOMovieNodeOwner& owner) override;
    // Binds "Row%n" (n from 1, two digits at least) below the list until one is missing.
    int OnMovieChanged(GUI::cGUIComponentGroup& group, GUI::cGUITouchHandler& touch,
                       cGUIQOMovieNodeOwner& owner) override;
    // A row past the tables shows no name.
    void SetupRow(GUI::cGUIComponentGroup& group, int row, int index, bool focused) override;
    void SetFocused(GUI::cGUIComponentGroup&, int, int) override {}
    // The rows' texts kept inside the clip rectangle (null: unclipped).
    void ClipRows(cGUIQOMovieNodeOwner& clipArea);

    Qo::DynamicArray<Qo::SharedPointer<cTableInfoBase>> m_Tables;
    Qo::DynamicArray<Qo::SharedPointer<sRow>> m_Rows;
    int32_t m_Changes = 0;
};

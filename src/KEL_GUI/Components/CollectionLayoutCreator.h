#pragma once

// Decides the columns and rows of the table collection's matrix and which table goes into
// which cell: from fixed layouts per orientation (the first that takes every table without
// being exactly full, else the last), or by searching the grid that gives the largest icons.
// Tables of one pack stay in one row when asked.

#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "Qo/Array.h"
#include "Qo/String.h"

#include <cstdint>

namespace Qo {
class ConfigNode;
class ConfigValue;
class Texture;
} // namespace Qo

class cConfigSerializer;

// The creator's class record: entries that name no property ("Landscape", "Portrait") go to
// the object's SerializeCustom.
class tCollectionLayoutCreatorClassRTI : public tClassRTI {
public:
    using tClassRTI::tClassRTI;
    void SerializeCustom(cObjectPtr object, const Qo::ConfigNode& node,
                         cConfigSerializer* serializer) override;
};

class cCollectionLayoutCreator {
public:
    static tCollectionLayoutCreatorClassRTI s_ClassRTI;
    static void InitClassRTI(cClassRTIBase* record) {
        InitClass(record, static_cast<cCollectionLayoutCreator*>(nullptr));
    }
    static cObjectPtr CreateObject() { return cObjectPtr(new cCollectionLayoutCreator(), &s_ClassRTI); }
    static void DestroyObject(cObjectPtr& p) {
        delete static_cast<cCollectionLayoutCreator*>(p.object);
        p = cObjectPtr();
    }
    template <class D> static void InitClass(cClassRTIBase* record, D*);
    virtual cClassRTIBase* GetClass() const { return &s_ClassRTI; }

    enum {
        MaxGrid = 15,    // rows and columns of the grid
        MaxCells = 64,   // cells the matrix lays out at most
        SearchFirst = 3, // the searched grid's smallest and largest side
        SearchLast = 14,
        NoPack = 255,
    };

    struct sLayoutInfo {
        signed char X = 0;
        signed char Y = 0;
    };

    struct sTableInfo {
        int32_t contextId = -1;
        uint8_t packId = NoPack;
        Qo::Texture* texture = nullptr; // not owned
    };

    // A grid row: indices into the table list given to Create, and the cells filled.
    struct sRow {
        int16_t cells[MaxGrid] = {};
        int32_t count = 0;
    };

    cCollectionLayoutCreator() {}
    virtual ~cCollectionLayoutCreator() {}

    // Reads the lists from the file at the GUI configuration path; the flags go back to their
    // defaults, MaxSize keeps its value.
    void Initialize(const Qo::PureString& name);
    void SerializeCustom(const Qo::ConfigNode& node, cConfigSerializer* serializer);
    int GetMaxSize() const;
    void Create(const sTableInfo* tables, int count, int orientation, float width, float height);
    // Places the table at index and the rest of its pack into one row; index moves past them.
    bool AddTable(int& index, const sTableInfo* tables, int count);

    // The table-list index in cell (row, column), -1 for an empty or unknown cell.
    int GetCell(int row, int column) const;

    void SetMaxSize(int value);
    int GetMaxSizeValue() const { return m_MaxSize; }

    bool m_UseDynamicMatrix = false;
    bool m_KeepGroupsInLine = true;
    int16_t m_MaxSize = MaxCells;
    Qo::DynamicArray<sLayoutInfo> m_Landscape;
    Qo::DynamicArray<sLayoutInfo> m_Portrait;

    int32_t m_Columns = 0;
    int32_t m_Rows = 0;
    sRow m_Grid[MaxGrid];
    int32_t m_GridRows = 0;
    int32_t m_LayoutIndex = 0;

private:
    void ReadList(const Qo::ConfigValue& value, Qo::DynamicArray<sLayoutInfo>& list, const char* name);
    void ClearGrid(int columns, int rows);
    bool PlaceAll(const sTableInfo* tables, int count);
};

template <class D> void cCollectionLayoutCreator::InitClass(cClassRTIBase* record, D*) {
    record->AddProperty(new tSimpleRTIProperty<D, bool>("UseDynamicMatrix", &D::m_UseDynamicMatrix));
    record->AddProperty(new tSimpleRTIProperty<D, bool>("KeepGroupsInLine", &D::m_KeepGroupsInLine));
    record->AddProperty(new tManualRTIProperty<D, int>("MaxSize", &D::SetMaxSize, &D::GetMaxSizeValue));
}

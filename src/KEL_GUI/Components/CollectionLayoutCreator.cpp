/*
 * Fills a grid of at most 15 by 15 cells with indices into a table list. Layout lists arrive
 * through Initialize or SerializeCustom, both by way of ReadList, and Create needs them when the
 * dynamic matrix is off. For each grid size it tries, Create has ClearGrid empty the shared m_Grid
 * and PlaceAll refill it through AddTable. The last attempt stays there for GetCell to read.
 */
#include "KEL_GUI/Components/CollectionLayoutCreator.h"

#include "GUI/GUI.h"
#include "GUI/GUIParamHolder.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "KEL_GUI/KELGUILog.h"
#include "Qo/Config.h"

#include <cmath>

tCollectionLayoutCreatorClassRTI cCollectionLayoutCreator::s_ClassRTI(
    Qo::PureString("cCollectionLayoutCreator"), &cCollectionLayoutCreator::InitClassRTI,
    &cCollectionLayoutCreator::CreateObject, &cCollectionLayoutCreator::DestroyObject);

void tCollectionLayoutCreatorClassRTI::SerializeCustom(cObjectPtr object, const Qo::ConfigNode& node,
                                                       cConfigSerializer* serializer) {
    if (object.object != nullptr)
        static_cast<cCollectionLayoutCreator*>(object.object)->SerializeCustom(node, serializer);
}

// Clamps before narrowing to 16 bits: 100 becomes 64 and -5 becomes 0.
void cCollectionLayoutCreator::SetMaxSize(int value) {
    m_MaxSize = int16_t(value < 0 ? 0 : (value > MaxCells ? MaxCells : value));
}

// Appends without emptying the list, so reading it twice doubles the entries. Order matters:
// Create tries layouts in sequence and GetMaxSize looks at the last.
void cCollectionLayoutCreator::ReadList(const Qo::ConfigValue& value, Qo::DynamicArray<sLayoutInfo>& list,
                                        const char* name) {
    if (!value.isArray())
        return;
    for (int i = 0; i < value.getCount(); ++i) {
        const Qo::Config* group = value[i].getStruct();
        if (group == nullptr)
            continue;
        const Qo::ConfigValue* x = group->findConfigValue("X");
        const Qo::ConfigValue* y = group->findConfigValue("Y");
        const int cx = x ? int(x->getString().asS32()) : 0;
        const int cy = y ? int(y->getString().asS32()) : 0;
        // The grid holds 15 rows of 15 cells.
        if (cx < 1 || cx > MaxGrid || cy < 1 || cy > MaxGrid) {
            KELGUILogWarning("collection layout: %n layout %n is %nx%n, outside 1-15; refused",
                             Qo::PureString(name), i, cx, cy);
            continue;
        }
        sLayoutInfo info;
        info.X = static_cast<signed char>(cx);
        info.Y = static_cast<signed char>(cy);
        list.add(info);
    }
}

void cCollectionLayoutCreator::SerializeCustom(const Qo::ConfigNode& node, cConfigSerializer*) {
    if (!node.value.isArray())
        return;
    if (node.name == Qo::PureString("Landscape"))
        ReadList(node.value, m_Landscape, "Landscape");
    else if (node.name == Qo::PureString("Portrait"))
        ReadList(node.value, m_Portrait, "Portrait");
}

// An unreadable file leaves both lists empty; with the dynamic matrix off, Create then ends with a
// 0x0 grid.
void cCollectionLayoutCreator::Initialize(const Qo::PureString& name) {
    m_Landscape.removeAll();
    m_Portrait.removeAll();
    m_UseDynamicMatrix = false;
    m_KeepGroupsInLine = true;
    const Qo::PureString prefix = GUI::gGUI.m_Host ? GUI::gGUI.m_Host->GetConfigPath() : Qo::PureString();
    Qo::String path;
    path.format(Qo::PureString("%n%n"), prefix, name);
    cGUIConfigLoader* loader = gGUIConfigLoader;
    cGUIDefaultConfigLoader fallback;
    if (loader == nullptr)
        loader = &fallback;
    Qo::Config* config = nullptr;
    if (loader->TryLoadConfig(path, config, nullptr) != cGUIConfigLoader::Result_Loaded ||
        config == nullptr) {
        KELGUILogWarning("collection layout: %n cannot be read", Qo::PureString(path));
        return;
    }
    if (const Qo::ConfigValue* landscape = config->findConfigValue("Landscape"))
        ReadList(*landscape, m_Landscape, "Landscape");
    else
        KELGUILogWarning("collection layout: %n has no Landscape list", Qo::PureString(path));
    if (const Qo::ConfigValue* portrait = config->findConfigValue("Portrait"))
        ReadList(*portrait, m_Portrait, "Portrait");
    loader->ReleaseConfig(*config);
}

// The last fixed layout stands for its whole list, so lists should grow towards the end: last
// entries 5x3 and 3x4 give 15.
int cCollectionLayoutCreator::GetMaxSize() const {
    if (m_UseDynamicMatrix)
        return m_MaxSize;
    const int landscape = m_Landscape.count ? m_Landscape.getLast().X * m_Landscape.getLast().Y : 0;
    const int portrait = m_Portrait.count ? m_Portrait.getLast().X * m_Portrait.getLast().Y : 0;
    return landscape > portrait ? landscape : portrait;
}

// Cells at or past a row's count may still hold indices from an earlier attempt, so the count
// decides what is empty.
int cCollectionLayoutCreator::GetCell(int row, int column) const {
    if (row < 0 || row >= m_GridRows || column < 0 || column >= m_Grid[row].count)
        return -1;
    return m_Grid[row].cells[column];
}

// Resets all 15 counts so that a taller earlier attempt leaves nothing behind. Columns are stored
// uncapped here; AddTable caps them.
void cCollectionLayoutCreator::ClearGrid(int columns, int rows) {
    m_Columns = columns;
    m_Rows = rows;
    for (int r = 0; r < MaxGrid; ++r)
        m_Grid[r].count = 0;
    m_GridRows = rows < 0 ? 0 : (rows > MaxGrid ? MaxGrid : rows);
}

// A pack is a run of neighbouring entries with one packId, so the list must keep packs together.
// Each call starts at the top row, letting later tables fill gaps higher up.
bool cCollectionLayoutCreator::AddTable(int& index, const sTableInfo* tables, int count) {
    if (index < 0 || index >= count)
        return false;
    const int group = tables[index].packId;
    const int columns = m_Columns > MaxGrid ? MaxGrid : m_Columns;
    for (int r = 0; r < m_GridRows; ++r) {
        sRow& row = m_Grid[r];
        const int before = row.count;
        int next = index;
        bool done = false;
        // The run's end is tested after each placement, so a run that exactly fills the row still
        // fits. With 4 columns and 2 cells taken, a pack of 3 places two and is undone; an empty
        // row below takes it whole.
        while (row.count < columns) {
            row.cells[row.count++] = int16_t(next);
            ++next;
            if (group == NoPack || next >= count || tables[next].packId != group || !m_KeepGroupsInLine) {
                done = true;
                break;
            }
        }
        if (done) {
            index = next;
            return true;
        }
        // The run does not fit: the row keeps only what it held before.
        row.count = before;
    }
    return false;
}

bool cCollectionLayoutCreator::PlaceAll(const sTableInfo* tables, int count) {
    int index = 0;
    while (index < count)
        if (!AddTable(index, tables, count))
            return false;
    return true;
}

void cCollectionLayoutCreator::Create(const sTableInfo* tables, int count, int orientation, float width,
                                      float height) {
    ClearGrid(0, 0);
    m_LayoutIndex = 0;
    if (tables == nullptr || count < 0)
        count = 0;
    if (!m_UseDynamicMatrix) {
        const Qo::DynamicArray<sLayoutInfo>& list =
            (orientation == 0 || orientation == 2) ? m_Landscape : m_Portrait;
        // With 9 tables, a 3x3 layout takes them all but is exactly full, so a following 4x3 is
        // preferred.
        for (m_LayoutIndex = 0; m_LayoutIndex < list.count; ++m_LayoutIndex) {
            const sLayoutInfo& layout = list[m_LayoutIndex];
            ClearGrid(layout.X, layout.Y);
            if (!PlaceAll(tables, count))
                continue;
            // A full grid only when no larger layout exists.
            if (layout.X * layout.Y != count)
                return;
        }
        // Every layout was tried: step back to the last one, whose grid is still in place, perhaps
        // only partly filled. An empty list keeps index 0.
        if (m_LayoutIndex > 0)
            --m_LayoutIndex;
        return;
    }

    int bestColumns = SearchFirst, bestRows = SearchFirst;
    float bestScore = 1000.0f, bestSize = 0.0f;
    const float aspect = height != 0.0f ? width / height : 0.0f;
    for (int columns = SearchFirst; columns <= SearchLast; ++columns) {
        for (int rows = SearchFirst; rows <= SearchLast; ++rows) {
            if (columns * rows <= count)
                continue;
            ClearGrid(columns, rows);
            if (!PlaceAll(tables, count))
                continue;
            // The cell's shorter side decides; the score, lower being better, only settles sizes
            // within 0.01. For 10 tables in 400 by 300, 4x3 gives side 100 and score 2, while 3x4
            // gives side 75.
            const float w = width / float(columns), h = height / float(rows);
            const float size = w < h ? w : h;
            const float score =
                50.0f * std::fabs(float(columns) / float(rows) - aspect) + float(columns * rows - count);
            if (size > bestSize || (std::fabs(size - bestSize) < 0.01f && score < bestScore)) {
                bestColumns = columns;
                bestRows = rows;
                bestScore = score;
                bestSize = size;
            }
        }
    }
    // The grid holds the last candidate tried, not the best, so it is rebuilt. If no candidate
    // took every table, this is 3x3, filled until something finds no row.
    ClearGrid(bestColumns, bestRows);
    PlaceAll(tables, count);
}

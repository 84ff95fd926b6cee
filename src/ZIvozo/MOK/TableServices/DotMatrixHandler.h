#pragma once

// The table logic's override of the on-screen display: on and off (the table's display mode
// 3), the display's size and place, and a colour preset while the override is on. It keeps
// the size and place it chose last and writes them into the table whenever the override is on.

#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/MOK/DMDPlacementSlots.h"

class GLTable;
class Table;

class DotMatrixHandler : public GLTarget {
    GL_DECLARE_TARGET(DotMatrixHandler)
public:
    static constexpr long long defaultSize = 3;
    static constexpr long long defaultPosition = -1;

    bool PostLoad() override;
    void Reset() override;

    void OnOn();
    void OnOff();
    GL_DMD_PLACEMENT_SLOTS
    void OnsetDotmatrixColorPreset(const long long& preset);

    void SetOn(const bool& v) { On = v; }
    const bool& GetOn() const { return On; }
    void Setlast_size(const long long& v) { last_size = v; }
    const long long& Getlast_size() const { return last_size; }
    void Setlast_pos(const long long& v) { last_pos = v; }
    const long long& Getlast_pos() const { return last_pos; }

    bool On = false;
    long long last_size = defaultSize;
    long long last_pos = defaultPosition;

private:
    Table* GetTable();
    void SetSize(long long size);
    void SetPosition(long long position);
    // Writes the remembered size and place into the table (each narrowed to 32 bits first);
    // a value the table does not support is refused and logged, the table keeps its own.
    void Push(Table& table);
};

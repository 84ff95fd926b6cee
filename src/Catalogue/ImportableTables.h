#pragma once

// The tables another installed program could hand over. This platform has no such programs:
// nothing ever adds to the list, and start-up empties it.

#include "Qo/String.h"

#include <vector>

class cImportableTablesHandler {
public:
    void Init() { m_PackageNames.clear(); }
    void Add(const Qo::String& packageName) { m_PackageNames.push_back(packageName); }
    int GetCount() const { return int(m_PackageNames.size()); }

private:
    std::vector<Qo::String> m_PackageNames;
};

extern cImportableTablesHandler gImportableTables;

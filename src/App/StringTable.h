#pragma once

// Localised texts: 8-bit keys and UCS-2 texts read from ".lst" files of the current
// language, English as the fallback.

#include "Qo/Array.h"
#include "Qo/String.h"
#include "Qo/Ucs2.h"

#include <cstdint>

namespace Qo {
class FileSystem;
class InputStream;
} // namespace Qo

class StringTable {
public:
    struct Data {
        Qo::String key;
        Qo::Ucs2 text;
    };

    // Longest key and longest text kept; the rest of a longer one is read and dropped.
    static constexpr int maxEntryLength = 2048;
    // The header line is read up to this many characters.
    static constexpr int maxHeaderLength = 1024;

    Qo::DynamicArray<Data> entries;
    // What a missing key gives.
    Qo::Ucs2 notLocalized;
    Qo::Ucs2 empty;
    uint16_t value0 = 0;
    uint16_t value1 = 0;
    // The families loaded through addFile(name, ...), each once.
    Qo::DynamicArray<Qo::String> loadedNames;

    // The GUI table.
    static StringTable* sInstance;

    StringTable();

    // A new GUI table from "txt.qop|gui", sorted, in sInstance (the old one goes).
    static void createInstance();
    // Removes every entry.
    void initialize();

    // Loads the family from the global file system and remembers its name. The flag has no
    // effect.
    void addFile(Qo::ConstString name, bool sort, bool flag = false);
    // Loads "<name>_<game language>.lst", else "<name>_<second language>.lst", else (when the
    // second language is not "eng") "<name>_eng.lst": the first that opens and is valid.
    // Sorts when asked, found or not.
    void addFile(Qo::FileSystem* fs, Qo::ConstString name, bool sort, bool flag = false);
    // "<name>_eng.lst" whatever the language.
    void addFile_enghack(Qo::ConstString name, bool sort);
    // Reads one ".lst" stream into the table. False, with nothing added, when its first line
    // lacks "<UTF-8>" or a read fails before the end of the data.
    bool load(Qo::InputStream& stream);
    void sort();

    // The text of the key; "NOT_LOCALIZED_YET" when it is absent.
    Qo::PureUcs2 getData(Qo::ConstString key) const;
    // The index of the key, -1 when absent.
    int getIndex(Qo::ConstString key) const;
    Qo::PureUcs2 getData(int index) const { return entries[index].text; }

private:
    // Later entries override earlier ones.
    void add(const Qo::PureString& key, const unsigned short* text, int length);
    bool tryFile(Qo::FileSystem& fs, const Qo::PureString& name);
};

// The running table's texts in the game language, and in English.
extern StringTable tableStringTable;
extern StringTable tableStringTable_eng;

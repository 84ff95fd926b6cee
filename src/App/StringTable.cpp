/*
 * Loads localised texts from ".lst" files and finds them by key. addFile picks the file by
 * language, tryFile opens and closes it, and load parses the entries into a pending list that add
 * then merges into the table. Lookups are binary searches, so the table must be sorted after the
 * last load and before getIndex or getData. The GUI table lives in sInstance; the two global
 * tables are filled through the same methods.
 */
#include "App/StringTable.h"

#include "App/Applet.h"

#include "Qo/FileSystem.h"
#include "Qo/InputStream.h"
#include "Qo/Log.h"

namespace {

const char notLocalizedText[] = "NOT_LOCALIZED_YET";

// One of the two collectors of a ".lst" entry: waits for its opening character, collects
// up to its closing one, then holds its text until the entry is complete.
struct Collector {
    enum State { Waiting, Collecting, Closed };
    State state = Waiting;
    int length = 0;
    unsigned short units[StringTable::maxEntryLength];

    // Fed every character of the file. Once Closed it ignores everything until load resets it, so
    // in "[A]{see [B]}" the key stays "A" although the text holds another bracket pair.
    void feed(int c, char open, char close, bool dropCarriageReturn) {
        if (state == Waiting) {
            if (c == open) {
                state = Collecting;
                length = 0;
            }
        } else if (state == Collecting) {
            if (c == close)
                state = Closed;
            else if (!(dropCarriageReturn && c == '\r') && length < StringTable::maxEntryLength)
                units[length++] = (unsigned short)c;
        }
    }
};

// The soft reads of the loader stop at the end of the data or at a failure; only the end
// of the data (all of it) means the file was read whole.
bool readFailed(Qo::InputStream& stream) {
    if (stream.hasFailed())
        return true;
    if (stream.lastError.isError() && stream.lastError.kind != Qo::SysError::Kind_EndOfData)
        return true;
    return stream.remainingBytes() > 0;
}

} // namespace

StringTable* StringTable::sInstance = nullptr;
StringTable tableStringTable;
StringTable tableStringTable_eng;

StringTable::StringTable() {
    // The terminating zero is left out: 17 units are stored.
    const int n = int(sizeof notLocalizedText) - 1;
    unsigned short* units = notLocalized.allocate(n);
    for (int i = 0; i < n; ++i)
        units[i] = (unsigned short)notLocalizedText[i];
}

// Pointers to the previous instance, and anything still referring to its entries, are invalid
// after this call.
void StringTable::createInstance() {
    delete sInstance;
    sInstance = new StringTable;
    sInstance->value0 = 0;
    sInstance->value1 = 0;
    sInstance->addFile(Qo::ConstString("txt.qop|gui"), true);
}

// loadedNames is kept: only the entries and the two values are reset.
void StringTable::initialize() {
    entries.removeAll();
    value0 = 0;
    value1 = 0;
}

void StringTable::addFile(Qo::ConstString name, bool sort, bool flag) {
    addFile(Qo::fileSystem, name, sort, flag);
    // The name is remembered even when no file could be loaded for it.
    for (int i = 0; i < loadedNames.count; ++i)
        if (loadedNames[i] == name)
            return;
    loadedNames.add(Qo::String(name));
}

// For the name "txt.qop|gui" and the language code "deu" the first try is "txt.qop|gui_deu.lst". A
// file that opens but does not load counts as a miss, and the next language is tried.
void StringTable::addFile(Qo::FileSystem* fs, Qo::ConstString name, bool sort, bool) {
    const Qo::PureString eng("eng", 3);
    const Qo::PureString second = gApplet.secondLanguageCode;
    Qo::String file;
    file.format("%n_%n.lst", name, gApplet.languageCode.getPureString());
    if (!tryFile(*fs, file)) {
        file.format("%n_%n.lst", name, second);
        // With "eng" as second language the English file has just been tried, so it is not opened
        // again.
        if (!tryFile(*fs, file) && second != eng) {
            file.format("%n_eng.lst", name);
            tryFile(*fs, file);
        }
    }
    if (sort)
        this->sort();
}

// Goes on top of what is loaded: keys already present take the English text. The name is not added
// to loadedNames.
void StringTable::addFile_enghack(Qo::ConstString name, bool sort) {
    Qo::String file;
    file.format("%n_eng.lst", name);
    tryFile(*Qo::fileSystem, file);
    if (sort && entries.count > 0)
        this->sort();
}

bool StringTable::tryFile(Qo::FileSystem& fs, const Qo::PureString& name) {
    Qo::InputStream* stream = fs.eopen(name);
    if (!stream)
        return false;
    const bool loaded = load(*stream);
    const bool failed = !loaded && readFailed(*stream);
    fs.close(*stream);
    if (!loaded && Qo::log.isEnabled(Qo::LogLevel_ERROR))
        Qo::log.log_(Qo::LogLevel_ERROR,
                     failed ? "string table %n: read failed, file ignored"
                            : "string table %n: no <UTF-8> header, file ignored",
                     name);
    return loaded;
}

bool StringTable::load(Qo::InputStream& stream) {
    Qo::String header;
    if (!stream.readLine(header, maxHeaderLength) || header.firstIndexOf(Qo::PureString("<UTF-8>", 7)) < 0)
        return false;
    // The file's entries wait here until it has been read whole: a read failing partway
    // leaves the table as it was.
    Qo::DynamicArray<Data> pending;
    // Two collectors of about 4 KiB each: kept off the stack of the caller's thread.
    Collector* key = new Collector;
    Collector* text = new Collector;
    char keyBytes[maxEntryLength];
    int c;
    while (stream.read_utf8(c)) {
        // A negative result is stored as U+FFFD, the Unicode replacement character, so the entry
        // goes on.
        if (c < 0)
            c = 0xFFFD;
        key->feed(c, '[', ']', false);
        text->feed(c, '{', '}', true);
        // An entry is complete when both parts are closed, whichever came first; both collectors
        // then start over together.
        if (key->state == Collector::Closed && text->state == Collector::Closed) {
            // Keys are 8-bit: only the low byte of each character is kept, so keys in the files
            // should stay within that range.
            for (int i = 0; i < key->length; ++i)
                keyBytes[i] = (char)(key->units[i] & 0xFF);
            Data& entry = pending.add();
            entry.key.set(keyBytes, key->length);
            entry.text.set(text->units, text->length);
            key->state = Collector::Waiting;
            text->state = Collector::Waiting;
        }
    }
    delete key;
    delete text;
    if (readFailed(stream))
        return false;
    // Merged in file order, so the last of several equal keys in one file wins.
    for (int i = 0; i < pending.count; ++i)
        add(pending[i].key, pending[i].text.getUnits(), pending[i].text.getLength());
    return true;
}

// Works on an unsorted table too. Replacing a text keeps its place, while a new key goes to the
// end and breaks the order until sort runs.
void StringTable::add(const Qo::PureString& key, const unsigned short* text, int length) {
    // A linear scan: tables are loaded at start-up and per table, never per frame.
    for (int i = 0; i < entries.count; ++i)
        if (entries[i].key == key) {
            entries[i].text.set(text, length);
            return;
        }
    Data& entry = entries.add();
    entry.key.set(key.getText(), key.getLength());
    entry.text.set(text, length);
}

void StringTable::sort() {
    struct ByKey : Qo::DefaultFunctor {
        static int compare(const Data& a, const Data& b) { return a.key.compare(b.key); }
    };
    Qo::quickSort(entries.items, entries.count, ByKey());
}

// Needs the entries in the order sort gives them; after a load without sorting, present keys can
// be missed. With 5 entries the first probe is index 2, then the half below or above it. An empty
// table starts with high at -1 and returns -1 at once.
int StringTable::getIndex(Qo::ConstString key) const {
    int low = 0, high = entries.count - 1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const int order = entries[middle].key.compare(key);
        if (order == 0)
            return middle;
        if (order < 0)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return -1;
}

Qo::PureUcs2 StringTable::getData(Qo::ConstString key) const {
    const int index = getIndex(key);
    return index < 0 ? Qo::PureUcs2(notLocalized) : Qo::PureUcs2(entries[index].text);
}

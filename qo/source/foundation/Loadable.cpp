/*
 * Loads registered objects in sorted passes, finding the file of each named one through the search
 * prefixes and calling unnamed ones without a stream. Objects registered during a pass are taken
 * up by the next. If one load fails, the objects loaded before it are destroyed in reverse order
 * and the call returns false. Success, failure and cancellation alike leave the pending list
 * empty.
 */
#include "Qo/Loadable.h"

#include "Qo/Fatal.h"
#include "Qo/FileSystem.h"
#include "Qo/InputStream.h"
#include "Qo/Log.h"
#include "Qo/QozInputStream.h"

namespace Qo {

// The two defaults stop the program: a class must override the form that loadEntry picks, this one
// for an empty name and the other for a named object.
bool Loadable::loadableLoad(LoadEvents*) {
    fatal("Loadable without a file: loadableLoad(LoadEvents*) not overridden");
}

bool Loadable::loadableLoad(const PureString&, InputStream&, LoadEvents*) {
    fatal("Loadable with a file: loadableLoad(path, stream, events) not overridden");
}

// Prefixes are joined to names without a separator, so a directory prefix must end in its own.
// Earlier prefixes win over later ones, and adding a prefix again keeps its first place.
void LoadRepository::addSearchPath(const PureString& prefix) {
    for (const String& existing : searchPaths)
        if (existing == prefix)
            return;
    searchPaths.add(String(prefix));
}

void LoadRepository::add(Loadable& loadable) {
    pending.add(&loadable);
    loadable.addExternal();
}

void LoadRepository::add(const PureString& name, Loadable& loadable) {
    loadable.setName(name);
    pending.add(&loadable);
    loadable.addExternal();
}

namespace {

// Directory, then extension, then name; unnamed loadables first.
struct LoadOrder {
    static int compare(Loadable* const& a, Loadable* const& b) {
        return directoryExtensionFilenameCompare(a->name.getPureString(), b->name.getPureString());
    }
    static void swap(Loadable*& a, Loadable*& b) { Qo::swap(a, b); }
};

String joined(const PureString& prefix, const PureString& name) {
    String path(prefix);
    path += name;
    return path;
}

// Every prefix but the last is tried for existence; the last is taken untested.
String choosePath(const DynamicArray<String>& prefixes, const PureString& name, FileSystem& fs) {
    if (prefixes.count == 0)
        return String(name);
    // With prefixes "mod/" and "data/", the name "a.tga" gives "mod/a.tga" if that exists and
    // otherwise "data/a.tga", whose absence shows only when it is opened.
    for (int i = 0; i + 1 < prefixes.count; ++i) {
        String candidate = joined(prefixes[i], name);
        if (fs.exists(candidate))
            return candidate;
    }
    return joined(prefixes.getLast(), name);
}

// A stream that a must-succeed read failed on counts as a failed load, whatever the
// loadable answered.
bool loadFromStream(Loadable& loadable, const PureString& path, InputStream& stream, LoadEvents* events) {
    if (stream.hasFailed())
        return false;
    const bool loaded = loadable.loadableLoad(path, stream, events);
    return loaded && !stream.hasFailed();
}

bool loadNamed(Loadable& loadable, LoadEvents* events, bool canFail, const DynamicArray<String>& prefixes) {
    FileSystem& fs = *fileSystem;
    const String path = choosePath(prefixes, loadable.name.getPureString(), fs);

    // An object that cannot cope with a read error halfway gets its file read into memory first
    // when failure is allowed, so a file that cannot be read is noticed before the object is
    // touched.
    if (!canFail || loadable.loadableCanHandleLoadError()) {
        InputStream* stream = canFail ? fs.eopen(path) : fs.open(path);
        if (!stream)
            return false;
        const bool loaded = loadFromStream(loadable, path, *stream, events);
        fs.close(*stream);
        return loaded;
    }

    FileSystem::FileContent content;
    if (!fs.readFileContent(path, content))
        return false;
    // The memory stream borrows the block from content, which therefore has to be declared first
    // and destroyed last.
    MemoryInputStream memory(content.data, content.length);
    if ((content.flags & 7) != 0) {
        QozInputStream qoz;
        qoz.setStream(memory, content.fullSize, unsigned(content.flags));
        return loadFromStream(loadable, path, qoz, events);
    }
    return loadFromStream(loadable, path, memory, events);
}

bool loadEntry(Loadable& loadable, LoadEvents* events, bool canFail, const DynamicArray<String>& prefixes) {
    if (loadable.name.getLength() == 0)
        return loadable.loadableLoad(events);
    return loadNamed(loadable, events, canFail, prefixes);
}

} // namespace

bool LoadRepository::load_(LoadEvents* events, bool canFail) {
    DynamicArray<Loadable*> loaded;
    int done = 0;
    // If three objects are pending and one of them adds a fourth, the first pass takes three, done
    // becomes 3, and the second pass takes the remaining one. Working on a copy keeps the sorting
    // and the iteration apart from a list that may grow.
    while (done < pending.count) {
        // Loadables may add to pending while they load: those wait for the next pass.
        DynamicArray<Loadable*> pass;
        pass.addArray(pending.items + done, pending.count - done);
        quickSort(pass.items, pass.count, LoadOrder());

        for (Loadable* loadable : pass) {
            if (!loadEntry(*loadable, events, canFail, searchPaths)) {
                if (log_qo.isEnabled(LogLevel_ERROR))
                    log_qo.log_(LogLevel_ERROR, "Cannot load %n", loadable->name);
                // The object that failed is not in this list, so it gets no loadableDestroy call
                // from here.
                for (int i = loaded.count - 1; i >= 0; --i)
                    loaded[i]->loadableDestroy();
                pending.removeAll();
                return false;
            }
            loaded.add(loadable);
            // Cancelling returns true and keeps what has been loaded, so a caller has to ask
            // events to tell it from a complete load.
            if (events && events->isCancelRequested()) {
                pending.removeAll();
                return true;
            }
        }
        done += pass.count;
    }
    pending.removeAll();
    return true;
}

} // namespace Qo

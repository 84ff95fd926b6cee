#pragma once

// First phase of bringing resources in: loadables registered under their file names are
// read into main memory by a load repository, possibly on a worker thread.

#include "Qo/Array.h"
#include "Qo/IString.h"
#include "Qo/String.h"

namespace Qo {

class InputStream;
class LoadEvents;

class Loadable {
public:
    // The file's path relative to the loading repository's search prefixes; null when the
    // loadable has no file.
    IString name;

    Loadable() {}
    Loadable(const Loadable&) = delete;
    Loadable& operator=(const Loadable&) = delete;
    virtual ~Loadable() {}

    virtual bool loadableCanHandleLoadError() const { return false; }
    // Unnamed loadables load through the first form, named ones through the second, which
    // gets the full path that was opened. A class added in a way it does not override is a
    // programming error. True on success.
    virtual bool loadableLoad(LoadEvents* events);
    virtual bool loadableLoad(const PureString& path, InputStream& stream, LoadEvents* events);
    // Frees what a successful load built.
    virtual void loadableDestroy() = 0;
    virtual int loadSize(int size) { return size; }
    // Called when the loadable is added to a repository.
    virtual void addExternal() {}

    // Interns the name; a null string clears it.
    void setName(const ConstString& newName) { name = newName; }
};

// The listener a load hands to every loader. The cancel flag is set on one thread and
// polled on the loading one.
class LoadEvents {
public:
    bool cancel = false;

    LoadEvents() {}
    virtual ~LoadEvents() {}

    void requestCancel(bool value = true) { __atomic_store_n(&cancel, value, __ATOMIC_RELEASE); }
    bool isCancelRequested() const { return __atomic_load_n(&cancel, __ATOMIC_ACQUIRE); }

    // textureIndex: a slot of the bitmap repository.
    virtual void onTextureLoadBegin(int textureIndex) { (void)textureIndex; }
    virtual void onTextureLoadFinished(int textureIndex) { (void)textureIndex; }
};

// Loadables waiting to be loaded, and the prefixes their names are looked up under. Used by
// one thread at a time.
class LoadRepository {
public:
    DynamicArray<String> searchPaths; // joined to names without a separator
    DynamicArray<Loadable*> pending;  // not owned

    LoadRepository() {}
    LoadRepository(const LoadRepository&) = delete;
    LoadRepository& operator=(const LoadRepository&) = delete;

    // Appends the prefix unless an equal one is listed.
    void addSearchPath(const PureString& prefix);
    void add(Loadable& loadable);
    void add(const PureString& name, Loadable& loadable);
    void removeAll() { pending.removeAll(); }

    // Loads every pending entry, by directory, extension and name, through the global file
    // system, and empties the list. Entries added while loading are loaded in a further
    // pass. True when everything loaded or events asked to cancel. On a failure the entries
    // this call loaded are destroyed again and the result is false: a missing, unreadable
    // or corrupt file never stops the program, whatever canFail says. canFail chooses how
    // files are read: false opens them as must-succeed streams (the file system's error
    // handler hears of failures); true reads them softly.
    bool load_(LoadEvents* events, bool canFail);
};

} // namespace Qo

#pragma once

// Package files (.qop): a directory of named entries, each stored as it is or as a qoz
// compressed stream, and the package manager that keeps package files open and their
// directories in memory so that the next entry of a package costs a lookup and a seek.

#include "Qo/Array.h"
#include "Qo/FileSystem.h"
#include "Qo/InputStream.h"
#include "Qo/QozInputStream.h"
#include "Qo/String.h"
#include "Qo/Thread.h"

namespace Qo {

// The file signature: "QO", 0x1A, 0xCD.
extern const unsigned char qopSignature[4];
constexpr int qopVersion = 5;

// One parsed package: its header fields and its directory, shared by every node that has
// the package open.
class QopHeader {
public:
    struct Entry {
        unsigned offset = 0;
        unsigned size = 0;       // as delivered to readers
        unsigned storedSize = 0; // bytes in the package file
        int flags = 0;
        const char* name = nullptr;
        int nameLength = 0;
    };

    FileSystem* owner = nullptr;
    String name; // null: a free slot
    int format = 0;
    unsigned long long fileSize = 0; // format 3
    unsigned fingerprint[8] = {};    // format 3
    unsigned char* directory = nullptr;
    int directoryLength = 0;
    unsigned headerWord = 0;
    const unsigned char* firstEntry = nullptr;
    int referenceCount = 0;
    long long packageSize = 0; // the length of the package file as read

    QopHeader() {}
    ~QopHeader() { freeDirectory(); }
    QopHeader(const QopHeader&) = delete;
    QopHeader& operator=(const QopHeader&) = delete;

    // Parses a package from the stream's current position (the start of the file). Every
    // entry of the directory is checked to lie inside it.
    bool read(InputStream& stream);
    bool findEntry(PureString entryName, Entry& entry) const;
    const unsigned char* findEntry_(PureString entryName) const;

    // Walks the entries in directory order: start with null; null at the end.
    const unsigned char* nextEntry(const unsigned char* current, Entry& entry) const;

    void freeDirectory();

private:
    // The entry at p (which lies inside the directory) and where the next one starts.
    void decodeEntry(const unsigned char* p, Entry& entry, const unsigned char*& next) const;
};

// One package in use.
class Qop {
public:
    QopHeader* header = nullptr;
    InputStream* packageStream = nullptr;
    QozInputStream qozStream;
    InputStream* baseStream = nullptr;

    Qop() {}
    Qop(const Qop&) = delete;
    Qop& operator=(const Qop&) = delete;

    // A stored entry gives the package stream positioned at the entry, a compressed one the
    // compressed stream; both end at the entry's end. Null when the entry is missing or its
    // data do not lie inside the package file.
    InputStream* eopen(PureString entryName, bool& needsBase);
    // As eopen; a failure calls the compressed stream's error handler.
    InputStream* open(PureString entryName, bool& needsBase);
    // The entry's stored bytes.
    bool readFileContent(PureString entryName, bool& needsBase, FileSystem::FileContent& content);

private:
    bool positionAt(const QopHeader::Entry& entry);
};

class QopManager {
public:
    struct Node : public Qop {
        bool inUse = false;
        FileSystem* fileSystem = nullptr; // the one that opened the package file
    };

    Array<QopHeader> headers;
    Array<Node> nodes;
    Mutex mutex;

    QopManager() {}
    QopManager(const QopManager&) = delete;
    QopManager& operator=(const QopManager&) = delete;

    void setSize(int n);
    // 0 with a busy node, 2 when the package cannot be opened or read, or every node is busy.
    int eopen(PureString packageName, Qop*& node, FileSystem* fileSystem);
    // The node becomes idle; its package file stays open for the next entry.
    void close(Qop& node, bool = false);

    // The package branch of every file system: the entry of the package opened through
    // fileSystem, with the node that holds it (given back when the entry cannot be opened).
    // With mustSucceed a failure calls the error handler (the file system's for the package,
    // the node's for the entry). Null on failure.
    InputStream* openEntry(PureString packageName, PureString entryName, FileSystem* fileSystem,
                           bool mustSucceed, Qop*& node, bool& needsBase);
    // 0 when the package opened through fileSystem holds the entry (copied to entry when
    // given), 1 when it does not, 2 when the package cannot be opened.
    int entryState(PureString packageName, PureString entryName, FileSystem* fileSystem,
                   QopHeader::Entry* entry = nullptr);
    // Closes up to n idle nodes; returns how many.
    int closeCached(int n);
    void closeCachedByStreamArray(void* start, int length);
    Qop* findByStream(InputStream& stream);
    void destroy();

private:
    // A package file taken from its node, still open in its file system.
    struct Detached {
        InputStream* stream = nullptr;
        FileSystem* fileSystem = nullptr;
    };
    Detached detachNode(Node& node);
    int eopenLocked(PureString packageName, Qop*& node, FileSystem* fileSystem, Detached& evicted);
    void releaseUnusedHeaders();
    // Closes detached package files without holding the mutex: a file system's close takes
    // its own mutex, which is always taken before this one.
    static void closeDetached(Detached& detached);
    static void closeDetached(Array<Detached>& detached);
};

extern QopManager qopManager;

struct QopMeta {
    unsigned long long fileSize = 0;
    unsigned fingerprint[8] = {};
};

// The stored size and fingerprint of a format-3 package.
bool readQopMeta(QopMeta& meta, InputStream& stream);
// What those fields must hold for the stream's bytes (read from its current position, the
// start of the file).
bool calculateQopFingerprint(QopMeta& meta, InputStream& stream);

} // namespace Qo

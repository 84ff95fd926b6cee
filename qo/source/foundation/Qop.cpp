/*
 * Reads packages, which hold a header, a directory of named entries and their data, and keeps
 * opened ones cached. QopHeader loads and checks a whole directory once, after which lookups walk
 * it without further checks. Qop turns an entry into a stream by limiting the package stream to
 * it, directly or through a decoder, so a node serves one entry at a time. QopManager holds nodes
 * and headers in slots guarded by a mutex; a closed node keeps its file open for reuse until it is
 * evicted or closed for good. Fingerprints are read or computed separately from this cache.
 */
#include "Qo/Qop.h"

#include "Qo/Hash.h"
#include "Qo/Log.h"
#include "Qo/QozFormat.h"
#include "Qo/SharedConstants.h"

namespace Qo {

const unsigned char qopSignature[4] = {'Q', 'O', 0x1A, 0xCD};

// qopManager is defined with the default file system (FileSystem.cpp).

namespace {

unsigned le32(const unsigned char* p) {
    // The bytes are widened to unsigned before shifting; as int, a top byte of 0x80 or more would
    // shift into the sign bit.
    return unsigned(p[0]) | (unsigned(p[1]) << 8) | (unsigned(p[2]) << 16) | (unsigned(p[3]) << 24);
}

unsigned be32(const unsigned char* p) {
    return (unsigned(p[0]) << 24) | (unsigned(p[1]) << 16) | (unsigned(p[2]) << 8) | unsigned(p[3]);
}

bool readU32(InputStream& stream, unsigned& value) {
    unsigned char b[4];
    if (stream.read(b, 4) != 4)
        return false;
    value = le32(b);
    return true;
}

// Signature, version 5 and a format; the twelve bytes are left in head.
bool readStart(InputStream& stream, unsigned char head[12], int& format) {
    if (stream.read(head, 12) != 12)
        return false;
    if (std::memcmp(head, qopSignature, 4) != 0 || le32(head + 4) != unsigned(qopVersion))
        return false;
    unsigned f = le32(head + 8);
    // Formats 1 to 3 are accepted. Their differences are handled in QopHeader::read, while the
    // fingerprint functions take format 3 alone.
    if (f < 1 || f > 3)
        return false;
    format = int(f);
    return true;
}

void readSizeAndFingerprint(const unsigned char b[40], unsigned long long& size, unsigned fingerprint[8]) {
    // The size is little-endian but the eight fingerprint words are big-endian, the usual byte
    // order of a SHA-256 digest.
    size = (unsigned long long)le32(b) | ((unsigned long long)le32(b + 4) << 32);
    for (int i = 0; i < 8; ++i)
        fingerprint[i] = be32(b + 8 + 4 * i);
}

unsigned shiftStep(unsigned x, const int shifts[3]) {
    // One xorshift step. A state of zero would stay zero for ever, so the seeds must not be zero.
    x ^= x << shifts[0];
    x ^= x >> shifts[1];
    x ^= x << shifts[2];
    return x;
}

void unscramble(unsigned char* bytes, int n) {
    // Each call restarts from the seeds, so a directory must be processed in one piece from its
    // first byte. The key byte mixes two generators, and since it is applied by exclusive or, a
    // second pass would scramble the bytes again.
    unsigned w1 = Constants::Qop::keySeeds[0];
    unsigned w2 = Constants::Qop::keySeeds[1];
    for (int i = 0; i < n; ++i) {
        w1 = shiftStep(w1, Constants::Qop::keyShifts1);
        w2 = shiftStep(w2, Constants::Qop::keyShifts2);
        unsigned t = w1 ^ w2;
        bytes[i] ^= (unsigned char)(t ^ (t >> 16));
    }
}

bool sameName(const PureString& a, const PureString& b) {
    if (a.getLength() != b.getLength())
        return false;
    // Empty names are equal without calling memcmp, whose pointers must be valid even for a length
    // of zero.
    return a.getLength() == 0 || std::memcmp(a.getText(), b.getText(), size_t(a.getLength())) == 0;
}

} // namespace

// ---- QopHeader -------------------------------------------------------------------------

void QopHeader::freeDirectory() {
    delete[] directory;
    directory = nullptr;
    directoryLength = 0;
    // firstEntry points into the directory and must not outlive it.
    firstEntry = nullptr;
}

// An entry holds offset, size, flags, name length and name, padded to a multiple of four counted
// from the directory's start, then the stored size if a mode flag is set. A five-letter name in an
// entry at 0 ends at 15, so the stored size lies at 16 and the next entry at 20. The bounds are
// not tested here, as read has checked them; the name points into the directory and is valid as
// long as that is.
void QopHeader::decodeEntry(const unsigned char* p, Entry& entry, const unsigned char*& next) const {
    entry.offset = le32(p);
    entry.size = le32(p + 4);
    entry.flags = p[8];
    entry.nameLength = p[9];
    entry.name = reinterpret_cast<const char*>(p + 10);
    long long nameEnd = (p + 10 + entry.nameLength) - directory;
    long long aligned = (nameEnd + 3) & ~3LL;
    if (entry.flags & Qoz::Flag_ModeMask) {
        entry.storedSize = le32(directory + aligned);
        aligned += 4;
    } else {
        entry.storedSize = entry.size;
    }
    // The last entry's padding may be missing.
    next = directory + (aligned < directoryLength ? aligned : directoryLength);
}

// Pass null for the first entry and then the pointer returned last. The current entry is decoded
// again merely to find where the next one starts; null comes back at the end.
const unsigned char* QopHeader::nextEntry(const unsigned char* current, Entry& entry) const {
    const unsigned char* end = directory + directoryLength;
    const unsigned char* p = firstEntry;
    const unsigned char* next;
    if (current) {
        Entry skipped;
        decodeEntry(current, skipped, p);
    }
    if (!p || p >= end)
        return nullptr;
    decodeEntry(p, entry, next);
    return p;
}

// A linear search in which the first of two equal names wins. Names are compared byte by byte, so
// case matters.
const unsigned char* QopHeader::findEntry_(PureString entryName) const {
    if (entryName.isNull() || !firstEntry)
        return nullptr;
    const unsigned char* end = directory + directoryLength;
    const unsigned char* p = firstEntry;
    while (p < end) {
        // The length and the first byte decide most entries without decoding the rest.
        int n = p[9];
        if (n == entryName.getLength() &&
            (n == 0 || std::memcmp(p + 10, entryName.getText(), size_t(n)) == 0))
            return p;
        long long aligned = ((p + 10 + n - directory) + 3) & ~3LL;
        if (p[8] & Qoz::Flag_ModeMask)
            aligned += 4;
        // Missing padding after the last entry can take p past the end, which the loop condition
        // also stops at.
        p = directory + aligned;
    }
    return nullptr;
}

bool QopHeader::findEntry(PureString entryName, Entry& entry) const {
    const unsigned char* p = findEntry_(entryName);
    if (!p)
        return false;
    const unsigned char* next;
    decodeEntry(p, entry, next);
    return true;
}

bool QopHeader::read(InputStream& stream) {
    format = 0;
    fileSize = 0;
    for (unsigned& word : fingerprint)
        word = 0;
    headerWord = 0;
    // Stays null until every check below has passed, so after a failed read the lookups find
    // nothing, even if an older directory is still allocated.
    firstEntry = nullptr;
    packageSize = 0;

    unsigned char head[12];
    int f;
    if (!readStart(stream, head, f))
        return false;
    format = f;
    // Format 3 has the file size and fingerprint here and its header word inside the directory;
    // the older formats have the header word in this place.
    if (f == 3) {
        unsigned char b[40];
        if (stream.read(b, 40) != 40)
            return false;
        readSizeAndFingerprint(b, fileSize, fingerprint);
    } else if (!readU32(stream, headerWord)) {
        return false;
    }

    unsigned length;
    if (!readU32(stream, length))
        return false;
    unsigned crc = 0;
    if (f >= 2) {
        unsigned char b[20];
        if (stream.read(b, 20) != 20)
            return false;
        // The length is stored three more times, each under its own mask, and every copy must
        // agree before the length is used. The checksum is in the last four of the twenty bytes.
        for (int i = 0; i < 3; ++i)
            if ((le32(b + 4 * i) ^ Constants::Qop::lengthMasks[i]) != length)
                return false;
        crc = le32(b + 16);
    }

    // The length comes from the file: it must fit in what is left of it before anything is
    // allocated for it.
    long long total;
    if (!stream.getSize(total))
        return false;
    if ((long long)length > total - stream.position())
        return false;
    packageSize = total;

    const int L = int(length);
    // A slot being reused keeps its buffer if the new directory has exactly the same length.
    if (directoryLength != L || (L > 0 && !directory)) {
        freeDirectory();
        if (L > 0)
            directory = new unsigned char[size_t(L)];
        directoryLength = L;
    }
    if (L > 0 && stream.read(directory, L) != L) {
        freeDirectory();
        return false;
    }
    // Must come before the checksum, which covers the unscrambled bytes.
    if (f == 3)
        unscramble(directory, L);
    if (f >= 2 && crc32(directory, L) != crc) {
        freeDirectory();
        return false;
    }

    const unsigned char* first = directory;
    if (f == 3) {
        // 32 reserved bytes, a counted text, the header word.
        if (L < 36) {
            freeDirectory();
            return false;
        }
        // The text length is rounded up to four bytes in 64 bits, so a huge count cannot wrap
        // round. A text of 5 bytes ends at 36 + 8 = 44, the header word is there and the entries
        // start at 48.
        long long textEnd = 36 + ((le32(directory + 32) + 3LL) & ~3LL);
        if (textEnd + 4 > L) {
            freeDirectory();
            return false;
        }
        headerWord = le32(directory + textEnd);
        first = directory + textEnd + 4;
    }

    // Every entry must lie inside the directory, so that lookups never leave it.
    const unsigned char* end = directory + L;
    for (const unsigned char* p = first; p < end;) {
        // The first test ensures that the ten fixed bytes exist before the second one reads the
        // name length from them.
        if (end - p < 10 || end - (p + 10) < p[9]) {
            freeDirectory();
            return false;
        }
        long long aligned = ((p + 10 + p[9] - directory) + 3) & ~3LL;
        if (p[8] & Qoz::Flag_ModeMask) {
            if (aligned + 4 > L) {
                freeDirectory();
                return false;
            }
            aligned += 4;
        }
        // Padding may be missing after the last name, so the position is held at the end instead
        // of being rejected.
        p = directory + (aligned < L ? aligned : L);
    }
    firstEntry = first;
    return true;
}

// ---- Qop -------------------------------------------------------------------------------

bool Qop::positionAt(const QopHeader::Entry& entry) {
    // Data outside the package file: the directory lies.
    const long long end = (long long)entry.offset + entry.storedSize;
    if (end > header->packageSize)
        return false;
    // The full size is handed to the decoder as an int, so it must fit one.
    if ((entry.flags & Qoz::Flag_ModeMask) && entry.size > 0x7FFFFFFFu)
        return false;

    // An entry inside the window left by the one before is reached without a system call;
    // the stream then ends at the entry's end, its window kept for the next entry. An entry
    // outside it gets a whole buffer read from its start, so that the small entries after
    // it come with the same read.
    InputStream& s = *packageStream;
    // Lifts the limit set for the entry before and clears its failure state; both belong to that
    // entry and must not affect this seek.
    s.lsetWholeArea();
    s.clearFailure();
    if (!s.seekSet(entry.offset))
        return false;
    if (s.getAvailable() == 0 && s.ownsBuffer) {
        s.read_(s.buffer, s.bufferSize);
        s.lastError.clear(); // the file's end ahead is no failure of this entry
    }
    s.limitArea(end);
    return true;
}

// Returns the package stream for a plain entry and the decoder for a packed one. Both belong to
// the node and share one file position, so opening another entry ends the use of the former
// stream. needsBase is set even if the positioning then fails.
InputStream* Qop::eopen(PureString entryName, bool& needsBase) {
    needsBase = false;
    QopHeader::Entry entry;
    if (!header || !packageStream || !header->findEntry(entryName, entry))
        return nullptr;
    needsBase = (entry.flags & Qoz::Flag_NeedsBase) != 0;
    if (!positionAt(entry))
        return nullptr;
    baseStream = nullptr;
    if ((entry.flags & Qoz::Flag_ModeMask) == 0)
        return packageStream;
    qozStream.setStream(*packageStream, int(entry.size), unsigned(entry.flags));
    return &qozStream;
}

InputStream* Qop::open(PureString entryName, bool& needsBase) {
    InputStream* stream = eopen(entryName, needsBase);
    // The handler is kept in the decoder, where eopenLocked puts the file system's own, so it also
    // serves plain entries.
    if (!stream && qozStream.errorHandler)
        qozStream.errorHandler->onError();
    return stream;
}

// Delivers the bytes as stored: a packed entry stays packed, and flags and fullSize tell the
// caller how to decode it. Both sizes must fit an int. On a failure after the entry was found,
// content is freed.
bool Qop::readFileContent(PureString entryName, bool& needsBase, FileSystem::FileContent& content) {
    needsBase = false;
    QopHeader::Entry entry;
    if (!header || !packageStream || !header->findEntry(entryName, entry))
        return false;
    needsBase = (entry.flags & Qoz::Flag_NeedsBase) != 0;
    if (entry.storedSize > 0x7FFFFFFFu || entry.size > 0x7FFFFFFFu || !positionAt(entry)) {
        content.free();
        return false;
    }
    const int n = int(entry.storedSize);
    unsigned char* data = content.resize(n);
    if (n > 0 && packageStream->read(data, n) != n) {
        content.free();
        return false;
    }
    content.fullSize = int(entry.size);
    content.flags = entry.flags;
    return true;
}

// ---- QopManager ------------------------------------------------------------------------

void QopManager::setSize(int n) {
    MutexLock lock(mutex);
    headers.allocate(n);
    nodes.allocate(n);
}

QopManager::Detached QopManager::detachNode(Node& node) {
    // The caller holds the mutex. The node is emptied here, but its stream is passed back for
    // closing after the mutex is released. The header loses a reference and stays cached under its
    // name.
    Detached detached;
    detached.stream = node.packageStream;
    detached.fileSystem = node.fileSystem;
    node.packageStream = nullptr;
    node.inUse = false;
    node.baseStream = nullptr;
    node.qozStream.ldestroy();
    node.qozStream.setBaseStream(nullptr);
    if (node.header) {
        --node.header->referenceCount;
        node.header = nullptr;
    }
    return detached;
}

void QopManager::closeDetached(Detached& detached) {
    // The file system's close releases the stream and its descriptor; until then the
    // stream stays busy in its file system, so nobody else can be given it meanwhile.
    if (detached.stream && detached.fileSystem)
        detached.fileSystem->close(*detached.stream);
}

void QopManager::closeDetached(Array<Detached>& detached) {
    for (Detached& d : detached)
        closeDetached(d);
}

void QopManager::releaseUnusedHeaders() {
    for (QopHeader& header : headers) {
        // A header without a name is a free slot, so only named ones that no node refers to have
        // something to release. The caller holds the mutex.
        if (header.referenceCount == 0 && !header.name.isNull()) {
            header.name.clear();
            header.owner = nullptr;
            header.freeDirectory();
        }
    }
}

int QopManager::eopen(PureString packageName, Qop*& result, FileSystem* fileSystem) {
    // An evicted node's package file belongs to any file system; its close takes that file
    // system's mutex, which must never be waited for while this one is held.
    Detached evicted;
    int status;
    {
        MutexLock lock(mutex);
        status = eopenLocked(packageName, result, fileSystem, evicted);
    }
    // Runs even if opening failed, since the evicted node has already let go of its stream.
    closeDetached(evicted);
    return status;
}

int QopManager::eopenLocked(PureString packageName, Qop*& result, FileSystem* fileSystem, Detached& evicted) {
    if (log_qop.isEnabled(LogLevel_INFO))
        log_qop.log_(LogLevel_INFO, "open %n", packageName);

    // An idle node that still has this package open for the same file system is taken over as it
    // is. A busy one is not shared: the same package then gets a second node and stream, but the
    // same header.
    for (Node& node : nodes) {
        if (!node.inUse && node.packageStream && node.fileSystem == fileSystem && node.header &&
            node.header->owner == fileSystem && sameName(node.header->name, packageName)) {
            node.inUse = true;
            node.packageStream->lsetWholeArea();
            node.qozStream.errorHandler = fileSystem->errorHandler;
            result = &node;
            return 0;
        }
    }

    // Slots without an open file come first, and an idle package is evicted only when there are
    // none. The first idle node is taken, regardless of when it was last used.
    Node* chosen = nullptr;
    for (Node& node : nodes) {
        if (!node.inUse && !node.packageStream) {
            chosen = &node;
            break;
        }
    }
    if (!chosen) {
        for (Node& node : nodes) {
            if (!node.inUse) {
                evicted = detachNode(node);
                chosen = &node;
                break;
            }
        }
    }
    if (!chosen)
        return 2; // every node is busy

    InputStream* stream = fileSystem->eopen(packageName);
    if (!stream)
        return 2;

    // A cached header is used without reading the directory again from the new stream.
    QopHeader* header = nullptr;
    for (QopHeader& h : headers) {
        if (!h.name.isNull() && h.owner == fileSystem && sameName(h.name, packageName)) {
            header = &h;
            break;
        }
    }
    if (!header) {
        // Unused slots are preferred, then a cached header to which no node refers. Headers in use
        // are never replaced, as their nodes look entries up in them.
        for (QopHeader& h : headers) {
            if (h.name.isNull()) {
                header = &h;
                break;
            }
        }
        if (!header) {
            for (QopHeader& h : headers) {
                if (h.referenceCount == 0) {
                    header = &h;
                    break;
                }
            }
        }
        if (!header) {
            fileSystem->close(*stream);
            return 2;
        }
        header->owner = fileSystem;
        // A name without text still marks the slot as used.
        header->name.set(packageName.getText() ? packageName.getText() : "", packageName.getLength());
        if (!header->read(*stream)) {
            // Clearing the name frees the slot; otherwise the next open would find the failed
            // header by name and take it as cached.
            header->name.clear();
            header->owner = nullptr;
            header->freeDirectory();
            fileSystem->close(*stream);
            return 2;
        }
    }

    // Counts the nodes that hold the header, idle ones included, so a cached package keeps its
    // directory.
    ++header->referenceCount;
    chosen->header = header;
    chosen->packageStream = stream;
    chosen->baseStream = nullptr;
    chosen->qozStream.errorHandler = fileSystem->errorHandler;
    chosen->fileSystem = fileSystem;
    chosen->inUse = true;
    result = chosen;
    return 0;
}

// Marks the node idle and leaves file and header in place, so that reopening the package costs no
// file access. The Qop must be a node of this manager.
void QopManager::close(Qop& qop, bool) {
    MutexLock lock(mutex);
    Node& node = static_cast<Node&>(qop);
    if (log_qop.isEnabled(LogLevel_INFO)) {
        int slot = int(&node - nodes.items);
        log_qop.log_(LogLevel_INFO, "close %n, slot: %n",
                     node.header ? PureString(node.header->name) : PureString(), slot);
    }
    node.inUse = false;
}

InputStream* QopManager::openEntry(PureString packageName, PureString entryName, FileSystem* fileSystem,
                                   bool mustSucceed, Qop*& node, bool& needsBase) {
    needsBase = false;
    if (eopen(packageName, node, fileSystem) != 0) {
        if (mustSucceed && fileSystem->errorHandler)
            fileSystem->errorHandler->onError();
        return nullptr;
    }
    InputStream* stream = mustSucceed ? node->open(entryName, needsBase) : node->eopen(entryName, needsBase);
    // On failure the node is returned at once; on success it stays busy until the caller closes
    // it.
    if (!stream)
        close(*node);
    return stream;
}

// Returns 0 if the entry exists, 1 if the package lacks it and 2 if the package cannot be opened.
// The node stays busy during the lookup, which keeps its header from being replaced.
int QopManager::entryState(PureString packageName, PureString entryName, FileSystem* fileSystem,
                           QopHeader::Entry* entry) {
    Qop* node;
    if (eopen(packageName, node, fileSystem) != 0)
        return 2;
    QopHeader::Entry found;
    const bool present = node->header->findEntry(entryName, found);
    close(*node);
    if (present && entry)
        *entry = found;
    return present ? 0 : 1;
}

int QopManager::closeCached(int n) {
    Array<Detached> detached;
    int closed = 0;
    {
        MutexLock lock(mutex);
        // Sized for every node up front, so that detaching needs no further allocation.
        detached.allocate(nodes.count);
        for (Node& node : nodes) {
            if (closed >= n)
                break;
            if (!node.inUse && node.packageStream)
                detached[closed++] = detachNode(node);
        }
        // Headers go after the nodes, since detaching is what brings their counts to zero.
        releaseUnusedHeaders();
    }
    closeDetached(detached);
    return closed;
}

// Closes idle packages whose stream object lies in the given memory, length counting bytes. Busy
// nodes are left alone.
void QopManager::closeCachedByStreamArray(void* start, int length) {
    Array<Detached> detached;
    {
        MutexLock lock(mutex);
        detached.allocate(nodes.count);
        int closed = 0;
        const unsigned char* begin = static_cast<const unsigned char*>(start);
        const unsigned char* end = begin + length;
        for (Node& node : nodes) {
            const unsigned char* p = reinterpret_cast<const unsigned char*>(node.packageStream);
            if (!node.inUse && p && p >= begin && p < end)
                detached[closed++] = detachNode(node);
        }
        releaseUnusedHeaders();
    }
    closeDetached(detached);
}

Qop* QopManager::findByStream(InputStream& stream) {
    MutexLock lock(mutex);
    for (Node& node : nodes)
        if (node.inUse && (&node.qozStream == &stream || node.packageStream == &stream))
            return &node;
    return nullptr;
}

void QopManager::destroy() {
    Array<Detached> detached;
    {
        MutexLock lock(mutex);
        detached.allocate(nodes.count);
        int closed = 0;
        // Busy nodes are detached too, so no stream may still be in use by then. The mutex is
        // released while files are closed and taken again to free the slots.
        for (Node& node : nodes)
            if (node.packageStream)
                detached[closed++] = detachNode(node);
    }
    closeDetached(detached);
    MutexLock lock(mutex);
    nodes.free();
    headers.free();
}

// ---- Fingerprints ----------------------------------------------------------------------

bool readQopMeta(QopMeta& meta, InputStream& stream) {
    unsigned char head[12];
    int format;
    // Reads just the first 52 bytes and returns the recorded values without comparing them with
    // the content.
    if (!readStart(stream, head, format) || format != 3)
        return false;
    unsigned char b[40];
    if (stream.read(b, 40) != 40)
        return false;
    readSizeAndFingerprint(b, meta.fileSize, meta.fingerprint);
    return true;
}

bool calculateQopFingerprint(QopMeta& meta, InputStream& stream) {
    long long total;
    // 52 is the fixed start: 12 bytes of signature, version and format, then 40 of size and
    // fingerprint. The stream must stand at its beginning, as the rest is counted from the total
    // size.
    if (!stream.getSize(total) || total < 52)
        return false;
    unsigned char chunk[4096];
    int format;
    if (!readStart(stream, chunk, format) || format != 3)
        return false;
    Sha256 sha;
    sha.add(chunk, 12);
    // The size and the fingerprint count as zeros: the fingerprint cannot cover itself.
    if (stream.read(chunk, 40) != 40)
        return false;
    std::memset(chunk, 0, 40);
    sha.add(chunk, 40);
    long long remaining = total - 52;
    while (remaining > 0) {
        int n = remaining < (long long)sizeof chunk ? int(remaining) : int(sizeof chunk);
        if (stream.read(chunk, n) != n)
            return false;
        sha.add(chunk, n);
        remaining -= n;
    }
    // The real size is stored, not the recorded one, so a comparison with readQopMeta also shows a
    // file of the wrong length.
    meta.fileSize = (unsigned long long)total;
    sha.getValue(meta.fingerprint);
    return true;
}

} // namespace Qo

/*
 * Serves named memory blocks as input streams, and also the entries of packages held in such
 * blocks, under names of the form package|entry. A plain name claims a free slot of inputNodes,
 * while a name with a bar goes to qopManager, which is handed this file system to reach the
 * package. close has to find out which of the two a stream belongs to. slotMutex guards the
 * claiming and freeing of slots; the file list is searched without a lock, so it must not change
 * while other threads open files.
 */
#include "Qo/SimpleMemoryFileSystem.h"

#include "Qo/Qop.h"

namespace Qo {

namespace {

// Two names of length zero are equal whether or not their text is null, and memcmp is then not
// called.
bool sameName(const PureString& a, const PureString& b) {
    if (a.getLength() != b.getLength())
        return false;
    return a.getLength() == 0 || std::memcmp(a.getText(), b.getText(), size_t(a.getLength())) == 0;
}

int indexOfBar(const PureString& s) {
    for (int i = 0; i < s.getLength(); ++i)
        if (s[i] == '|')
            return i;
    return -1;
}

// The split is at the first bar: "a|b|c" gives "a" here and "b|c" from after.
PureString before(const PureString& s, int bar) {
    return s.subString(0, bar);
}
PureString after(const PureString& s, int bar) {
    return s.subString(bar + 1, s.getLength() - bar - 1);
}

} // namespace

SimpleMemoryFileSystem::~SimpleMemoryFileSystem() {
    destroy();
}

// Linear search in which the first of several equal names wins. The result points into files and
// is valid until that array changes.
const SimpleMemoryFileSystem::Node* SimpleMemoryFileSystem::findFile(PureString name) const {
    for (const Node& node : files)
        if (sameName(node.name, name))
            return &node;
    return nullptr;
}

void SimpleMemoryFileSystem::releaseCachedNodes() {
    qopManager.closeCachedByStreamArray(inputNodes.items, int(sizeof(InputNode)) * inputNodes.count);
}

// Frees the whole slot array, so streams opened earlier from it become invalid. Cached packages
// are released first because their streams may lie in these slots.
void SimpleMemoryFileSystem::setNMaxOpenedFiles(int n) {
    releaseCachedNodes();
    inputNodes.free();
    inputNodes.allocate(n);
}

// mustSucceed makes no difference to the result, which is null on failure either way; for plain
// names it decides whether the error handler is told.
InputStream* SimpleMemoryFileSystem::openName(PureString name, bool mustSucceed) {
    const int bar = indexOfBar(name);
    if (bar >= 0) {
        // Entries stored against a base are not supported here: their spans find no base.
        Qop* node;
        bool needsBase;
        return qopManager.openEntry(before(name, bar), after(name, bar), this, mustSucceed, node, needsBase);
    }
    const Node* file = findFile(name);
    if (file) {
        // The lock spans both the search and the claim, so two threads cannot take the same slot.
        // When no slot is free the outcome is the same as for a missing file.
        MutexLock lock(slotMutex);
        for (InputNode& node : inputNodes) {
            if (!node.buffer) {
                static const unsigned char empty = 0;
                // A null buffer marks a slot as free, so a file without data gets the address of a
                // static byte instead.
                node.setm_(file->data ? file->data : &empty, file->length < 0 ? 0 : file->length);
                node.errorHandler = errorHandler;
                return &node;
            }
        }
    }
    if (mustSucceed && errorHandler)
        errorHandler->onError();
    return nullptr;
}

InputStream* SimpleMemoryFileSystem::open(PureString name) {
    return openName(name, true);
}

InputStream* SimpleMemoryFileSystem::eopen(PureString name) {
    return openName(name, false);
}

void SimpleMemoryFileSystem::close(InputStream& stream) {
    // Cleared while the stream is still ours: once its node is idle another thread may
    // evict it.
    stream.lastError.clear();
    if (Qop* node = qopManager.findByStream(stream)) {
        qopManager.close(*node);
        return;
    }
    MutexLock lock(slotMutex);
    const void* p = &stream;
    // The address is compared with the slot array, and a stream from elsewhere is left alone.
    // Setting a null buffer is what makes the slot free again.
    if (inputNodes.count > 0 && p >= static_cast<const void*>(inputNodes.items) &&
        p < static_cast<const void*>(inputNodes.items + inputNodes.count))
        stream.setm_(nullptr, 0);
}

bool SimpleMemoryFileSystem::exists(PureString name) {
    const int bar = indexOfBar(name);
    if (bar < 0)
        return findFile(name) != nullptr;
    // A missing package is answered here as plain absence, without asking qopManager and without
    // an error. From the states below, 0 means found, and 2 is passed to the error handler.
    if (!findFile(before(name, bar)))
        return false;
    const int state = qopManager.entryState(before(name, bar), after(name, bar), this);
    if (state == 2 && errorHandler)
        errorHandler->onError();
    return state == 0;
}

// Returns the state itself, 0 for found and 1 for absent, and leaves the error handler out even
// for state 2.
int SimpleMemoryFileSystem::eexists(PureString name) {
    const int bar = indexOfBar(name);
    if (bar < 0)
        return findFile(name) ? 0 : 1;
    if (!findFile(before(name, bar)))
        return 1;
    return qopManager.entryState(before(name, bar), after(name, bar), this);
}

// The result is zeroed first, so a name that is not found reads as kind 0 and size 0.
void SimpleMemoryFileSystem::getInformation(PureString name, FileSystemEntryInformation& information) {
    information.kind = 0;
    information.size = 0;
    const int bar = indexOfBar(name);
    if (bar < 0) {
        if (const Node* file = findFile(name)) {
            information.kind = 1;
            information.size = file->length;
        }
        return;
    }
    if (!findFile(before(name, bar)))
        return;
    QopHeader::Entry entry;
    const int state = qopManager.entryState(before(name, bar), after(name, bar), this, &entry);
    if (state == 2 && errorHandler)
        errorHandler->onError();
    if (state == 0) {
        information.kind = 1;
        information.size = entry.size;
    }
}

// Lists entries below a directory with the directory cut off, including those in deeper ones. For
// "a/" the slash is stripped: "a/b/c" is listed as "b/c", while "ab/c" is skipped because no slash
// follows the "a". Returns 0 on success, otherwise 2 or the code from eopen.
int SimpleMemoryFileSystem::getFileList(PureString name, DynamicArray<String>& names, int) {
    const int bar = indexOfBar(name);
    if (bar < 0)
        return 2; // only packages can be listed
    PureString dir = after(name, bar);
    while (dir.getLength() > 0 && dir[dir.getLength() - 1] == '/')
        dir = dir.subString(0, dir.getLength() - 1);
    Qop* node;
    if (int result = qopManager.eopen(before(name, bar), node, this))
        return result;
    const int n = dir.getLength();
    QopHeader::Entry entry;
    for (const unsigned char* p = node->header->nextEntry(nullptr, entry); p;
         p = node->header->nextEntry(p, entry)) {
        const PureString entryName(entry.name, entry.nameLength);
        if (n == 0) {
            // String keeps a null text null, so an entry without name text is listed as an empty
            // string.
            names.add(String(entryName.getText() ? entryName : PureString("")));
        } else if (entryName.getLength() > n && entryName.startsWith(dir) && entryName[n] == '/') {
            names.add(String(entryName.subString(n + 1, entryName.getLength() - n - 1)));
        }
    }
    // The names are copies, so they stay valid once the package is closed.
    qopManager.close(*node);
    return 0;
}

void SimpleMemoryFileSystem::destroy() {
    // Has to come before the slots are freed, as cached packages may still use streams in them.
    releaseCachedNodes();
    files.destroy();
    inputNodes.free();
}

void SimpleMemoryFileSystem::closeCached() {
    qopManager.closeCached(0x7FFFFFFF);
}

} // namespace Qo

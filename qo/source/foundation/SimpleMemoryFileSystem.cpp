#include "Qo/SimpleMemoryFileSystem.h"

#include "Qo/Qop.h"

namespace Qo {

namespace {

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

const SimpleMemoryFileSystem::Node* SimpleMemoryFileSystem::findFile(PureString name) const {
    for (const Node& node : files)
        if (sameName(node.name, name))
            return &node;
    return nullptr;
}

void SimpleMemoryFileSystem::releaseCachedNodes() {
    qopManager.closeCachedByStreamArray(inputNodes.items, int(sizeof(InputNode)) * inputNodes.count);
}

void SimpleMemoryFileSystem::setNMaxOpenedFiles(int n) {
    releaseCachedNodes();
    inputNodes.free();
    inputNodes.allocate(n);
}

InputStream* SimpleMemoryFileSystem::openName(PureString name, bool mustSucceed) {
    const int bar = indexOfBar(name);
    if (bar >= 0) {
        Qop* node;
        if (qopManager.eopen(before(name, bar), node, this) != 0) {
            if (mustSucceed && errorHandler)
                errorHandler->onError();
            return nullptr;
        }
        // Entries stored against a base are not supported here: their spans find no base.
        bool needsBase;
        InputStream* stream =
            mustSucceed ? node->open(after(name, bar), needsBase) : node->eopen(after(name, bar), needsBase);
        if (!stream)
            qopManager.close(*node);
        return stream;
    }
    const Node* file = findFile(name);
    if (file) {
        for (InputNode& node : inputNodes) {
            if (!node.buffer) {
                static const unsigned char empty = 0;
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
    if (Qop* node = qopManager.findByStream(stream)) {
        qopManager.close(*node);
    } else {
        const void* p = &stream;
        if (inputNodes.count > 0 && p >= static_cast<const void*>(inputNodes.items) &&
            p < static_cast<const void*>(inputNodes.items + inputNodes.count))
            stream.setm_(nullptr, 0);
    }
    stream.lastError.clear();
}

bool SimpleMemoryFileSystem::exists(PureString name) {
    const int bar = indexOfBar(name);
    if (bar < 0)
        return findFile(name) != nullptr;
    if (!findFile(before(name, bar)))
        return false;
    Qop* node;
    if (qopManager.eopen(before(name, bar), node, this) != 0) {
        if (errorHandler)
            errorHandler->onError();
        return false;
    }
    bool found = node->header->findEntry_(after(name, bar)) != nullptr;
    qopManager.close(*node);
    return found;
}

int SimpleMemoryFileSystem::eexists(PureString name) {
    const int bar = indexOfBar(name);
    if (bar < 0)
        return findFile(name) ? 0 : 1;
    if (!findFile(before(name, bar)))
        return 1;
    Qop* node;
    if (int result = qopManager.eopen(before(name, bar), node, this))
        return result;
    bool found = node->header->findEntry_(after(name, bar)) != nullptr;
    qopManager.close(*node);
    return found ? 0 : 1;
}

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
    Qop* node;
    if (qopManager.eopen(before(name, bar), node, this) != 0) {
        if (errorHandler)
            errorHandler->onError();
        return;
    }
    QopHeader::Entry entry;
    if (node->header->findEntry(after(name, bar), entry)) {
        information.kind = 1;
        information.size = entry.size;
    }
    qopManager.close(*node);
}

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
            names.add(String(entryName.getText() ? entryName : PureString("")));
        } else if (entryName.getLength() > n && entryName.startsWith(dir) && entryName[n] == '/') {
            names.add(String(entryName.subString(n + 1, entryName.getLength() - n - 1)));
        }
    }
    qopManager.close(*node);
    return 0;
}

void SimpleMemoryFileSystem::destroy() {
    releaseCachedNodes();
    files.destroy();
    inputNodes.free();
}

void SimpleMemoryFileSystem::closeCached() {
    qopManager.closeCached(0x7FFFFFFF);
}

} // namespace Qo

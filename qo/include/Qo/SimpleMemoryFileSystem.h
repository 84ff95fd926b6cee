#pragma once

// A file system over named memory blocks that its owner registers, whose package names
// ("Dummy.qop|entry") open entries of packages held in such blocks. Used by its owner's thread
// (another thread may only give back its idle package streams); no root path, no name
// patching, no plain files.

#include "Qo/Array.h"
#include "Qo/FileSystem.h"
#include "Qo/InputStream.h"
#include "Qo/String.h"

namespace Qo {

class SimpleMemoryFileSystem : public FileSystem {
public:
    struct Node {
        String name;
        const void* data = nullptr; // not owned; must outlive the file system
        int length = 0;
    };
    class InputNode : public MemoryInputStream {};

    DynamicArray<Node> files;    // the owner appends to it directly
    Array<InputNode> inputNodes; // free while without memory
    // Guards taking and freeing a slot, and nothing else: the package manager gives this
    // file system's idle package streams back from whichever thread evicts them. Nothing is
    // called while it is held.
    Mutex slotMutex;

    SimpleMemoryFileSystem() {}
    ~SimpleMemoryFileSystem() override;

    void setNMaxOpenedFiles(int n) override;
    int getFileList(PureString name, DynamicArray<String>& names, int depth) override;
    void getInformation(PureString name, FileSystemEntryInformation& information) override;
    bool exists(PureString name) override;
    int eexists(PureString name) override;
    InputStream* open(PureString name) override;
    InputStream* eopen(PureString name) override;
    void close(InputStream& stream) override;
    void destroy() override;
    void closeCached() override;

private:
    const Node* findFile(PureString name) const;
    InputStream* openName(PureString name, bool mustSucceed);
    void releaseCachedNodes();
};

} // namespace Qo

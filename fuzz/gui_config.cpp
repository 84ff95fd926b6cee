// Untrusted GUI configuration text: the input up to a NUL is "main.cfg", the rest "inc.cfg"
// (which either may include). Both go through the engine's parser and the serializer's
// Create on the test classes, once with all of them and includes, once under a narrow policy
// without includes; every object is deleted again. The program's own classes are linked in
// too but stay outside both policies: this target is about the serializer, not them.

#include "GUI/RTISystem/ConfigSerializer.h"
#include "Qo/Qop.h"
#include "Qo/SimpleMemoryFileSystem.h"
#include "gui/support/RTITestClasses.h"

#include <stddef.h>
#include <stdint.h>

#include <cstring>
#include <set>

namespace {

void addFile(Qo::SimpleMemoryFileSystem& fs, const char* name, const uint8_t* data, size_t size) {
    Qo::SimpleMemoryFileSystem::Node& node = fs.files.add();
    node.name = Qo::String(name);
    node.data = data;
    node.length = int(size);
}

void build(Qo::SimpleMemoryFileSystem& fs, const cConfigPolicy& policy) {
    cConfigSerializer serializer;
    serializer.SetFileSystem(&fs);
    serializer.SetPolicy(policy);
    serializer.Create("main.cfg");
    if (serializer.m_Objects.count > 0)
        fuzzReached();
    std::set<void*> seen;
    for (cConfigSerializer::sObjectEntry& entry : serializer.m_Objects) {
        if (!entry.object.IsInstanceOf(&qotest::cTestAbstract::s_ClassRTI) ||
            !policy.Allows(entry.object.rti))
            __builtin_trap(); // only concrete test classes the policy allows are ever made
        if (seen.insert(entry.object.object).second) {
            cObjectPtr object = entry.object;
            object.Delete();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16))
        return 0;
    qotest::initializeRTIOnce();
    Qo::Log::update();
    Qo::log.setLevel(Qo::LogLevel_NONE);
    const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t mainSize = nul ? size_t(nul - data) : size;
    Qo::SimpleMemoryFileSystem fs;
    fs.setNMaxOpenedFiles(4);
    addFile(fs, "main.cfg", data, mainSize);
    addFile(fs, "inc.cfg", nul ? nul + 1 : data + size, nul ? size - mainSize - 1 : 0);

    const cClassRTIBase* testClasses[] = {&qotest::cTestRoot::s_ClassRTI, &qotest::cTestMiddle::s_ClassRTI,
                                          &qotest::cTestLeaf::s_ClassRTI};
    cConfigPolicy wide;
    wide.allowedClasses = testClasses;
    wide.allowedCount = 3;
    build(fs, wide);
    const cClassRTIBase* allowed[] = {&qotest::cTestMiddle::s_ClassRTI};
    cConfigPolicy narrow;
    narrow.allowedClasses = allowed;
    narrow.allowedCount = 1;
    narrow.allowIncludes = false;
    build(fs, narrow);
    return 0;
}

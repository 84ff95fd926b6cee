// Unpacking one entry of a package held in a buffer.

#include "PlatformLib/DataBuffer.h"
#include "Qo/Qop.h"
#include "support/FileSystemSupport.h"
#include "writers/PackageWriter.h"

#include <gtest/gtest.h>

#include <string>

using PlatformLib::DataBuffer;
using PlatformLib::RCOReference;
using PlatformLib::ReadBuffer;

namespace {

std::string textOf(const RCOReference<DataBuffer>& b) {
    return std::string(b->GetData(), size_t(b->GetLength()));
}

} // namespace

TEST(ReadBufferUnQop, TakesTheNamedOrFirstEntryAndLeavesTheReadPosition) {
    qotest::PackageManagerScope scope;
    const qotest::Bytes packed = qotest::repetitiveBytes(9000, 3);
    qotest::PackageWriter w(3);
    w.add("first.cfg", "first")
        .addCompressed("packed.bin", packed, 4)
        .add(std::string(128, 'n'), "long name");
    w.add(std::string(129, 'n'), "too long");
    qotest::Bytes bytes = w.build();
    bytes.insert(bytes.begin(), {'h', 'd', 'r'});
    bytes.insert(bytes.end(), {'t', 'a', 'i', 'l'});
    const int length = int(bytes.size()) - 7;

    ReadBuffer reader = ReadBuffer::Attach(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
    reader.SetReadPos(3);
    RCOReference<DataBuffer> first = reader.UnQOP(Qo::PureString(), length);
    ASSERT_TRUE(first);
    EXPECT_EQ(textOf(first), "first");
    EXPECT_EQ(reader.GetReadPos(), 3);
    RCOReference<DataBuffer> p = reader.UnQOP("packed.bin", -1); // to the end: trailing bytes do no harm
    ASSERT_TRUE(p);
    EXPECT_EQ(std::string(p->GetData(), size_t(p->GetLength())), std::string(packed.begin(), packed.end()));
    RCOReference<DataBuffer> named = reader.UnQOP(std::string(128, 'n').c_str(), length);
    ASSERT_TRUE(named);
    EXPECT_EQ(textOf(named), "long name");
    EXPECT_FALSE(reader.UnQOP(std::string(129, 'n').c_str(), length)); // names hold at most 128 bytes
    EXPECT_FALSE(reader.UnQOP("First.cfg", length));
    EXPECT_FALSE(reader.UnQOP("first.cfg", 40)); // the package is cut short
    EXPECT_EQ(reader.GetReadPos(), 3);

    reader.SetReadPos(0); // not at a package
    EXPECT_FALSE(reader.UnQOP(Qo::PureString(), -1));

    // No package node is left pointing into the memory file system that is gone.
    for (const auto& node : Qo::qopManager.nodes)
        EXPECT_EQ(node.packageStream, nullptr);
}

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "corpus/Corpus.h"
#include "corpus/StorageLayout.h"
#include "glcore/support/HexBytes.h"
#include "support/TestSupport.h"

using namespace gltest;

namespace {

typedef PlatformLib::RCOReference<DataBuffer> BufferRef;

std::vector<unsigned char> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The storage fuzz target's seeds pass its hash check: each one loads whole into the target's
// layout, and the values the storage then holds are the seed's own (every value starts as a
// text no seed holds, and saved again the storage gives the seed's value bytes).
TEST(PermanentStorageSeeds, EverySeedLoadsIntoTheFuzzTargetsLayoutAndItsValuesAreRead) {
    const qotest::CorpusGenerator* generator = qotest::CorpusGenerator::find("glcore_storage");
    ASSERT_NE(generator, nullptr);
    qotest::TempDir folder;
    generator->run(folder.path());
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        const std::string name = entry.path().filename().string();
        const std::vector<unsigned char> seed = ReadFile(entry.path());
        ++seeds;
        PermanentStorage storage;
        qotest::layOutFuzzStorage(storage);
        GLUcs2 unread;
        unread.Set("unread");
        for (const char* group : qotest::storageGroupNames)
            for (BookingValue& value : storage.GetSettings(group)->values)
                value = BookingValue(unread);
        BufferRef buffer(new DataBuffer(unsigned(seed.size())));
        std::copy(seed.begin(), seed.end(), buffer->GetData());
        EXPECT_TRUE(storage.Load(buffer)) << name;
        BufferRef again;
        ASSERT_TRUE(storage.Save(38, again));
        const unsigned header = 34;
        ASSERT_GE(again->GetSize(), header);
        const unsigned values = again->GetSize() - header;
        // the current and version-26 forms start with a version, the oldest one without
        ASSERT_TRUE(seed.size() == values + header || seed.size() == values + header - 2) << name;
        EXPECT_EQ(ToHex(again->GetData() + header, values), ToHex(&seed[seed.size() - values], values))
            << name;
    }
    EXPECT_GE(seeds, 4);
}

} // namespace

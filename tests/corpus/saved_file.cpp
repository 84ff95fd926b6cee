/*
 * Encodes payloads of five lengths at security levels 0 to 2 and writes each result as a seed,
 * with the level as its first byte.
 */
#include "corpus/Corpus.h"

#include "PlatformLib/DataBuffer.h"
#include "PlatformLib/SaveFileJob.h"

#include <string>
#include <vector>

namespace {

// The index is taken by reference so numbering runs on across calls: length 10 at level 2 is the
// sixth file, seed5. The encoded file is copied by length, so zero bytes in it are kept.
void emit(const std::string& directory, int& index, uint8_t level,
          const PlatformLib::RCOReference<PlatformLib::DataBuffer>& file) {
    std::vector<uint8_t> bytes{level};
    const uint8_t* p = (const uint8_t*)file->GetData();
    bytes.insert(bytes.end(), p, p + file->GetLength());
    qotest::writeSeed(directory, "seed" + std::to_string(index++), bytes);
}

void seeds(const std::string& directory) {
    int index = 0;
    for (int n : {0, 10, 12, 13, 100}) {
        std::string payload(n, 'p');
        PlatformLib::RCOReference<PlatformLib::DataBuffer> data =
            PlatformLib::DataBuffer::Copy(payload.data(), n);
        for (int level = 0; level <= 2; ++level)
            emit(directory, index, (uint8_t)level,
                 PlatformLib::SaveFileJob::EncodeData(data, (PlatformLib::eFileSecurityLevel)level));
    }
}

qotest::CorpusGenerator generator("saved_file", seeds);

} // namespace

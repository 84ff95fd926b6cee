/*
 * Writes five seeds, each a count byte, that many chunk-length bytes and a reply, the last reply
 * being a preamble alone.
 */
#include "corpus/Corpus.h"
#include "writers/DownloadReplyWriter.h"

#include <string>
#include <vector>

namespace {

void seeds(const std::string& directory) {
    int index = 0;
    // The first byte chooses how many chunk lengths follow it (see fuzz/download_reply.cpp).
    auto emit = [&](const std::string& cuts, const std::string& reply) {
        const std::string bytes = std::string(1, char(cuts.size())) + cuts + reply;
        qotest::writeSeed(directory, "seed" + std::to_string(index++),
                          std::vector<uint8_t>(bytes.begin(), bytes.end()));
    };
    const std::string pack = "PACKBYTES";
    emit("", qotest::downloadReply(qotest::newVersionHeader(pack, 3), pack));
    // The length 3 is needed because the literal begins with a zero byte and would otherwise give
    // an empty string; the seed starts 03 00 01 02.
    emit(std::string("\0\1\2", 3), qotest::downloadReply("status = noNewVersion\n", ""));
    emit("\x05", qotest::downloadReply("status = ok\nsize = 0x10\ncrc = 0123\n", "0123456789abcdef"));
    // The size says 1 while the body has two bytes.
    emit("", qotest::downloadReply("status = newVersion\nsize = 1\n", "xy", 0x12345678u));
    emit("", qotest::downloadReplyPreamble(qotest::kDownloadReplySignature, 70000));
}

qotest::CorpusGenerator generator("download_reply", seeds);

} // namespace

// Seeds for fuzz/telemetry_channel.cpp: server messages on 'M' after the channel byte. The
// configuration replies "15", a full text configuration for user 0x42 (length field 5 of
// the whole text as well as exact), a packed one, a foreign user and a cut one; data replies
// accepted with and without the group id, and refused.

#include "corpus/Corpus.h"
#include "netserver/TelemetryDecoder.h"
#include "writers/PackageWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

const std::string kConfig =
    "TelemetryClient:TelemetryClient = {\n"
    "\tSystemParameters = {\n\t\tSQ_send_timeout_sec = \"30\"\n\t\tScore:3 = \"5\"\n\t}\n"
    "\tGameParameters = {\n\t\tBannerEnabled = \"$RandomList(True,False)\"\n\t}\n}\n";

// A configuration reply as the fuzz target reads it: the command byte, then the reply.
Bytes Reply(uint64_t user, uint32_t length, const Bytes& data) {
    Bytes b = {0};
    const Bytes reply = qotest::telemetryConfigReply(user, length, data);
    b.insert(b.end(), reply.begin(), reply.end());
    return b;
}

qotest::CorpusGenerator seeds("telemetry_channel", [](const std::string& dir) {
    const Bytes text(kConfig.begin(), kConfig.end());
    qotest::PackageWriter writer;
    writer.add("telemetry.cfg", kConfig);
    const Bytes packed = writer.build();
    qotest::writeSeed(dir, "config_unchanged", {0, 15});
    qotest::writeSeed(dir, "config_text", Reply(0x42, uint32_t(text.size()), text));
    qotest::writeSeed(dir, "config_length_5", Reply(0x42, 5, text));
    qotest::writeSeed(dir, "config_packed", Reply(0x42, uint32_t(packed.size()), packed));
    qotest::writeSeed(dir, "config_foreign_user", Reply(0x43, uint32_t(text.size()), text));
    qotest::writeSeed(dir, "config_cut", Reply(0x42, uint32_t(text.size() + 1), text));
    qotest::writeSeed(dir, "data_ack_7", {2, 0, 0, 0, 0, 7});
    qotest::writeSeed(dir, "data_ack_no_id", {2, 0});
    qotest::writeSeed(dir, "data_refused", {2, 1});
});

} // namespace

/*
 * Writes user profile images as seeds, each led by a byte that picks the form. One builder
 * supplies the base profile, and the variants come from a copy of it or from its record list,
 * edited and packed again. They cover changed settings, older record versions, an unknown record,
 * damaged headers and two legacy layouts. Only the last seed uses form 1, the image for each user.
 */
#include "corpus/Corpus.h"
#include "writers/ProfileWriter.h"

#include <string>
#include <vector>

namespace {

using qotest::Bytes;
using qotest::ProfileImageBuilder;
using qotest::ProfileNode;

void emit(const std::string& dir, const std::string& name, uint8_t form, const Bytes& image) {
    Bytes bytes{form};
    bytes.insert(bytes.end(), image.begin(), image.end());
    qotest::writeSeed(dir, name, bytes);
}

void seeds(const std::string& dir) {
    ProfileImageBuilder builder;
    builder.nodes[0].best = 1000;
    builder.nodes[0].state = Bytes{1, 2, 3, 4};
    builder.nodes[0].scores = {{u"ABC", 300}, {u"DE", 200}};
    builder.nodes[5].count = 20;
    builder.flags = 0x10001;
    emit(dir, "valid", 0, builder.image());
    std::vector<Bytes> records;

    // Settings away from their defaults, credentials and pending scores with payloads.
    ProfileImageBuilder filled = builder;
    qotest::ProfileGameServer server{12345, {"key", "second", "third"}, 1, 2, 3, 4};
    qotest::ProfileScoreList scores;
    // The second entry holds the lowest 32-bit signed value and an empty payload.
    scores.entries = {{7, 500, 3, 16 | 32, Bytes{1, 2, 3}}, {8, 900, int32_t(0x80000000u), 16, {}}};
    qotest::ProfileControl control;
    control.modes[0] = 16;
    // These calls change the copy only; builder must stay as it was, since later seeds start from
    // it again.
    filled.setSectionData(8, control.data());
    filled.setSectionData(12, scores.data());
    filled.setSectionData(17, server.data());
    emit(dir, "settings_scores", 0, filled.image());
    records = filled.records();
    // Records are replaced by position, so these indices depend on the order in which records()
    // returns them: 6 takes section 8, 7 takes 16, 8 takes 12 and 9 takes 17.
    records[6] = qotest::profileRecord(8, 2, control.data(2));
    records[7] = qotest::profileRecord(16, 3, qotest::ProfileAA().data(3));
    records[8] = qotest::profileRecord(12, 2, scores.data(2));
    records[9] = qotest::profileRecord(17, 9, server.data(6));
    emit(dir, "older_versions", 0,
         ProfileImageBuilder::profileImage(ProfileImageBuilder::payloadOf(records)));

    records = builder.records();
    // The extra record goes in at index 1, so the tables record keeps index 0 and can still be
    // replaced there on the next line.
    records.insert(records.begin() + 1, qotest::profileRecord(9, 1, Bytes(8, 0xEE)));
    records[0] = qotest::profileTablesRecord(builder.nodes, 1);
    records.push_back(qotest::profileFlagsRecord(7, 0));
    emit(dir, "unknown_v1_flags0", 0,
         ProfileImageBuilder::profileImage(ProfileImageBuilder::payloadOf(records)));

    Bytes badCrc = builder.image();
    // Flipping one bit leaves the length and all other bytes of the valid image unchanged.
    badCrc[4] ^= 1;
    emit(dir, "bad_crc", 0, badCrc);
    // The payload is the normal one, but the number passed with it is 1048576.
    emit(dir, "long_n", 0, ProfileImageBuilder::profileImage(builder.payload(), 1 << 20));

    // Of the 45 nodes only number 3 is filled in. Both legacy seeds share this table, one without
    // a header and one wrapped as a profile image.
    std::vector<ProfileNode> legacy(45);
    legacy[3].scores = {{u"LEGACY", 5}};
    legacy[3].state = Bytes{9, 9};
    emit(dir, "legacy_headerless", 0, qotest::headerlessLegacyProfile(10, 0xFFFF0014, legacy));
    emit(dir, "legacy_v12", 0,
         ProfileImageBuilder::profileImage(qotest::legacyProfilePayload(12, 0x10, legacy)));

    emit(dir, "per_user", 1,
         qotest::perUserProfileImage(
             {qotest::profileTablesRecord(builder.nodes), qotest::profileRecord(4, 1, Bytes(12))}));
}

qotest::CorpusGenerator generator("user_profile", seeds);

} // namespace

/*
 * Turns player records into seed files with the service's own encoder, so the seeds follow the
 * format the service writes.
 */
#include "corpus/Corpus.h"

#include "Network/LocalPlayerService.h"

#include <string>
#include <vector>

namespace {

void emit(const std::string& dir, const std::string& name, const LocalPlayerService::Record& record) {
    Qo::DynamicArray<char> bytes;
    LocalPlayerService::EncodeRecord(record, bytes);
    qotest::writeSeed(dir, name, std::vector<uint8_t>(bytes.items, bytes.items + bytes.getCount()));
}

void seeds(const std::string& dir) {
    // One record serves both seeds and is filled in place, so the empty one has to be emitted
    // before the first add().
    LocalPlayerService::Record record;
    emit(dir, "empty", record);
    record.boards.add().name = "VN_LB_978836";
    record.boards[0].best = 123456789;
    record.boards.add().name = "VN_LB_-5";
    record.boards[1].best = -1;
    record.achievements.add(Qo::String("VN_ACH_77"));
    emit(dir, "boards_achievements", record);
}

qotest::CorpusGenerator generator("player_record", seeds);

} // namespace

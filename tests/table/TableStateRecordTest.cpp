/*
 * Checks the building blocks of a saved table state byte by byte: node poses, length-prefixed
 * names, big-endian numbers and the version gates that decide which trailing fields a record has.
 * Poses and names are written to a recording stream and read back from the same bytes. The tests'
 * own record writer is held against the same expectations, because the whole-table tests rely on
 * it.
 */
#include "Table/TableStateRecord.h"
#include "ZIvozo/Common/Core/GLSaveConstants.h"

#include "support/RecordingOutputStream.h"
#include "writers/TableStateWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string bytesOf(const std::vector<uint8_t>& b) {
    return std::string(b.begin(), b.end());
}

TEST(TableStateRecord, IdentityPoseWritesTheDiagonalOnly) {
    for (bool visible : {false, true}) {
        qotest::RecordingOutputStream out;
        TableState::writeNodePose(out, Qo::Matrix_float::identity, visible);
        // The first two bytes are a little-endian mask: bit 3 * row + column for each of the 12
        // cells, then bit 12 for visible. Identity sets bits 0, 4 and 8, so 0x11 0x11 when visible
        // and 0x11 0x01 when not. The lengths are given because the literals contain zero bytes.
        const std::string expected = std::string(visible ? "\x11\x11" : "\x11\x01", 2) +
                                     std::string("\x00\x00\x80\x3f\x00\x00\x80\x3f\x00\x00\x80\x3f", 12);
        EXPECT_EQ(out.text(), expected);
        // The writer of the tests agrees.
        qotest::TableStateWriter::Pose pose;
        pose.visible = visible;
        qotest::TableStateWriter w;
        w.poses = {pose};
        const std::string whole = bytesOf(w.build(38));
        EXPECT_EQ(whole.substr(0, 14), expected);
    }
}

TEST(TableStateRecord, TinyCellsAreLeftOutAndReadBackAsZero) {
    Qo::Matrix_float m = Qo::Matrix_float::identity;
    m(0, 1) = 1e-9f;
    m(3, 0) = 2.5f;
    m(3, 2) = -1e-8f; // not greater than the bound
    m(0, 3) = 7;      // the fourth column is never written
    qotest::RecordingOutputStream out;
    TableState::writeNodePose(out, m, true);
    const std::string text = out.text();
    ASSERT_EQ(text.size(), 2u + 4 * 4);
    // The diagonal (bits 0, 4, 8), the translation x (bit 9) and the visible bit.
    EXPECT_EQ(uint8_t(text[0]), 0x11);
    EXPECT_EQ(uint8_t(text[1]), 0x13);

    Qo::MemoryInputStream in(text.data(), int(text.size()));
    Qo::Matrix_float back;
    bool visible = false;
    TableState::readNodePose(in, back, visible);
    EXPECT_FALSE(in.hasFailed());
    EXPECT_TRUE(visible);
    // Cells missing from the mask come back as 0, and the fourth column is rebuilt as 0, 0, 0, 1,
    // so the 7 put there is gone.
    Qo::Matrix_float expected = Qo::Matrix_float::identity;
    expected(3, 0) = 2.5f;
    EXPECT_EQ(back, expected);
}

TEST(TableStateRecord, ShortNamesAndBigEndianNumbers) {
    qotest::RecordingOutputStream out;
    TableState::writeShortName(out, Qo::PureString("cam_pip"));
    TableState::writeShortName(out, Qo::PureString());
    TableState::writeBe32(out, 0x01020304);
    TableState::writeBe64(out, -2);
    // The literal is split after \x07 because a hex escape takes in all following hex digits, and
    // the c and a of cam would join it.
    EXPECT_EQ(out.text(), std::string("\x07"
                                      "cam_pip\x00\x01\x02\x03\x04\xff\xff\xff\xff\xff\xff\xff\xfe",
                                      8 + 1 + 4 + 8));
    const std::string text = out.text();
    Qo::MemoryInputStream in(text.data(), int(text.size()));
    // Room for the longest name one length byte can announce, 255 characters, and the terminator.
    char name[256];
    EXPECT_EQ(TableState::readShortName(in, name), 7);
    EXPECT_STREQ(name, "cam_pip");
    EXPECT_EQ(TableState::readShortName(in, name), 0);
    EXPECT_STREQ(name, "");
    // A cut name fails the stream and gives no name.
    const char cut[] = "\x05"
                       "ab";
    // The length byte promises 5 characters but only 2 follow; the count of 3 keeps the literal's
    // own terminator out of the stream.
    Qo::MemoryInputStream short_(cut, 3);
    short_.errorHandler = &Qo::nullInputStreamErrorHandler;
    EXPECT_EQ(TableState::readShortName(short_, name), 0);
    EXPECT_TRUE(short_.hasFailed());
}

TEST(TableStateRecord, VersionGatesSplitAtTwoAndFour) {
    using GLConstants::savedWith;
    EXPECT_FALSE(savedWith(2, GLConstants::tableStatePictureInPicture));
    EXPECT_TRUE(savedWith(3, GLConstants::tableStatePictureInPicture));
    EXPECT_FALSE(savedWith(4, GLConstants::tableStateCompetition));
    EXPECT_TRUE(savedWith(5, GLConstants::tableStateCompetition));
    EXPECT_TRUE(savedWith(int(GLConstants::saveVersion), GLConstants::tableStateCompetition));
    // The gates stand in version order.
    int last = 0;
    // Strictly rising from 0, so two gates cannot share a version.
    for (const GLConstants::SaveVersionGate& gate : GLConstants::saveVersionGates) {
        EXPECT_GT(gate.lastVersionWithout, last) << gate.fields;
        last = gate.lastVersionWithout;
    }
    // The writer ends its records at the same gates.
    qotest::TableStateWriter w;
    w.music = "m";
    w.pipCamera = "cam_pip";
    const size_t base = 4 + 2; // no players, music "m"
    // Version 2 ends after the music, at 6 bytes. Version 4 adds the PiP flag and the camera name
    // with its length byte, making 15, and version 5 adds 8 competition bytes, making 23.
    EXPECT_EQ(w.build(2).size(), base);
    EXPECT_EQ(w.build(4).size(), base + 1 + 8);
    EXPECT_EQ(w.build(5).size(), base + 1 + 8 + 8);
}

} // namespace

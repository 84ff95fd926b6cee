/*
 * Checks the output streams by looking at where their bytes end up: in a recording target, in an
 * array or in a real file. The buffered stream and the UCS-2 wrappers are put in front of a
 * recorder that keeps each write as a separate string, so a test sees how the data was split and
 * when it was passed on, not just the joined text. The array streams are checked for what they
 * keep once full and for heap allocations. The file streams work in temporary directories, and the
 * standard streams run with descriptors 1 and 2 redirected to files that are read back between
 * writes.
 */
#include "Qo/OutputStream.h"

#include "support/CountingNew.h"
#include "support/RecordingOutputStream.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using qotest::RecordingOutputStream;
using Strings = std::vector<std::string>;

namespace {

// Opens the file afresh on each call, so it returns what has reached the file at that moment, even
// while a stream still has it open for writing. A file that can't be opened gives an empty string,
// just like an empty file.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// F_GETFD reads the descriptor's flags without changing anything and fails for a number that isn't
// open. Numbers are reused, so the answer says something about a closed stream just as long as
// nothing else has been opened since.
bool isOpenDescriptor(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

} // namespace

TEST(OutputStream, BaseFillWritesPiecesOfAtMost1024Bytes) {
    RecordingOutputStream out;
    // The qualified name calls the base version directly, whatever the recorder's own fill does.
    // 3000 splits into 1024 + 1024 + 952.
    out.Qo::OutputStream::fill('z', 3000);
    ASSERT_EQ(out.writes.size(), 3u);
    EXPECT_EQ(out.writes[0], std::string(1024, 'z'));
    EXPECT_EQ(out.writes[1], std::string(1024, 'z'));
    EXPECT_EQ(out.writes[2], std::string(952, 'z'));

    RecordingOutputStream small;
    small.Qo::OutputStream::fill('-', 3);
    // A count of zero must not reach the target even as an empty write, which would show up as a
    // second string in the list.
    small.Qo::OutputStream::fill('-', 0);
    EXPECT_EQ(small.writes, Strings{"---"});
}

TEST(OutputStreamDeathTest, SeekingAStreamWithoutSeekIsAProgrammingError) {
    RecordingOutputStream out;
    // The statement runs in a child process, so the stream in this process stays usable for the
    // next check. The text is a pattern that must match what the child prints to stderr.
    EXPECT_DEATH(out.seekSet(0), "seekSet");
    EXPECT_DEATH(out.seekCurrent(1), "seekCurrent");
    Qo::FixedArrayOutputStream fixed(4);
    // writeRaw ends the process on this stream as well; writeSafe is the call that stores bytes in
    // it.
    EXPECT_DEATH(fixed.writeRaw("a", 1), "writeRaw");
}

// ---- buffered stream ----------------------------------------------------------------------

TEST(BufferedOutputStream, CollectsSmallWritesUntilTheBufferIsFull) {
    RecordingOutputStream target;
    Qo::BufferedOutputStream out(&target, 8, false);
    out.write("abcde", 5);
    EXPECT_TRUE(target.writes.empty());
    // The position counts bytes accepted, including those still held in the buffer: 5 here, while
    // the target has received nothing.
    EXPECT_EQ(out.position(), 5);
    out.write("fghij", 5); // fills the buffer, writes all of it, keeps the rest
    EXPECT_EQ(target.writes, Strings{"abcdefgh"});
    EXPECT_EQ(out.used, 2);
    EXPECT_EQ(out.position(), 10);

    out.write("0123456789ABCDEFGHIJ", 20); // a rest of 14 >= capacity goes straight through
    // The 2 held bytes and the next 6 fill the buffer and go out first, which keeps the order. The
    // remaining 14 then go out in one write instead of being cut into 8 and 6.
    EXPECT_EQ(target.writes, (Strings{"abcdefgh", "ij012345", "6789ABCDEFGHIJ"}));
    EXPECT_EQ(out.used, 0);

    out.write("xyz", 3);
    out.flush();
    EXPECT_EQ(target.writes.back(), "xyz");
    EXPECT_EQ(target.text(), "abcdefghij0123456789ABCDEFGHIJxyz");
}

TEST(BufferedOutputStream, FlushAtEndOfLineWritesTheBufferThenTheLine) {
    RecordingOutputStream target;
    Qo::BufferedOutputStream out(&target, 64, true);
    out.write("abc", 3);
    EXPECT_TRUE(target.writes.empty()); // abc alone stays in the buffer
    // The newline forces the held text out first and then this text as a write of its own. The two
    // are not joined, although 3 + 4 bytes would fit into 64.
    out.write("abc\n", 4);
    EXPECT_EQ(target.writes, (Strings{"abc", "abc\n"}));
    out.write("\rz", 2); // a carriage return flushes too; an empty buffer writes nothing
    EXPECT_EQ(target.writes, (Strings{"abc", "abc\n", "\rz"}));
    EXPECT_EQ(out.used, 0);
}

TEST(BufferedOutputStream, FillUsesTheBufferAndTheTargetsFillForLongRuns) {
    RecordingOutputStream target;
    Qo::BufferedOutputStream out(&target, 4, false);
    out.fill('a', 3);
    EXPECT_TRUE(target.writes.empty());
    out.fill('b', 3); // fills the free byte, writes the buffer, keeps 2
    EXPECT_EQ(target.writes, Strings{"aaab"});
    EXPECT_EQ(out.used, 2);
    // The buffer holds bb, so two c's complete it as bbcc. The other 8 are at least the capacity
    // of 4 and skip the buffer.
    out.fill('c', 10); // 2 into the buffer, 8 through the target's fill
    EXPECT_EQ(target.writes, (Strings{"aaab", "bbcc", "cccccccc"}));
    EXPECT_EQ(out.used, 0);
}

TEST(BufferedOutputStream, UnconnectedStreamDropsWrites) {
    Qo::BufferedOutputStream out;
    out.write("lost", 4);
    out.fill(' ', 10);
    out.flush();
    // Dropped bytes are not counted either: 14 were offered and the position is still 0.
    EXPECT_EQ(out.position(), 0);
}

TEST(BufferedOutputStream, AttachWritesOutTheOldBufferAndReleaseDetaches) {
    RecordingOutputStream first;
    RecordingOutputStream second;
    Qo::BufferedOutputStream out(&first, 16, false);
    out.write("kept", 4);
    // The held bytes belong to the old target, so they have to go out before target, capacity and
    // flush mode change; otherwise they would be lost or end up in the second stream.
    out.attach(&second, 32, true);
    EXPECT_EQ(first.writes, Strings{"kept"});
    EXPECT_EQ(out.capacity, 32);
    EXPECT_TRUE(out.flushAtEndline);
    out.write("tail", 4);
    // Release writes the held text out first, then clears both the target and the buffer.
    out.release();
    EXPECT_EQ(second.writes, Strings{"tail"});
    EXPECT_EQ(out.target, nullptr);
    EXPECT_EQ(out.buffer, nullptr);
}

// Held bytes are discarded when the stream is destroyed, so an owner has to call flush or release
// while the target still exists. The target is declared outside the block so that it can be
// inspected afterwards.
TEST(BufferedOutputStream, DestructorFreesWithoutWriting) {
    RecordingOutputStream target;
    {
        Qo::BufferedOutputStream out(&target, 16, false);
        out.write("never", 5);
    }
    EXPECT_TRUE(target.writes.empty());
}

// ---- UCS-2 adapters -----------------------------------------------------------------------

TEST(CharToUcs2Wrappers, WidenEachByteWithItsSign) {
    RecordingOutputStream target;
    Qo::CharToUcs2_OutputStream_OutputStreamWrapper wide(&target);
    wide.writeSafe("A\xE9\x7F\x80", 4);
    // Bytes from 0x80 up are extended with their sign: 0xE9 is -23 as a signed char and becomes
    // 0xFFE9, while 0x7F stays 0x7F. The position counts the bytes produced, two for each of the
    // four characters.
    EXPECT_EQ(target.units(), (std::vector<unsigned short>{0x41, 0xFFE9, 0x7F, 0xFF80}));
    EXPECT_EQ(wide.position(), 8);

    RecordingOutputStream inner;
    Qo::BufferedOutputStream buffered(&inner, 6, false);
    Qo::CharToUcs2_BufferedOutputStream_OutputStreamWrapper wideBuffered(&buffered);
    // The escape ends after E9 because x is not a hex digit, so the literal holds four characters.
    // The fourth unit finds the buffer just emptied and stays there until the flush below.
    wideBuffered.writeSafe("\xE9xyz", 4);
    EXPECT_EQ(inner.writes.size(), 1u); // three units filled the 6-byte buffer
    EXPECT_EQ(wideBuffered.position(), 8);
    buffered.flush();
    EXPECT_EQ(inner.units(), (std::vector<unsigned short>{0xFFE9, 'x', 'y', 'z'}));
}

TEST(CharToUcs2Wrappers, LongTextGoesOutInPiecesOf256Units) {
    RecordingOutputStream target;
    Qo::CharToUcs2_OutputStream_OutputStreamWrapper wide(&target);
    // 600 units are cut into 256 + 256 + 88, which is 512, 512 and 176 bytes.
    wide.writeSafe(std::string(600, 'q').data(), 600);
    ASSERT_EQ(target.writes.size(), 3u);
    EXPECT_EQ(target.writes[0].size(), 512u);
    EXPECT_EQ(target.writes[2].size(), 176u);
    // 0xFF is -1 as a signed char, so it widens to 0xFFFF. The two filled units bring the total to
    // 602.
    wide.fill('\xFF', 2); // the base fill goes through the widening writeSafe
    EXPECT_EQ(target.units().back(), 0xFFFF);
    EXPECT_EQ(target.units().size(), 602u);
}

TEST(CharToUcs2Wrappers, BufferedTargetFlushesAtLineEnds) {
    RecordingOutputStream inner;
    // Six bytes are far from filling 64, so nothing but the flush at the line end can bring them
    // to the inner stream.
    Qo::BufferedOutputStream buffered(&inner, 64, true);
    Qo::CharToUcs2_BufferedOutputStream_OutputStreamWrapper wide(&buffered);
    wide.writeSafe("ab\n", 3);
    // Units written one at a time: the newline unit holds a "\n" byte and flushes.
    EXPECT_EQ(inner.units(), (std::vector<unsigned short>{'a', 'b', '\n'}));
}

// ---- array streams ------------------------------------------------------------------------

TEST(ArrayOutputStreams, ViewStreamsAppendAtTheirCount) {
    char text[16] = {};
    // The second argument is the count to start from, so writing begins at text[2]. The position
    // includes it: 2 + 3 + 2 = 7.
    Qo::CharArrayOutputStream chars(text, 2);
    chars.writeSafe("abc", 3);
    chars.writeSafe(Qo::PureString("de"));
    EXPECT_EQ(chars.position(), 7);
    EXPECT_EQ(std::string(text + 2, 5), "abcde");
    chars.close();

    unsigned short units[8] = {};
    Qo::Ucs2ArrayOutputStream wide(units);
    const unsigned short source[] = {0x20AC, 0x41};
    // The length is given in bytes but the position counts units: 4 bytes add two units and the 3
    // bytes below add one, which is source[0] again in units[2].
    wide.writeSafe(source, 4);
    wide.writeSafe(source, 3); // an odd byte count: the last byte is dropped
    EXPECT_EQ(wide.position(), 3);
    EXPECT_EQ(units[0], 0x20AC);
    EXPECT_EQ(units[2], 0x20AC);
}

TEST(ArrayOutputStreams, EmbeddedStreamsHoldTheirBytesInsideAndDropTheExcess) {
    auto stream = std::make_unique<Qo::ArrayOutputStream<Qo::EmbeddedFenceArray<char, 4096>, char>>();
    const std::string a(4000, 'a');
    const std::string b(200, 'b');
    // Started after both strings and the first stream exist, so that their allocations are not
    // counted.
    qotest::AllocationCounter counter;
    stream->writeSafe(a.data(), 4000);
    // Only 96 bytes are still free after the first 4000, so 96 of these 200 are kept and 104 are
    // dropped without an error.
    stream->writeSafe(b.data(), 200);
    EXPECT_EQ(stream->position(), 4096);
    EXPECT_EQ(stream->getText()[4095], 'b');
    auto big = std::make_unique<Qo::ArrayOutputStream<Qo::EmbeddedFenceArray<char, 16384>, char>>();
    big->Qo::OutputStream::fill('x', 20000);
    EXPECT_EQ(big->position(), 16384);
    EXPECT_EQ(counter.allocations(), 1); // the second stream object itself
}

TEST(ArrayOutputStreams, CompoundStreamGrowsOnTheHeapPast1024Bytes) {
    Qo::CompoundArrayOutputStream stream;
    const std::string a(1000, 'a');
    {
        qotest::AllocationCounter counter;
        stream.writeSafe(a.data(), 1000);
        // The literal has 25 characters and 24 are written, so the text ends in 0123 and fills the
        // embedded part to exactly 1024 without touching the heap.
        stream.writeSafe("0123456789012345678901234", 24);
        EXPECT_EQ(counter.allocations(), 0);
    }
    EXPECT_EQ(stream.position(), 1024);
    stream.writeSafe("tail", 4);
    stream.Qo::OutputStream::fill('z', 3000);
    EXPECT_EQ(stream.position(), 4028);
    // The embedded part stays full and is not moved when the stream grows. The heap part holds
    // what came after it: 4 + 3000 = 3004.
    EXPECT_EQ(stream.array.embedded.count, 1024);
    EXPECT_EQ(stream.array.dynamic.count, 3004);
    std::string all(4028, '\0');
    stream.array.copyTo(all.data());
    // Index 1020 lies four bytes before the border between the two parts, so this checks that
    // copyTo joins them without a gap.
    EXPECT_EQ(all.substr(1020, 8), "0123tail");
    EXPECT_EQ(all.back(), 'z');
}

TEST(FixedArrayOutputStream, KeepsWhatFitsAndDropsTheRest) {
    Qo::FixedArrayOutputStream stream(4);
    stream.writeSafe("abcdef", 6);
    EXPECT_EQ(stream.position(), 4);
    EXPECT_EQ(std::string(stream.getText().getText(), 4), "abcd");
    stream.writeSafe("g", 1);
    EXPECT_EQ(stream.position(), 4);

    // Built without a size, the stream has no room at all and drops even one byte.
    Qo::FixedArrayOutputStream none;
    none.writeSafe("x", 1);
    EXPECT_EQ(none.position(), 0);
}

// ---- files --------------------------------------------------------------------------------

TEST(FileOutputStream, CreatesWritesSeeksAndCloses) {
    qotest::TempDir dir;
    const std::string path = dir.file("out.bin");
    Qo::FileOutputStream out;
    ASSERT_TRUE(out.create(Qo::PureString(path.c_str())));
    EXPECT_TRUE(out.isOpened());
    out.writeSafe("hello world", 11);
    EXPECT_EQ(out.writeRaw("!", 1), 1);
    EXPECT_EQ(out.writeRaw("ignored", 0), 0);
    EXPECT_EQ(out.position(), 12);
    // The W goes to offset 6 and leaves the position at 7, so moving back by 7 reaches the start
    // for the H. The two dots then replace offsets 1 and 2.
    out.seekSet(6);
    out.writeSafe("W", 1);
    out.seekCurrent(-7);
    out.writeSafe("H", 1);
    out.fill('.', 2);
    out.close();
    EXPECT_FALSE(out.isOpened());
    EXPECT_FALSE(out.hasWriteError());
    EXPECT_EQ(readFile(path), "H..lo World!");

    Qo::FileOutputStream again(Qo::PureString(path.c_str()));
    EXPECT_TRUE(again.isOpened());
    again.close();
    EXPECT_EQ(readFile(path), ""); // truncated
}

TEST(FileOutputStream, CreateReportsTheSystemError) {
    qotest::TempDir dir;
    // The directory named here is not created, so opening fails with ENOENT; create does not make
    // parent directories.
    const std::string path = dir.file("missing/out.bin");
    Qo::FileOutputStream out;
    EXPECT_FALSE(out.create(Qo::PureString(path.c_str())));
    EXPECT_FALSE(out.isOpened());
    EXPECT_EQ(out.getLastError().kind, Qo::SysError::Kind_NotFound);
    EXPECT_EQ(out.getLastError().number, ENOENT);
}

TEST(FileOutputStream, LongPathsAndViewsWithoutTerminator) {
    qotest::TempDir dir;
    // Each name of 200 characters is within the usual limit for one path component, while the
    // whole path passes 400 characters.
    std::string name(200, 'n');
    const std::string path = dir.file(name + "/" + name);
    ASSERT_EQ(::mkdir(dir.file(name).c_str(), 0700), 0);
    // No terminator follows the path, just more text. If create ignored the view's length and used
    // the bare pointer, it would open a file with a different name.
    const std::string withTail = path + "IGNORED";
    Qo::FileOutputStream out;
    ASSERT_TRUE(out.create(Qo::PureString(withTail.c_str(), int(path.size()))));
    out.writeSafe("x", 1);
    out.close();
    EXPECT_EQ(readFile(path), "x");
}

TEST(FileOutputStream, CreatedFilesHaveMode0666LessTheUmask) {
    qotest::TempDir dir;
    // The mask belongs to the whole process. It is fixed so that the result doesn't depend on the
    // caller's environment, 0666 without 022 being 0644, and is put back afterwards for the other
    // tests.
    const mode_t old = ::umask(022);
    {
        Qo::FileOutputStream out(Qo::PureString(dir.file("m").c_str()));
        out.close();
    }
    ::umask(old);
    struct stat info;
    ASSERT_EQ(::stat(dir.file("m").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST(FileOutputStream, FailingWritesStopAndAreRecorded) {
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    Qo::FileOutputStream out;
    ASSERT_TRUE(out.create("/dev/full"));
    out.writeSafe("data", 4); // returns instead of retrying for ever
    EXPECT_TRUE(out.hasWriteError());
    EXPECT_EQ(out.getLastError().number, ENOSPC);
    // A failed raw write returns 0, just like a write of length 0, so hasWriteError is what tells
    // the two apart.
    EXPECT_EQ(out.writeRaw("data", 4), 0);
    out.close();
}

TEST(FileOutputStream, DestructorClosesItsFileButNeverAStandardDescriptor) {
    qotest::TempDir dir;
    int fd;
    {
        Qo::FileOutputStream out(Qo::PureString(dir.file("f").c_str()));
        // Kept outside the block because the number is needed once the stream is gone. Nothing is
        // opened before the check below, so it can't have been given to another file.
        fd = out.fd;
        EXPECT_TRUE(isOpenDescriptor(fd));
    }
    EXPECT_FALSE(isOpenDescriptor(fd));

    Qo::FileOutputStream standard;
    standard.connectToStandardOutput();
    EXPECT_EQ(standard.fd, 1);
    // The stream forgets the descriptor but leaves it open. Closing it would silence the test
    // program's own output, and the next file opened could be given number 1.
    standard.close();
    EXPECT_FALSE(standard.isOpened());
    EXPECT_TRUE(isOpenDescriptor(1));
    {
        // Here the destructor, not close, has to leave the standard descriptor open.
        Qo::FileOutputStream error;
        error.connectToStandardError();
    }
    EXPECT_TRUE(isOpenDescriptor(2));
}

// ---- standard streams ---------------------------------------------------------------------

namespace {
// Points descriptor fd at a file for the lifetime of the object.
class Redirect {
public:
    Redirect(int fd, const std::string& path) : m_fd(fd) {
        // Output still held by stdio belongs to the old destination; without this flush it could
        // end up in the file.
        std::fflush(nullptr);
        m_saved = ::dup(fd);
        // Needed just until dup2 has made fd refer to the same open file, after which this extra
        // descriptor can be closed.
        const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(file, fd);
        ::close(file);
    }
    // dup2 closes the file and puts the original back under the same number in one step, then the
    // saved copy is closed so that no descriptor leaks.
    ~Redirect() {
        ::dup2(m_saved, m_fd);
        ::close(m_saved);
    }

private:
    int m_fd;
    // A duplicate of the original descriptor, which keeps the original destination open while m_fd
    // points at the file.
    int m_saved;
};
} // namespace

TEST(StandardStreams, StartUnconnectedAndAreConnectedAndReleasedOnRequest) {
    qotest::TempDir dir;
    const std::string outPath = dir.file("stdout");
    const std::string errPath = dir.file("stderr");
    {
        // The redirection changes what numbers 1 and 2 refer to, not the numbers, so the streams
        // below still report 1 and 2.
        Redirect out(1, outPath);
        Redirect err(2, errPath);
        Qo::connectStandardStreams();
        EXPECT_EQ(Qo::ostr.fd, 1);
        EXPECT_EQ(Qo::estr.fd, 2);
        EXPECT_EQ(Qo::bostr.target, &Qo::ostr);
        EXPECT_EQ(Qo::bostr.capacity, 1024);
        EXPECT_TRUE(Qo::bostr.flushAtEndline);
        EXPECT_EQ(Qo::bestr.target, &Qo::estr);
        EXPECT_FALSE(Qo::bestr.flushAtEndline);

        Qo::bostr.write("partial", 7);
        // Seven bytes without a line end stay in the 1024-byte buffer; the newline in the next
        // write brings both pieces out.
        EXPECT_EQ(readFile(outPath), "");
        Qo::bostr.write(" line\n", 6);
        EXPECT_EQ(readFile(outPath), "partial line\n");
        Qo::bestr.write("error\n", 6);
        EXPECT_EQ(readFile(errPath), ""); // no flush at line ends

        Qo::connectStandardStreams(); // again: the old buffers are written out first
        EXPECT_EQ(readFile(errPath), "error\n");
        Qo::bestr.write("late", 4);
        Qo::bostr.write("tail", 4);
        // This has to happen inside the block: once the Redirect objects are gone, the held text
        // would go to the real descriptors instead of the files.
        Qo::releaseStandardStreams();
        EXPECT_EQ(readFile(errPath), "error\nlate");
        EXPECT_EQ(readFile(outPath), "partial line\ntail");
        EXPECT_EQ(Qo::bostr.target, nullptr);
        EXPECT_EQ(Qo::bestr.buffer, nullptr);
    }
    Qo::bostr.write("dropped", 7); // released streams drop what they get
    EXPECT_EQ(readFile(outPath), "partial line\ntail");
}

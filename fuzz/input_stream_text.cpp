// Untrusted bytes through the input streams' readers and the UTF-8 / UCS-2 conversions:
// typed and length-prefixed reads through a small buffer (the slow path), UTF-8 characters
// and lines, UTF-8 into UCS-2 strings, and UCS-2 templates converted from data.

#include "Qo/InputStream.h"
#include "Qo/OutputStream.h"
#include "Qo/Ucs2.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

namespace {

// A source over the input that hands out at most a few bytes per call, so that reads cross
// refills; its buffer is smaller than most requests.
class ChoppyStream : public Qo::InputStream {
public:
    // The chop is the most bytes one lread call gives, so it has to be at least 1: with 0, lread
    // would report the end at once.
    ChoppyStream(const uint8_t* data, int size, int chop) : m_data(data), m_size(size), m_chop(chop) {
        allocateBuffer_(37);
    }
    bool getSize(long long& size) override {
        size = m_size;
        return true;
    }
    void ldestroy() override { freeBuffer_(); }
    // Gives the smallest of what is left, what was asked for and the chop. With 5 bytes left, n =
    // 37 and a chop of 4, successive calls return 4, then 1, then 0. A short count is no error;
    // only the call that finds nothing left sets the end-of-data kind.
    int lread(void* target, int n, Qo::SysError& error) override {
        int count = m_size - m_pos;
        if (count > n)
            count = n;
        if (count > m_chop)
            count = m_chop;
        if (count <= 0) {
            error.set(Qo::SysError::Kind_EndOfData);
            return 0;
        }
        memcpy(target, m_data + m_pos, size_t(count));
        m_pos += count;
        return count;
    }
    bool lseekSet(long long position, Qo::SysError& error) override {
        // A position equal to the size is accepted, and the next lread then reports the end. The
        // range is checked on the 64-bit value, before the cast to int could cut it.
        if (position < 0 || position > m_size) {
            error.set(Qo::SysError::Kind_EndOfData);
            return false;
        }
        m_pos = int(position);
        return true;
    }
    void lsetWholeArea() override { areaEnd = unlimited; }

private:
    const uint8_t* m_data;
    int m_size;
    int m_chop;
    int m_pos = 0;
};

// Writing the sum to a volatile keeps the optimiser from dropping the reads' results as unused.
volatile uint64_t g_sink;

// Rotates through eight kinds of read on one stream, so each starts wherever the one before it
// stopped. The selector picks the first: 6 begins with the integers, then a raw chunk, then a
// UTF-8 character.
void readEverything(Qo::InputStream& s, uint8_t selector) {
    uint64_t sink = 0;
    char storage[256];
    Qo::StaticString line(storage);
    Qo::String owned;
    Qo::Ucs2 wide;
    for (int step = 0; step < 10000; ++step) {
        const long long before = s.position();
        switch ((selector + step) % 8) {
        case 0: {
            int c;
            if (s.read_utf8(c))
                sink += unsigned(c);
            break;
        }
        case 1:
            if (s.readLine(line, 255))
                sink += unsigned(line.getLength());
            break;
        case 2:
            if (s.readLine(owned, 1500))
                sink += unsigned(owned.getLength());
            break;
        case 3:
            if (s.readLine_utf8(wide, 2000))
                sink += unsigned(wide.getLength());
            break;
        case 4:
            if (s.read_1l(line))
                sink += unsigned(line.getLength());
            break;
        case 5:
            s.fread_4ln(owned);
            sink += unsigned(owned.getLength());
            break;
        case 6:
            sink += s.fread_u32() + s.fread_be_u16() + uint64_t(s.fread_be_s64());
            break;
        case 7: {
            uint8_t chunk[300];
            // Asks for 1 to 300 bytes, which chunk can just hold; step 7 gives 259 + 1 = 260.
            sink += unsigned(s.read(chunk, 1 + (step * 37) % 300));
            break;
        }
        }
        // No read may move the position backwards, whether it succeeded or failed.
        if (s.position() < before)
            abort();
        if (s.readPointer > s.windowEnd || s.windowStart > s.readPointer)
            abort();
        // All three conditions are needed to stop: a reader that refuses the next bytes without
        // moving leaves them to the next kind of read. The step limit ends the loop otherwise.
        if (s.position() == before && s.getAvailable() == 0 && s.lastError.isError())
            break;
    }
    g_sink = sink;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16))
        return 0;
    const uint8_t selector = data[0];
    const uint8_t* body = data + 1;
    const int n = int(size - 1);
    if (n > 0)
        fuzzReached();

    Qo::MemoryInputStream memory(body, n);
    readEverything(memory, selector);
    ChoppyStream choppy(body, n, 1 + selector % 13);
    // The shift makes the second pass start from other selector bits. Selector 200 starts the
    // memory stream at case 0, and the choppy one at case 1 (25 % 8) with a chop of 6.
    readEverything(choppy, uint8_t(selector >> 3));

    const char* text = reinterpret_cast<const char*>(body);
    Qo::Ucs2 u;
    if (u.set(text, n)) {
        // what converts encodes back to the same number of characters
        int size8 = Qo::Utf8Util::encodedSize(u.getUnits(), u.getLength());
        // The extra byte keeps the array non-empty when the text encodes to nothing.
        uint8_t* back = new uint8_t[size_t(size8) + 1];
        if (Qo::Utf8Util::encode(u.getUnits(), u.getLength(), back, size8) != size8)
            abort();
        delete[] back;
    }
    Qo::EmbeddedUcs2<64> e;
    e.setAsUtf8(text, n);
    if (e.getLength() > 64)
        abort();
    // Ends only because each call moves p forward, even over malformed bytes.
    for (const char* p = text; p < text + n;)
        (void)Qo::Utf8Util::getAndAdvance(p, text + n);

    // UCS-2 templates from data
    Qo::Ucs2 formatted;
    formatted.format(Qo::PureString(text, n), 42);
    unsigned short* units = new unsigned short[size_t(n / 2) + 1];
    // Copied because body may not be aligned for 16-bit units. An odd last byte is dropped: n = 7
    // gives 3 units.
    memcpy(units, body, size_t(n / 2) * 2);
    formatted.format(Qo::PureUcs2(units, n / 2), "x", 7, u);
    delete[] units;
    unsigned short fixed[16];
    Qo::StaticUcs2 st(fixed, 16);
    st.format(Qo::PureString(text, n), 1, 2, 3);
    // The input can be far longer than 16 units, so the formatted result has to stop at the
    // buffer's capacity.
    if (st.getLength() > 16)
        abort();
    return 0;
}

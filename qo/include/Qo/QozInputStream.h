#pragma once

#include "Qo/InputStream.h"
#include "Qo/QozDecoder.h"

namespace Qo {

// Reads one compressed package entry: a sequence of blocks from the source stream, decoded
// front to back into the caller's memory (or the stream's own read buffer). Spans copy bytes
// from the entry's base stream. A failure (truncated source, unknown block kind, corrupt
// block) is kept: every later read of the entry delivers nothing and reports it again.
class QozInputStream : public InputStream {
public:
    QozInputStream();
    ~QozInputStream() override;

    // Prepares the stream for an entry of `size` bytes whose first block is at the source's
    // current position. flags: mode in bits 0 to 2, guarded blocks in bit 7. Buffers are
    // kept from an entry of the same mode. An unsupported mode fails the first read.
    void setStream(InputStream& source, int size, unsigned flags);
    // The entry's base, for span blocks (null: a span is corrupt data).
    void setBaseStream(InputStream* base) { m_baseStream = base; }
    InputStream* getBaseStream() const { return m_baseStream; }
    InputStream* getSource() const { return m_source; }
    unsigned getFlags() const { return m_flags; }

    bool getSize(long long& size) override;
    void ldestroy() override;
    int lread(void* target, int n, SysError& error) override;
    // A compressed stream is read from front to back only: both refuse.
    bool lseekSet(long long position, SysError& error) override;
    void lsetWholeArea() override;

    // The ring-buffer kinds, continuing the entry's history.
    bool decompress_m1(const void* packed, int packedLength, void* output, int length);
    bool decompress_m2(InputBitStream_Memory& bits, void* output, int length);

private:
    bool readSource(void* target, int n);
    const unsigned char* takePacked(int m);
    bool readBlockHeader();
    bool startSpan(int kind);
    bool decodeBlock(unsigned char* target);
    void fail(int kind, int number = 0);
    void freeWorkBuffers();

    InputStream* m_source = nullptr;
    int m_remaining = 0;
    int m_size = 0;
    int m_pendingKind = -1;
    int m_pendingLength = 0;
    unsigned char* m_workBuffer = nullptr;
    QozRing m_ring; // bytes null in the modes without history
    unsigned m_flags = 0;
    InputStream* m_baseStream = nullptr;
    long long m_pendingSpan = 0;

    int m_mode = 0;       // 0: no entry, or an unsupported mode
    int m_bufferMode = 0; // the mode the work buffer and the ring were allocated for
    SysError m_failure;
    HuffmanDecoderT1 m_literals;
    HuffmanDecoderT1 m_distances;
};

} // namespace Qo

/*
 * Keeps a whole Ogg Vorbis file compressed in memory and decodes it with libvorbisfile through
 * callbacks over that memory. OggVorbis::load reads the bytes, checks that the stream is complete
 * and takes its format and length from a short-lived decoder. decodeToPcm16 opens another decoder
 * on the same bytes and writes plain samples. A decoder borrows the bytes, so they must outlive
 * it.
 */
#include "Qo/OggVorbis.h"

#include "Qo/InputStream.h"
#include "Qo/SimpleWav.h"

#include <vorbis/vorbisfile.h>

#include <climits>
#include <cstring>

namespace Qo {

// ---- decoder over memory ----------------------------------------------------------------------

struct OggVorbisDecoder::State {
    OggVorbis_File file;
    const unsigned char* data;
    long long size;
    long long position;
    // Taken from the stream at open; readStereo refuses a later part of the stream with another
    // count.
    int channels;

    // Like fread, hands out whole items only: with 10 bytes left, a request for 3 items of 4 bytes
    // copies 2 items and moves on by 8.
    static size_t read(void* target, size_t size, size_t count, void* source) {
        State* s = static_cast<State*>(source);
        if (size == 0)
            return 0;
        long long left = s->size - s->position;
        size_t items = (long long)(size * count) <= left ? count : size_t(left) / size;
        std::memcpy(target, s->data + s->position, items * size);
        s->position += (long long)(items * size);
        return items;
    }
    static int seek(void* source, ogg_int64_t offset, int whence) {
        State* s = static_cast<State*>(source);
        long long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s->position : s->size;
        // Testing the offset before adding it avoids overflow and keeps position between 0 and
        // size. In 100 bytes at position 40, a relative offset may run from -40 to 60.
        if (offset < -base || offset > s->size - base)
            return -1;
        s->position = base + offset;
        return 0;
    }
    static long tell(void* source) { return long(static_cast<State*>(source)->position); }
};

bool OggVorbisDecoder::open(const unsigned char* data, int size) {
    close();
    if (!data || size <= 0)
        return false;
    State* s = new State;
    s->data = data;
    s->size = size;
    s->position = 0;
    // The null entry is the close callback: the memory belongs to the caller, so there is nothing
    // to close.
    ov_callbacks callbacks = {State::read, State::seek, nullptr, State::tell};
    if (ov_open_callbacks(s, &s->file, nullptr, 0, callbacks) != 0) {
        delete s; // a failed open leaves nothing to clear
        return false;
    }
    vorbis_info* info = ov_info(&s->file, -1);
    s->channels = info ? info->channels : 0;
    m_state = s;
    return true;
}

bool OggVorbisDecoder::describe(int& channels, int& sampleRate, long long& frames) {
    if (!m_state || !ov_seekable(&m_state->file))
        return false;
    vorbis_info* first = ov_info(&m_state->file, 0);
    if (!first)
        return false;
    // A chained file may change format from link to link. A sound has one channel count and one
    // rate, so links that differ from the first are refused.
    long links = ov_streams(&m_state->file);
    for (long i = 1; i < links; ++i) {
        vorbis_info* link = ov_info(&m_state->file, int(i));
        if (!link || link->channels != first->channels || link->rate != first->rate)
            return false;
    }
    frames = ov_pcm_total(&m_state->file, -1);
    channels = first->channels;
    // A rate that does not fit an int becomes 0, which OggVorbis::load then rejects.
    sampleRate = first->rate > INT_MAX || first->rate < 0 ? 0 : int(first->rate);
    return frames >= 0;
}

// Fills exactly the asked number of frames or fails. The buffer needs two shorts per frame even
// for a mono stream, which is decoded into its front half and then spread out.
bool OggVorbisDecoder::readStereo(short* out, int frames) {
    if (!m_state || (m_state->channels != 1 && m_state->channels != 2))
        return false;
    const int channels = m_state->channels;
    int done = 0;
    while (done < frames) {
        int bitstream = 0;
        // One call may give fewer bytes than asked for, hence the loop. The arguments 0, 2, 1
        // select little-endian signed 16-bit samples.
        long bytes = ov_read(&m_state->file, reinterpret_cast<char*>(out + done * channels),
                             (frames - done) * channels * 2, 0, 2, 1, &bitstream);
        if (bytes <= 0)
            return false; // an error, a hole or an end before the stream's length
        vorbis_info* info = ov_info(&m_state->file, bitstream);
        if (!info || info->channels != channels)
            return false;
        done += int(bytes / (2 * channels));
    }
    // Going backward keeps unread samples intact: frame 2 goes to places 4 and 5, then frame 1 to
    // 2 and 3. Going forward, frame 1 would overwrite sample 2 before it is read.
    if (channels == 1)
        for (int i = frames - 1; i >= 0; --i)
            out[2 * i] = out[2 * i + 1] = out[i];
    return true;
}

bool OggVorbisDecoder::seek(int frame) {
    return m_state && ov_pcm_seek(&m_state->file, frame) == 0;
}

void OggVorbisDecoder::close() {
    if (!m_state)
        return;
    ov_clear(&m_state->file);
    delete m_state;
    m_state = nullptr;
}

// ---- the file ---------------------------------------------------------------------------------

namespace {

// A cut file ends inside a page or after a page that is not the stream's last: the data must
// end with a whole page that carries the end-of-stream flag.
bool endsWithLastPage(const unsigned char* data, int size) {
    // The fixed part of a page header takes 27 bytes, so the search starts at the last place where
    // one fits. Shorter data skips the loop and fails.
    for (int at = size - 27; at >= 0; --at) {
        if (std::memcmp(data + at, "OggS", 4) != 0)
            continue;
        int segments = data[at + 26];
        if (at + 27 + segments > size)
            continue;
        long long end = at + 27 + segments;
        for (int i = 0; i < segments; ++i)
            end += data[at + 27 + i];
        // The letters OggS can also occur inside packet data, so a page counts only if its lengths
        // lead exactly to the end: a page at 900 with segments of 40, 20 and 10 bytes ends at 900
        // + 27 + 3 + 70 = 1000.
        if (end == size)
            return (data[at + 5] & 4) != 0;
    }
    return false;
}

} // namespace

bool OggVorbis::load(InputStream& stream) {
    long long size;
    if (!stream.getSize(size)) {
        destroy();
        return false;
    }
    // A file inside a package is a window on the package file, whose size the file stream
    // reports: what is left of the window is the sound.
    if (dynamic_cast<FileInputStream*>(&stream)) {
        const long long end =
            stream.areaEnd != InputStream::unlimited && stream.areaEnd < size ? stream.areaEnd : size;
        // In a package of 1000 bytes, a window ending at 700 and read from position 200 leaves 500
        // bytes.
        size = end - stream.position();
    }
    if (size < 0 || size > INT_MAX) {
        destroy();
        return false;
    }
    // A block of the right size is filled again in place, so loading a sound of unchanged size
    // does not move its data.
    if (!data || dataSize != int(size)) {
        destroy();
        data = new unsigned char[size_t(size)];
        dataSize = int(size);
    }
    channels = sampleRate = frameCount = 0;
    int got = 0;
    while (got < dataSize) {
        int n = stream.read(data + got, dataSize - got);
        if (n <= 0)
            break;
        got += n;
    }
    long long frames = 0;
    OggVorbisDecoder decoder;
    // The order matters: the end check needs all bytes present, and frames is set only by a
    // successful describe.
    bool ok = got == dataSize && endsWithLastPage(data, dataSize) && decoder.open(data, dataSize) &&
              decoder.describe(channels, sampleRate, frames);
    // The decoder points into data, so it has to close before destroy can free that memory.
    decoder.close();
    if (!ok || (channels != 1 && channels != 2) || sampleRate < 1 || sampleRate > maxSoundSampleRate ||
        frames > INT_MAX) {
        destroy();
        return false;
    }
    frameCount = int(frames);
    return true;
}

void OggVorbis::destroy() {
    delete[] data;
    data = nullptr;
    dataSize = 0;
    channels = sampleRate = frameCount = 0;
}

bool decodeToPcm16(const OggVorbis& ogg, SimpleWav& out) {
    OggVorbisDecoder decoder;
    if (!out.makePcm16(ogg.channels, ogg.sampleRate, ogg.frameCount) ||
        !decoder.open(ogg.data, ogg.dataSize)) {
        out.destroy();
        return false;
    }
    short* samples = reinterpret_cast<short*>(out.data);
    // Stereo output has the very layout readStereo writes, so it is decoded straight into place.
    if (ogg.channels == 2) {
        if (ogg.frameCount > 0 && !decoder.readStereo(samples, ogg.frameCount)) {
            out.destroy();
            return false;
        }
        return true;
    }
    // Mono comes out widened: a piece at a time, its left side kept.
    short piece[2 * 1024];
    // The mono output has room for one short per frame while readStereo needs two, so decoding
    // goes through piece: 3000 frames take rounds of 1024, 1024 and 952.
    for (int done = 0; done < ogg.frameCount;) {
        const int n = ogg.frameCount - done < 1024 ? ogg.frameCount - done : 1024;
        if (!decoder.readStereo(piece, n)) {
            out.destroy();
            return false;
        }
        for (int i = 0; i < n; ++i)
            samples[done + i] = piece[2 * i];
        done += n;
    }
    return true;
}

bool LoadableOggVorbis::loadableLoad(const PureString&, InputStream& stream, LoadEvents*) {
    return load(stream);
}

} // namespace Qo

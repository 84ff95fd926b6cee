#pragma once

// Ogg Vorbis sounds held whole in memory, and the decoder the mixer reads them with.

#include "Qo/Loadable.h"

namespace Qo {

class InputStream;

class OggVorbis {
public:
    unsigned char* data = nullptr; // the whole file, owned
    int dataSize = 0;
    int channels = 0;
    int sampleRate = 0;
    int frameCount = 0; // samples per channel

    OggVorbis() {}
    ~OggVorbis() { destroy(); }
    OggVorbis(const OggVorbis&) = delete;
    OggVorbis& operator=(const OggVorbis&) = delete;

    // Reads the whole stream and its facts. False (and nothing kept) when the stream cannot
    // tell its size, is larger than 2,147,483,647 bytes or short, is not a complete Ogg
    // Vorbis file, has other than 1 or 2 channels, a rate outside 1..maxSoundSampleRate, or
    // links that change channels or rate.
    bool load(InputStream& stream);
    void destroy();
};

class SimpleWav;

// The whole of an Ogg Vorbis sound as 16-bit PCM in out, with the same channels and rate: the
// mixer plays it without decoding again. False (out empty) when the stream does not decode
// to its length.
bool decodeToPcm16(const OggVorbis& ogg, SimpleWav& out);

class LoadableOggVorbis : public Loadable, public OggVorbis {
public:
    bool loadableLoad(const PureString& path, InputStream& stream, LoadEvents* events) override;
    void loadableDestroy() override { destroy(); }
};

// Reads an Ogg Vorbis file held in memory (not owned) as interleaved 16-bit stereo, a mono
// stream widened to both channels. Opening allocates.
class OggVorbisDecoder {
public:
    OggVorbisDecoder() {}
    ~OggVorbisDecoder() { close(); }
    OggVorbisDecoder(const OggVorbisDecoder&) = delete;
    OggVorbisDecoder& operator=(const OggVorbisDecoder&) = delete;

    bool open(const unsigned char* data, int size);
    bool isOpen() const { return m_state != nullptr; }
    // The facts of the first link; false when a later link differs in channels or rate or
    // the length is unknown.
    bool describe(int& channels, int& sampleRate, long long& frames);
    // Exactly `frames` frames, or false on a decode error or an early end.
    bool readStereo(short* out, int frames);
    bool seek(int frame);
    void close();

private:
    struct State;
    State* m_state = nullptr;
};

} // namespace Qo

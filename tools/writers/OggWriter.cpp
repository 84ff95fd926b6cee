/*
 * Encodes float samples into a complete Ogg Vorbis file in memory and generates a repeatable
 * signal to feed it. oggFile joins the two: oggTestSignal makes the interleaved samples, and
 * encodeOgg passes them through the Vorbis analysis, packet and page stages. The same arguments
 * give the same signal and serial number.
 */
#include "writers/OggWriter.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdlib>

namespace qotest {

namespace {
// Header and body point into memory of the stream state, so they are copied before the next page
// is requested.
void appendPage(Bytes& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}
} // namespace

// channels must be above 0, as it divides the sample count; samples short of a full frame at the
// end are dropped. Settings the encoder refuses give an empty result.
Bytes encodeOgg(int channels, int rate, const std::vector<float>& interleaved, float quality, int serial) {
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
        vorbis_info_clear(&info);
        return {};
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);

    Bytes out;
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    // Flushing here makes the audio start on a fresh page, as the Vorbis mapping to Ogg requires.
    while (ogg_stream_flush(&stream, &page))
        appendPage(out, page);

    size_t frames = interleaved.size() / size_t(channels);
    size_t done = 0;
    bool ended = false;
    while (!ended) {
        // For 2500 frames the passes take 1024, 1024, 452 and then 0.
        size_t n = frames - done < 1024 ? frames - done : 1024;
        if (n == 0) {
            // Writing 0 samples tells the encoder that the input is over, so it can mark the last
            // packet.
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, int(n));
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = interleaved[(done + i) * size_t(channels) + size_t(c)];
            vorbis_analysis_wrote(&dsp, int(n));
            done += n;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page)) {
                    appendPage(out, page);
                    if (ogg_page_eos(&page))
                        ended = true;
                }
            }
        }
        if (n == 0)
            ended = true;
    }
    while (ogg_stream_flush(&stream, &page))
        appendPage(out, page);

    // The info goes last because the analysis state refers to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

std::vector<float> oggTestSignal(int frames, int channels, int seed) {
    std::vector<float> out;
    out.reserve(size_t(frames * channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            double t = i * (0.02 + 0.005 * seed + 0.011 * c);
            // The amplitudes add up to at most 0.65, so the signal stays inside -1 to 1.
            out.push_back(float(0.45 * std::sin(t) + 0.2 * std::sin(t * 3.7 + c)));
        }
    return out;
}

Bytes oggFile(int channels, int rate, int frames, int seed) {
    return encodeOgg(channels, rate, oggTestSignal(frames, channels, seed), 0.2f, 0x5EED + seed);
}

} // namespace qotest

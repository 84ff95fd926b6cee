#pragma once

// A display movie: plain frame images read from a movie file, played by position and speed
// with an optional loop, moving between the device's playing and idle lists.

#include "DotMatrix/dotmatrix_image.h"

namespace Qo {
class OutputStream;
}

class DotMatrixMovie : public DmxProcessable, public Qo::Loadable {
public:
    DmxProcessDump* playingList;
    DmxProcessDump* idleList;
    bool playing = false;
    DotMatrixImage* frames = nullptr; // from the game allocator
    DmxSafeDump* owner;
    int32_t frameCount = 0;
    float position = 0;
    float speed;
    int32_t loopStart = 0;
    int32_t loopEnd = 0;
    int32_t loopCount = 0; // 0 none; negative without end

    DotMatrixMovie(DmxProcessDump* playingList, DmxProcessDump* idleList, DmxSafeDump* owner,
                   float framesPerSecond);
    ~DotMatrixMovie() override;

    // False, with no frames, when the file is cut or its counts or sizes exceed its bytes;
    // one log line names the file.
    bool loadableLoad(const Qo::PureString& path, Qo::InputStream& stream, Qo::LoadEvents* events) override;
    // Empties the movie (a failed load batch calls it).
    void loadableDestroy() override;

    void update(float seconds) override;
    void playForward(int frame);
    void reset();
    // Off the playing list onto the idle one; the position stays where it is.
    void stop() { setPlaying(false); }
    // The frame to draw: floor(position), 0 below 1, at most frameCount - 1; -1 when the
    // movie has no frames.
    int frameToShow() const;

    // Flags (bit 0 playing, 1 position, 2 speed, 3 loop), then the present fields, big-endian.
    void saveState(Qo::OutputStream& out) const;
    void loadState(Qo::InputStream& in);

private:
    void setPlaying(bool on);
};

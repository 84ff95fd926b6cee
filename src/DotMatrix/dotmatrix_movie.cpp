/*
 * Loads a movie's frames from a stream, advances a fractional frame position with time and picks
 * the frame to draw. update moves the position and handles the loop, frameToShow turns it into an
 * index, and setPlaying moves the movie between two lists, with the playing flag telling which one
 * it is on. The frames live in raw storage from gameAllocator, so their destructors are run by
 * hand before the storage is freed. saveState and loadState carry the playback values but not the
 * frames, which have to come from loadableLoad.
 */
#include "DotMatrix/dotmatrix_movie.h"

#include "App/Applet.h"
#include "Qo/InputStream.h"
#include "Qo/OutputStream.h"

#include <cmath>
#include <cstdint>
#include <cstring>

void logDotMatrixFileFailure(const char* kind, const Qo::PureString& path);

DotMatrixMovie::DotMatrixMovie(DmxProcessDump* playing_, DmxProcessDump* idle_, DmxSafeDump* owner_,
                               float framesPerSecond)
    : playingList(playing_), idleList(idle_), owner(owner_), speed(framesPerSecond) {
    // Matches playing = false; setPlaying trusts that flag to know which list to take the movie
    // off.
    idleList->addNode(this);
}

DotMatrixMovie::~DotMatrixMovie() {
    loadableDestroy();
}

bool DotMatrixMovie::loadableLoad(const Qo::PureString& path, Qo::InputStream& stream, Qo::LoadEvents*) {
    loadableDestroy();
    // The count has 16 bits, so it is never negative; zero is accepted and gives a movie without
    // frames.
    const int count = stream.fread_u16();
    // Every frame record holds at least its width and height.
    if (stream.hasFailed() || !stream.holdsItems((unsigned long long)count, 4)) {
        logDotMatrixFileFailure("Movie", path);
        return false;
    }
    DotMatrixImage* loaded =
        count > 0 ? static_cast<DotMatrixImage*>(gameAllocator.allocate(int(sizeof(DotMatrixImage)) * count))
                  : nullptr;
    for (int i = 0; i < count; ++i) {
        DotMatrixImage* frame = new (&loaded[i]) DotMatrixImage();
        if (!frame->loadableLoad(path, stream, nullptr)) {
            // Frames 0 to i are constructed, the failed one included, and the slots after i are
            // still raw memory. A failure at i = 2 destroys frames 0, 1 and 2.
            for (int j = 0; j <= i; ++j)
                loaded[j].~DotMatrixImage();
            gameAllocator.free(loaded);
            logDotMatrixFileFailure("Movie", path);
            return false;
        }
    }
    // The members are set only after the last frame has loaded, so a failed load leaves the movie
    // empty.
    frames = loaded;
    frameCount = count;
    position = 0;
    speed = std::fabs(speed);
    return true;
}

void DotMatrixMovie::loadableDestroy() {
    for (int i = 0; i < frameCount; ++i)
        frames[i].~DotMatrixImage();
    gameAllocator.free(frames);
    // Clearing both members keeps a later call, such as the destructor's, from destroying the same
    // frames again.
    frames = nullptr;
    frameCount = 0;
}

void DotMatrixMovie::setPlaying(bool on) {
    if (on == playing)
        return;
    (playing ? playingList : idleList)->remNode(this);
    (on ? playingList : idleList)->addNode(this);
    // Changed last, because the removal above needs the old value to find the list to leave.
    playing = on;
}

void DotMatrixMovie::update(float seconds) {
    position += speed * seconds;
    if (loopCount != 0) {
        // loopEnd is the last frame inside the loop, hence the + 1; the 64-bit step keeps
        // INT32_MAX from overflowing.
        const float end = float(int64_t(loopEnd) + 1);
        while (position >= end && loopCount != 0) {
            const float before = position;
            // The overshoot is kept: with loopStart 2, loopEnd 5 and position 6.5, end is 6 and
            // the new position 2.5.
            position = position - end + float(loopStart);
            if (loopCount != INT32_MIN) // an endless count stays negative
                --loopCount;
            // This also ends the loop for an infinite position, which the subtraction leaves
            // unchanged.
            if (!(position < before))
                break; // a loop that does not move back would never end
        }
    }
    // The comparison is strict and against the count, so with 10 frames the last one, index 9,
    // stays up from position 9 until the position passes 10.
    if (position > float(frameCount) && playing)
        setPlaying(false);
}

void DotMatrixMovie::playForward(int frame) {
    position = float(frame);
    speed = std::fabs(speed);
    setPlaying(true);
}

void DotMatrixMovie::reset() {
    position = 0;
    speed = std::fabs(speed);
}

int DotMatrixMovie::frameToShow() const {
    if (frameCount <= 0)
        return -1;
    // Written as a negation so that a NaN position also gives frame 0.
    if (!(position >= 1))
        return 0;
    // Tested before the conversion to int, which a huge position would overflow. With 5 frames,
    // position 3.7 gives 3 and 80 gives 4.
    if (position >= float(frameCount - 1))
        return frameCount - 1;
    return int(std::floor(position));
}

namespace {

void writeBe32(Qo::OutputStream& out, uint32_t v) {
    const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    out.writeSafe(b, 4);
}
void writeBeFloat(Qo::OutputStream& out, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    writeBe32(out, bits);
}

} // namespace

void DotMatrixMovie::saveState(Qo::OutputStream& out) const {
    // Zero fields are left out. Playing at position 2.5 and speed 15 without a loop gives flags 7
    // and 9 bytes in all; loopStart and loopEnd are dropped when loopCount is 0.
    const uint8_t flags = uint8_t((playing ? 1 : 0) | (position != 0 ? 2 : 0) | (speed != 0 ? 4 : 0) |
                                  (loopCount != 0 ? 8 : 0));
    out.writeSafe(&flags, 1);
    if (flags & 2)
        writeBeFloat(out, position);
    if (flags & 4)
        writeBeFloat(out, speed);
    if (flags & 8) {
        writeBe32(out, uint32_t(loopStart));
        writeBe32(out, uint32_t(loopEnd));
        writeBe32(out, uint32_t(loopCount));
    }
}

void DotMatrixMovie::loadState(Qo::InputStream& in) {
    const uint8_t flags = in.fread_u8();
    // The reads must keep saveState's order, as the stream carries no field names. A missing field
    // becomes 0 and does not keep its old value.
    position = flags & 2 ? in.fread_be_float() : 0;
    speed = flags & 4 ? in.fread_be_float() : 0;
    loopStart = flags & 8 ? in.fread_be_s32() : 0;
    loopEnd = flags & 8 ? in.fread_be_s32() : 0;
    loopCount = flags & 8 ? in.fread_be_s32() : 0;
    setPlaying((flags & 1) != 0);
}

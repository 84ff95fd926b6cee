// The per-frame step of a particle emitter: ageing, force fields, motion and creation. The
// order and number of the generator's draws are fixed, so that an emitter replays alike.

#include <cmath>

#include "Qo/ForceField.h"
#include "Qo/ParticleEmitter.h"
#include "Qo/ParticleEmitterShape.h"
#include "Qo/SharedConstants.h"

namespace Qo::Fp {

namespace {

// Takes one step of the generator per call, so adding, removing or reordering a call changes every
// later particle of a replay.
float draw(FastRandom& random) {
    return randomFloat01(random.step());
}

// Evaluates both curves at the same point and blends by r: 0 gives the low curve, 1 the high one.
// With 2, 6 and r 0.25 the result is 3.
float between(const ParticleParameter& low, const ParticleParameter& high, float at, float r) {
    const float a = low.evaluate(at);
    return a + r * (high.evaluate(at) - a);
}

// Determinant of the upper 3x3 part. A negative sign means that the frame mirrors.
float determinant3(const Matrix_float& m) {
    return m.m[0] * (m.m[5] * m.m[10] - m.m[6] * m.m[9]) - m.m[1] * (m.m[4] * m.m[10] - m.m[6] * m.m[8]) +
           m.m[2] * (m.m[4] * m.m[9] - m.m[5] * m.m[8]);
}

// The frame without scale and, when it mirrors, with its axes negated: a rotation.
void rotationOf(const Matrix_float& frame, Quaternion_float& q) {
    Matrix_float m = frame;
    m.removeScale();
    // Negating all nine entries flips the sign of a 3x3 determinant, so a mirroring frame becomes
    // a rotation that a quaternion can hold.
    if (determinant3(m) < 0)
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                m(row, column) = -m(row, column);
    m.setRotationTo(q);
}

// Subtracts period while frame is at or past count; a runaway (huge or not finite) ends with
// the float remainder.
void wrapInto(float& frame, float count, float period) {
    // Written as a negated test so that a NaN period also leaves here, together with zero and
    // negative ones.
    if (!(period > 0))
        return;
    // Plain subtraction serves the usual small overshoot: frame 9.5 with count 8 and period 3
    // becomes 6.5. The cap of 64 bounds the time spent on a huge frame.
    for (int i = 0; i < 64 && frame >= count; ++i)
        frame -= period;
    // NaN fails the loop's comparison and has to be caught by frame != frame. For 1000, count 8
    // and period 3, the loop stops at 808, and fmod(803, 3) = 2 added to start 5 gives 7.
    if (frame >= count || frame != frame) {
        const float start = count - period;
        frame = start + std::fmod(frame - start, period);
        if (!std::isfinite(frame) || frame >= count)
            frame = start;
    }
}

// Ties an over-life channel to the bit position of its 8-bit key index inside Particle::keyIndex.
struct KeyedChannel {
    ParticleEmitter::Channel channel;
    int shift;
};
constexpr KeyedChannel keyedChannels[3] = {{ParticleEmitter::alphaOverLife, Particle::alphaKeyShift},
                                           {ParticleEmitter::widthOverLife, Particle::widthKeyShift},
                                           {ParticleEmitter::heightOverLife, Particle::heightKeyShift}};

} // namespace

// Counts the keys after the first whose time lies strictly before age. Times 0, 0.3 and 0.7 give 1
// at age 0.5 and 0 at exactly 0.3. The cap of 255 keeps the result within its byte of keyIndex.
uint32_t ParticleEmitter::segmentOf(const ParticleParameter& channel, float age) {
    uint32_t n = 0;
    for (int i = 1; i < channel.keys.getCount() && n < 255; ++i)
        if (channel.keys[i].time < age)
            ++n;
    return n;
}

// Mode 1 returns to frameLoopStart, so frames before it play once; mode 2 repeats the whole range.
// Other modes leave the frame alone.
void ParticleEmitter::wrapFrame(Particle& particle) const {
    const uint32_t mode = animationMode();
    if (mode == 1)
        wrapInto(particle.frame, float(frameCount), float(frameCount) - float(frameLoopStart));
    else if (mode == 2)
        wrapInto(particle.frame, float(frameCount), float(frameCount));
}

void ParticleEmitter::ageParticles(float dt) {
    for (int i = 0; i < particleCount;) {
        Particle& p = particles[i];
        // Age is a fraction of the lifetime, not seconds: dt 0.1 with lifetime 2 adds 0.05.
        p.age += dt / p.lifetime;
        if (p.age > 1) {
            // The last particle fills the hole and i stays put, so the moved one is aged in this
            // same pass. Particle order is therefore not stable.
            p = particles[--particleCount];
            continue;
        }
        p.force = Vector3_float(0, 0, 0);
        ++i;
    }
}

void ParticleEmitter::moveParticles(float dt) {
    const uint32_t mode = animationMode();
    const bool sprites = kind() != 2;
    for (int i = 0; i < particleCount; ++i) {
        Particle& p = particles[i];
        const float a = p.age;
        const Vector3_float acceleration(channels[accelerationX].evaluate(a),
                                         channels[accelerationY].evaluate(a),
                                         channels[accelerationZ].evaluate(a));
        // Velocity is updated before position, so the new velocity already counts in this step.
        // speedOverLife scales only the displacement and is never stored back into the velocity.
        p.velocity += (acceleration + p.force) * dt;
        p.position += p.velocity * (channels[speedOverLife].evaluate(a) * dt);
        if (mode == 1) {
            p.frame += frameRate * dt;
            wrapFrame(p);
        } else if (mode == 2) {
            // The whole animation is spread over the lifetime: 8 frames with 2 cycles and lifetime
            // 4 advance 4 frames per second. The product is taken in 64 bits because two large
            // 32-bit counts could overflow.
            p.frame += float(int64_t(frameCount) * int64_t(frameCycles)) * dt / p.lifetime;
            wrapFrame(p);
        }
        if (!sprites)
            continue;
        for (const KeyedChannel& keyed : keyedChannels) {
            const ParticleParameter& channel = channels[keyed.channel];
            if (!channel.isKeyed())
                continue;
            // Resumes from the stored segment instead of searching from the start, which works
            // because age only grows. The strict comparison matches segmentOf, which sets the
            // starting index at birth.
            uint32_t index = (p.keyIndex >> keyed.shift) & 0xFF;
            while (index < 255 && int(index) + 1 < channel.keys.getCount() &&
                   channel.keys[int(index) + 1].time < a)
                ++index;
            p.keyIndex = (p.keyIndex & ~(0xFFu << keyed.shift)) | (index << keyed.shift);
        }
    }
}

void ParticleEmitter::birthFrame(int k, int count, const Matrix_float& emitterMatrix,
                                 Matrix_float& out) const {
    // For earlier births the weights are k + 1 and count - 1 - k, which sum to count. With count
    // 4, birth 0 lies a quarter of the way from previousMatrix to emitterMatrix.
    if (k == count - 1) {
        out = emitterMatrix; // the last birth of a step is at the emitter itself
        return;
    }
    Quaternion_float qP, qC;
    rotationOf(previousMatrix, qP);
    rotationOf(emitterMatrix, qC);
    const float mirrored = determinant3(emitterMatrix) < 0 ? -1.0f : 1.0f;
    const float current = float(k + 1);
    const float previous = float(count - 1 - k);
    Quaternion_float q = qC * current + qP * previous;
    const float norm = std::sqrt(q.dot(q));
    q = q * (1.0f / norm);
    out = Matrix_float::identity;
    q.setRotationTo(out);
    for (int row = 0; row < 3; ++row) {
        // The rotation has lost scale and mirroring, so both are put back here. They come from the
        // current emitter matrix alone and are not blended with the previous one.
        const float s = emitterMatrix.getRow3(row).length() * mirrored;
        for (int column = 0; column < 3; ++column)
            out(row, column) *= s;
    }
    const Point3_float tC = emitterMatrix.getTranslation();
    const Point3_float tP = previousMatrix.getTranslation();
    const float n = float(count);
    out.setTranslation(Point3_float((tC.x * current + tP.x * previous) / n,
                                    (tC.y * current + tP.y * previous) / n,
                                    (tC.z * current + tP.z * previous) / n));
}

void ParticleEmitter::createParticles(int count, float h, const Matrix_float& emitterMatrix,
                                      const Matrix_float& inverse, float scale) {
    const bool local = isLocal();
    const bool spread = (flags & flagSpreadBirths) != 0;
    const uint32_t k = kind();
    const uint32_t mode = animationMode();
    for (int i = 0; i < count; ++i) {
        if (particleCount >= capacity)
            return; // the rest of this step's particles are dropped for good
        // Picks the birth moment within the step, in cycle fractions. The curves are read at the
        // phase of that moment, wrapped past 1: phase 0.9 plus t 0.2 reads them at 0.1.
        const float t = draw(random) * h;
        float at = phase + t;
        if (at > 1)
            at -= 1;
        const float lifetime = between(channels[lifetimeMin], channels[lifetimeMax], at, draw(random));
        // Seconds left in the step after the birth. With cycleDuration 5, h 0.02 and t 0.005 this
        // is 0.075, and the newborn is advanced by that much below.
        const float e = cycleDuration * (h - t);
        if (e >= lifetime)
            continue; // dead at birth; its two draws stay used
        // Storage must grow before the reference to the new particle is taken.
        if (particleCount >= particleRoom && !growParticles())
            return;
        Particle& p = particles[particleCount++];
        Matrix_float spreadFrame;
        const Matrix_float* frame = &emitterMatrix;
        float d = scale;
        if (spread) {
            birthFrame(i, count, emitterMatrix, spreadFrame);
            frame = &spreadFrame;
            d = spreadFrame.getRow3(0).length();
        }
        // Local particles stay in the emitter's own space, so the shape gets no frame for them.
        if (local)
            shape->emit(random, p.position, p.velocity);
        else
            shape->emit(random, *frame, p.position, p.velocity);
        p.velocity *= between(channels[speedMin], channels[speedMax], at, draw(random));
        // One draw supplies several choices and is taken whatever the flags say. State bits 13 and
        // 14 land on flip bits 2 and 4, masked by flags, and bit 30 decides the rotation's sign.
        const uint32_t state = random.step();
        p.flipBits = (state >> 12) & flags & 6;
        const bool negative = (flags & flagRotationSign) && (state & 0x40000000u);
        p.age = e / lifetime;
        p.lifetime = lifetime;
        if (k == 1 && !local && determinant3(*frame) < 0)
            p.flipBits ^= 4;
        p.size = between(channels[sizeMin], channels[sizeMax], at, draw(random)) * d;
        const float rotation = between(channels[rotationMin], channels[rotationMax], at, draw(random));
        p.rotation = negative ? -rotation : rotation;
        p.rotationOffset = rotationOffsetMin + draw(random) * (rotationOffsetMax - rotationOffsetMin);
        if (k == 2) {
            Vector3_float axis;
            axis.setToRandom_unit(random);
            p.axis[0] = axis.x;
            p.axis[1] = axis.y;
            p.axis[2] = axis.z;
        } else {
            // A newborn can already have a non-zero age, so each index starts at the segment for
            // that age rather than at 0.
            p.keyIndex = 0;
            for (const KeyedChannel& keyed : keyedChannels)
                if (channels[keyed.channel].isKeyed())
                    p.keyIndex |= segmentOf(channels[keyed.channel], p.age) << keyed.shift;
        }
        p.force = Vector3_float(0, 0, 0);
        for (ForceField* field : forceFields) {
            if (local)
                field->affect(emitterMatrix, inverse, p);
            else
                field->affect(p);
        }
        // Catches up the e seconds since birth. process has already run moveParticles for this
        // step, so nothing here is moved twice.
        p.velocity += p.force * e;
        p.position += p.velocity * (channels[speedOverLife].evaluate(p.age) * e);
        p.frame = 0;
        if (mode == 1) {
            p.frame = frameRate * e;
            wrapFrame(p);
        } else if (mode == 2) {
            p.frame = float(int64_t(frameCount) * int64_t(frameCycles)) * p.age;
            wrapFrame(p);
        }
    }
    previousMatrix = emitterMatrix;
}

void ParticleEmitter::process(float dt, const Matrix_float& emitterMatrix) {
    // Step length as a fraction of the cycle. NaN becomes 0 and anything above 1 becomes 1, so a
    // looping emitter wraps at most once per call.
    float h = dt / cycleDuration;
    if (!(h <= 1))
        h = h != h ? 0.0f : 1.0f;
    const bool looping = (flags & flagLooping) != 0;
    const bool emissionOff = (flags & flagEmissionOff) != 0;

    if (particleCount == 0) {
        // With no particles alive, the previous matrix is brought up to date so that spread births
        // do not start from an old position.
        previousMatrix = emitterMatrix;
        if (emissionOff) {
            phase += h;
            if (looping) {
                if (phase > 1) {
                    phase -= 1;
                    ++loopCount;
                }
            } else if (phase > 1) {
                phase = 1;
            }
            return;
        }
    }
    if (optimizeType == -1)
        setOptimizeType();

    float newPhase;
    float amount;
    if (looping) {
        const float j = phase + h;
        if (j > 1) {
            newPhase = j - 1;
            // A step across the cycle's end is integrated in two parts: phase 0.9 with h 0.2
            // covers 0.9 to 1 and then 0 to 0.1.
            amount = channelIntegral(phase, 1) + channelIntegral(0, newPhase);
            ++loopCount;
        } else {
            newPhase = j;
            amount = channelIntegral(phase, j);
        }
    } else {
        if (phase >= 1)
            return;
        const float j = phase + h;
        newPhase = j < 1 ? j : 1.0f;
        if (j > 1)
            h = 1 - phase;
        amount = channelIntegral(phase, newPhase);
    }
    // The fraction is carried over so that low rates still emit: cycleDuration 5, amount 0.5 and
    // remainder 0.3 give 2.8, so 2 births now and 0.8 kept.
    const float x = cycleDuration * amount + emissionRemainder;
    int count = 0;
    if (std::isfinite(x)) {
        const float whole = std::floor(x);
        emissionRemainder = x - whole;
        // The limit is compared as a float first, since converting an out-of-range float to int is
        // undefined. Births above the limit are lost, as only the fraction is carried.
        if (whole > 0)
            count = whole < float(Constants::particlesPerStepLimit) ? int(whole)
                                                                    : Constants::particlesPerStepLimit;
    } else {
        emissionRemainder = 0;
    }
    if (emissionOff || !shape)
        count = 0;

    // Ageing comes first because it removes the dead and clears each force before the fields act.
    // Motion then uses those forces, and creation follows last.
    ageParticles(dt);

    Matrix_float inverse;
    emitterMatrix.getInverse(inverse);
    const bool local = isLocal();
    for (ForceField* field : forceFields) {
        if (local)
            field->affect(emitterMatrix, inverse, particles, particleCount);
        else
            field->affect(particles, particleCount);
    }
    const float scale = local ? 1.0f : emitterMatrix.getRow3(0).length();

    moveParticles(dt);

    if (count == 0) {
        previousMatrix = emitterMatrix;
    } else {
        createParticles(count, h, emitterMatrix, inverse, scale);
    }
    // Stored only now because createParticles needs the phase from the start of the step.
    phase = newPhase;
}

} // namespace Qo::Fp

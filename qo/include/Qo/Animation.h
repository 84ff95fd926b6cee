#pragma once

// A loaded animation file (.qoa): named clips (time ranges in key time) and nodes, each
// naming one target of a model and carrying the channel that drives it. Loaded once on the
// loader thread, then shared read-only by every instance bound to a model.

#include <cstdint>

#include "Qo/AnimationChannel.h"
#include "Qo/Array.h"
#include "Qo/IString.h"
#include "Qo/Loadable.h"

namespace Qo::Fp {

class Animation : public Loadable {
public:
    // The signature "QO\x1A\xCD" and the file kind of animations (models carry 32).
    static constexpr uint8_t signature[4] = {'Q', 'O', 0x1A, 0xCD};
    static constexpr uint32_t fileKind = 64;
    // Node targets from this value on are category codes, found by category and name.
    static constexpr int32_t categoryTargets = 0x100000;
    static constexpr int clipNameCapacity = 24;

    struct Clip {
        int nameLength;
        char name[clipNameCapacity]; // not terminated
        float start;                 // key time
        float end;
    };
    struct Node {
        int32_t target; // an index into the model's animatables, or a category code
        IString name;   // category targets only; null otherwise
        int32_t targetSlot;
        SharedPointer<AnimationChannel_float> channel; // null for type id 0: binds nothing
    };

    float length = 0; // key time
    float speed = 1;  // key time per second
    int32_t playMode = 0;
    DynamicArray<Clip> clips;
    DynamicArray<Node> nodes;

    Animation() {}
    ~Animation() override;

    // Reads the signature and the file kind, then load(). False, with nothing of the file
    // kept (the loadable name stays), for a bad signature or kind, a channel id outside the channel family, a
    // negative target, a clip name over 24 bytes, a keyed channel without keys, a count
    // beyond the data, or a stream that failed.
    bool loadableLoad(const PureString& name, InputStream& stream, LoadEvents* events) override;
    // Reads from the version on; the same failures.
    bool load(InputStream& stream, LoadEvents* events);
    void loadableDestroy() override { destroy(); }
    // Releases the name, the nodes (and their channel references) and the clips.
    void destroy();

    // The index of the first clip with that name (same length, same bytes); -1 when none
    // has it. Asking clipIndexByName for a missing clip is the caller's fault, answered -1.
    int findClipIndexByName(const PureString& clipName) const;
    int clipIndexByName(const PureString& clipName) const { return findClipIndexByName(clipName); }

private:
    // Releases the nodes and the clips.
    void clear();
    bool readClips(InputStream& stream);
    bool readNodes(InputStream& stream);
};

} // namespace Qo::Fp

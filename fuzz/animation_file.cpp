// Reads untrusted bytes as an animation file (.qoa); a file that loads has every channel
// evaluated, stepped forward, stored as a state and blended, as playback would.

#include "Qo/Animatable.h"
#include "Qo/Animation.h"
#include "Qo/InputStream.h"
#include "Qo/Math.h"
#include "Qo/TypeRegistry.h"

#include <stddef.h>
#include <stdint.h>
#include <vector>

namespace {

// Folds every value a channel applies into one sum, so that each result is really read.
class SinkTarget : public Qo::Animatable {
public:
    float sum = 0;
    uint32_t animatableCategory() const override { return 0x200000; }
    const Qo::IString* animatableName() const override { return &name; }
    void animatableSet(int, bool v) override { sum += v ? 1.0f : 0.0f; }
    void animatableSet(int, float v) override { sum += v; }
    void animatableSet(int, const Qo::Point3_float& v) override { sum += v.x + v.y + v.z; }

private:
    Qo::IString name;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The comma expression runs the type update once per process, before the first load.
    static const bool linked = (Qo::TypeInfo::update(), true);
    (void)linked;
    // Inputs over 1 MiB (1,048,576 bytes) are skipped, which also keeps the cast to int in range.
    if (size > (1u << 20))
        return 0;
    Qo::MemoryInputStream stream(data, (int)size);
    Qo::Fp::Animation animation;
    if (!animation.loadableLoad("fuzz.qoa", stream, nullptr))
        return 0;
    fuzzReached();
    SinkTarget target;
    // Ascending, so that the stepping below never goes back: before the start, at it, and far
    // beyond it.
    const float times[] = {-1.0f, 0.0f, 0.5f, 1.0f, 3.0f, 1e9f};
    for (const Qo::Fp::Animation::Node& node : animation.nodes) {
        Qo::AnimationChannel_float* channel = node.channel.get();
        if (!channel)
            continue;
        // The extra byte keeps the vector non-empty when the channel reports size 0, so data()
        // points at real storage.
        std::vector<uint8_t> cache(size_t(channel->cacheSize()) + 1);
        std::vector<uint8_t> a(size_t(channel->stateSize()) + 1), b(a.size()), out(a.size());
        Qo::Pointer setCursor(cache.data());
        channel->setToAndApply(times[0], target, node.targetSlot, setCursor);
        for (float t : times) {
            // The cursor restarts at the front for each step, while the cache contents carry over
            // from the previous one.
            Qo::Pointer cursor(cache.data());
            channel->forwardToAndApply(t, target, node.targetSlot, cursor);
            channel->apply(t, target, node.targetSlot);
        }
        Qo::Pointer pa(a.data()), pb(b.data()), po(out.data());
        channel->getState(0.25f, pa);
        channel->getState(2.0f, pb);
        // Fresh cursors read both states from their first byte, wherever pa and pb now stand.
        Qo::ConstPointer ca(a.data()), cb(b.data());
        channel->interpolateState(po, 0.5f, ca, cb);
        Qo::Pointer applied(out.data());
        channel->applyState(applied, target, node.targetSlot);
        // Cut last, so the calls above work on the channel as loaded; the time applied next, 1.0,
        // lies between 0.5 and 2.0.
        channel->cut(0.5f, 2.0f);
        channel->apply(1.0f, target, node.targetSlot);
    }
    animation.findClipIndexByName("idle");
    volatile float sink = target.sum;
    (void)sink;
    return 0;
}

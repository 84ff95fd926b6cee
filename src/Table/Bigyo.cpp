/*
 * Animates textures on groups of model parts, of which at most one group is chosen as visible at a
 * time. Geometries and their texture names are added first; initialize_ then finds the model's
 * spaces and surfaces, builds the materials and resolves the textures. After that process advances
 * the visible geometry's frames and bindPart writes the matching textures into the materials.
 * Materials are shared between geometries by part index, so showing a geometry has to bind its
 * parts again. Saved records follow the order of the geometries and their parts.
 */
#include "Table/Bigyo.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "Qo/BitmapManager.h"
#include "Qo/MaterialManager.h"
#include "Qo/Renderable.h"
#include "Qo/Space.h"
#include "Table/BigEndian.h"
#include "Table/TableLog.h"

namespace {

// A frame time that is not above 0 or not finite would step forever: such an animation
// holds its frame.
bool steps(float frameTime) {
    return frameTime > 0 && std::isfinite(frameTime);
}

// Takes the whole frame steps out of time. A few steps go one at a time; many (a tiny frame time
// or a long pause) are taken at once, since a step lost in the rounding of time would never end
// the loop. The result is how many steps were taken, capped at limit (a float count that large
// is no longer exact anyway).
long long takeSteps(float& time, float frameTime, long long limit) {
    // A NaN or infinite clock could not be stepped down, so it starts again from 0.
    if (!std::isfinite(time)) {
        time = 0;
        return 0;
    }
    // frameTime must have passed steps(), or the loop would not end. With time 0.25 and frameTime
    // 0.1 it takes 2 steps and leaves about 0.05.
    if (time < frameTime * 1024) {
        long long n = 0;
        while (time >= frameTime) {
            time -= frameTime;
            ++n;
        }
        return n;
    }
    // With frameTime 0.125 the loop covers times below 128; a time of 200 comes here and gives
    // 1600 steps with 0 left.
    const float n = std::floor(time / frameTime);
    time = std::fmod(time, frameTime);
    // The limit is tested before the cast, since converting a float beyond the range of long long
    // is undefined.
    return n >= float(limit) ? limit : (long long)n;
}

} // namespace

Bigyo::~Bigyo() {
    // The list holds plain pointers made by addGeometry, so each one is deleted here.
    for (GeometryNode* geometry : geometries)
        delete geometry;
    geometries.destroy();
}

int Bigyo::addGeometry(const Qo::PureString& name, int partCount, float backgroundFps, float foregroundFps,
                       bool looped) {
    GeometryNode* geometry = new GeometryNode;
    geometry->name = Qo::String(name);
    for (int j = 0; j < partCount; ++j)
        geometry->nodes.add(Node());
    // 25 frames per second gives 0.04 s. A rate of 0 gives a background frame time of 0 and an
    // infinite foreground one; steps() refuses both, so the frame holds.
    geometry->backgroundFrameTime = backgroundFps == 0 ? 0 : 1 / backgroundFps;
    geometry->foregroundFrameTime = 1 / foregroundFps;
    geometry->looped = looped;
    geometries.add(geometry);
    // The index serves reset and setVisibleGeometry. Textures added from now on go to this
    // geometry, as it is the last.
    return geometries.getCount() - 1;
}

void Bigyo::addTexture(Qo::DynamicArray<TextureHandle>& list, const Qo::PureString& textureName) {
    if (!owner)
        return;
    Qo::String full;
    full.format(Qo::PureString("%n%n"), owner->getDirectory(), textureName);
    TextureHandle handle;
    // Only the slot is kept for now; initialize_ turns it into a texture.
    handle.slot = Qo::bitmapRepository.addTexture(full, true);
    list.add(handle);
}

void Bigyo::addBackground(const Qo::PureString& textureName) {
    // Before the first addGeometry there is nothing to add to, and the name is dropped.
    if (geometries.getCount() > 0)
        addTexture(geometries.getLast()->backgrounds, textureName);
}

void Bigyo::addForeground(const Qo::PureString& textureName) {
    if (geometries.getCount() > 0)
        addTexture(geometries.getLast()->foregrounds, textureName);
}

void Bigyo::setShown(Node& part, bool shown) {
    // A part whose space was not found in the model is skipped, and an unchanged state does not
    // mark the space dirty.
    if (!part.space || part.space->visible == shown)
        return;
    part.space->visible = shown;
    part.space->setDirty_(Qo::Fp::Space::dirtyVisibility);
}

void Bigyo::initialize_(Qo::UploadRepository& uploads) {
    if (!owner)
        return;
    Qo::Fp::Model& model = owner->getTableModel();
    int partCount = 0;
    for (GeometryNode* geometry : geometries) {
        for (int j = 0; j < geometry->nodes.getCount(); ++j) {
            char name[300];
            // Part 3 of geometry "digit" is looked up as "digit_03". snprintf returns the
            // untruncated length, hence the limit to 299 characters below.
            const int n = std::snprintf(name, sizeof name, "%.*s_%02d", geometry->name.getLength(),
                                        geometry->name.getText(), j);
            Node& part = geometry->nodes[j];
            part.space =
                model.getSpaceByName(Qo::PureString(name, n < int(sizeof name) ? n : int(sizeof name) - 1));
            part.surface = nullptr;
            Qo::Fp::Renderable* renderable = part.space ? part.space->renderable.get() : nullptr;
            if (renderable && renderable->nSurfaces() > 0)
                part.surface = renderable->surface(0);
            else if (part.space)
                log_table.log_(Qo::LogLevel_ERROR, "Bigyo part %n has no surface", part.space->name);
        }
        // The largest part count decides how many materials are needed, as material k serves part
        // k of each geometry.
        if (geometry->nodes.getCount() > partCount)
            partCount = geometry->nodes.getCount();
    }

    materials.destroy();
    textureParam = texture2Param = -1;
    initialTexture = nullptr;
    initialTexture2 = nullptr;
    Node* first =
        geometries.getCount() > 0 && geometries[0]->nodes.getCount() > 0 ? &geometries[0]->nodes[0] : nullptr;
    // Without an effect material on the very first part no materials are made: bindPart then
    // returns early, and parts are shown or hidden but get no textures.
    Qo::EffectMaterial* prototype =
        first && first->surface ? dynamic_cast<Qo::EffectMaterial*>(first->surface->material()) : nullptr;
    if (!prototype && partCount > 0)
        log_table.log_(Qo::LogLevel_ERROR, "Bigyo %n: its first part has no effect material",
                       geometries[0]->name);
    if (prototype) {
        textureParam = prototype->findParameterIndexByName(Qo::PureString("textureSampler"));
        texture2Param = prototype->findParameterIndexByName(Qo::PureString("texture2Sampler"));
        // Remembered before bindPart overwrites the parameters, so that reset can restore them.
        if (textureParam >= 0)
            initialTexture = prototype->parameters[textureParam].texture;
        if (texture2Param >= 0)
            initialTexture2 = prototype->parameters[texture2Param].texture;
        materials.add(Qo::SharedPointer<Qo::EffectMaterial>(prototype));
        // The prototype itself is material 0, so clones start at 1: geometries of 2 and 4 parts
        // need 4 materials and 3 clones. Separate materials let parts show different frames at the
        // same time.
        for (int k = 1; k < partCount; ++k) {
            auto* clone = static_cast<Qo::EffectMaterial*>(prototype->clone());
            materials.add(Qo::SharedPointer<Qo::EffectMaterial>(clone));
            Qo::materialRepository.add(*clone, false);
        }
    }

    for (GeometryNode* geometry : geometries) {
        for (int j = 0; j < geometry->nodes.getCount(); ++j) {
            Node& part = geometry->nodes[j];
            if (part.surface && j < materials.getCount())
                part.surface->setMaterial(*materials[j]);
            setShown(part, false);
            part.frame = 0;
            part.time = 0;
            part.running = false;
        }
        for (Qo::DynamicArray<TextureHandle>* list : {&geometry->backgrounds, &geometry->foregrounds}) {
            for (TextureHandle& handle : *list) {
                // A slot outside the repository leaves the texture null, and nothing is queued for
                // upload.
                handle.texture = handle.slot >= 0 && handle.slot < Qo::bitmapRepository.nTextures()
                                     ? Qo::bitmapRepository.texture(handle.slot)
                                     : nullptr;
                if (handle.texture)
                    uploads.add(*handle.texture);
            }
        }
        geometry->backgroundFrame = 0;
        geometry->backgroundTime = 0;
    }
    // Set directly, since the loop above has already hidden the parts.
    visibleGeometry = -1;
}

void Bigyo::reset(int geometry) {
    if (geometry < 0 || geometry >= geometries.getCount())
        return;
    // Rewinds and stops the parts but leaves the background clock and the bound textures alone;
    // the materials change at the next bindPart.
    for (Node& part : geometries[geometry]->nodes) {
        part.frame = 0;
        part.time = 0;
        part.running = false;
    }
}

void Bigyo::reset() {
    for (int g = 0; g < geometries.getCount(); ++g) {
        geometries[g]->backgroundFrame = 0;
        geometries[g]->backgroundTime = 0;
        reset(g);
    }
    setVisibleGeometry(-1);
    // With nothing visible the materials go back to the textures they had before the first
    // binding.
    for (Qo::SharedPointer<Qo::EffectMaterial>& material : materials) {
        if (textureParam >= 0)
            material->setParameterValue(textureParam, initialTexture.get());
        if (texture2Param >= 0)
            material->setParameterValue(texture2Param, initialTexture2.get());
    }
}

void Bigyo::bindPart(const GeometryNode& geometry, const Node& part, int k) {
    if (k >= materials.getCount())
        return;
    Qo::EffectMaterial& material = *materials[k];
    const int nf = geometry.foregrounds.getCount();
    const int nb = geometry.backgrounds.getCount();
    // A frame outside the list, as with no foregrounds at all, binds a null texture.
    Qo::Texture* f =
        part.frame >= 0 && part.frame < nf ? geometry.foregrounds[part.frame].texture.get() : nullptr;
    Qo::Texture* b = geometry.backgroundFrame >= 0 && geometry.backgroundFrame < nb
                         ? geometry.backgrounds[geometry.backgroundFrame].texture.get()
                         : nullptr;
    const bool one = textureParam >= 0, two = texture2Param >= 0;
    // With backgrounds and both samplers, the background goes to the first and the foreground to
    // the second. Otherwise the foreground goes to whichever samplers the material has.
    if (nb > 0 && one && two) {
        material.setParameterValue(textureParam, b);
        material.setParameterValue(texture2Param, f);
    } else {
        if (one)
            material.setParameterValue(textureParam, f);
        if (two)
            material.setParameterValue(texture2Param, f);
    }
}

void Bigyo::setVisibleGeometry(int geometry) {
    // -1 is allowed and hides everything. Asking for the geometry already shown returns without
    // binding again.
    if (geometry == visibleGeometry || geometry < -1 || geometry >= geometries.getCount())
        return;
    if (visibleGeometry >= 0 && visibleGeometry < geometries.getCount())
        for (Node& part : geometries[visibleGeometry]->nodes)
            setShown(part, false);
    visibleGeometry = geometry;
    if (geometry == -1)
        return;
    GeometryNode& shown = *geometries[geometry];
    // Frames and clocks are not rewound: a geometry shown again carries on from where it was
    // hidden. Binding is needed because another geometry may have used the same materials.
    for (int k = 0; k < shown.nodes.getCount(); ++k) {
        setShown(shown.nodes[k], true);
        bindPart(shown, shown.nodes[k], k);
    }
}

void Bigyo::play(int part) {
    if (visibleGeometry < 0 || part < 0 || part >= geometries[visibleGeometry]->nodes.getCount())
        return;
    // Does not rewind: a part that stopped on its last frame stays there unless reset comes first.
    geometries[visibleGeometry]->nodes[part].running = true;
}

void Bigyo::process(float dt) {
    if (visibleGeometry < 0)
        return;
    // Hidden geometries are not advanced, so their clocks stand still.
    GeometryNode& g = *geometries[visibleGeometry];
    const int nb = g.backgrounds.getCount();
    if (nb != 0 && steps(g.backgroundFrameTime)) {
        g.backgroundTime += dt;
        // Whole rounds of the backgrounds change nothing.
        const long long n = takeSteps(g.backgroundTime, g.backgroundFrameTime, 1LL << 40);
        // With 4 backgrounds, frame 3 and 6 steps, 6 % 4 = 2 and 5 % 4 = 1, so frame 1 follows.
        // Reducing n first keeps the sum small.
        g.backgroundFrame = int((g.backgroundFrame + n % nb) % nb);
    }
    const int nf = g.foregrounds.getCount();
    for (int k = 0; k < g.nodes.getCount(); ++k) {
        Node& part = g.nodes[k];
        if (part.running && nf > 0 && steps(g.foregroundFrameTime)) {
            part.time += dt;
            const long long n = takeSteps(part.time, g.foregroundFrameTime, 1LL << 40);
            long long frame = part.frame + n;
            if (frame >= nf) {
                if (g.looped && nf >= 2) {
                    // Frame 0 is shown once and the loop runs over the rest. With 5 frames, one
                    // step from frame 4 gives 1 + 4 % 4 = 1, and three steps give 1 + 6 % 4 = 3.
                    part.frame = int(1 + (frame - 1) % (nf - 1));
                } else {
                    // Without looping, or with a single frame, the part stops on its last frame.
                    part.frame = nf - 1;
                    part.running = false;
                }
            } else {
                part.frame = int(frame);
            }
        }
        // Done for stopped parts too, because the background they share may have moved on.
        bindPart(g, part, k);
    }
}

void Bigyo::saveState(Qo::OutputStream& stream) const {
    uint8_t word[4];
    // No counts are written, so a record can be read only by a gadget set up with the same numbers
    // of geometries and parts.
    putBe32(word, uint32_t(visibleGeometry));
    stream.writeSafe(word, 4);
    for (const GeometryNode* g : geometries) {
        for (const Node& part : g->nodes) {
            uint8_t record[bytesPerPart];
            putBe32(record, uint32_t(part.frame));
            putBeFloat(record + 4, part.time);
            record[8] = part.running ? 1 : 0;
            stream.writeSafe(record, bytesPerPart);
        }
        uint8_t record[bytesPerGeometry];
        // The frame times and the loop flag are part of the state, so loading replaces the values
        // given to addGeometry.
        putBeFloat(record, g->backgroundFrameTime);
        putBeFloat(record + 4, g->foregroundFrameTime);
        record[8] = g->looped ? 1 : 0;
        putBe32(record + 9, uint32_t(g->backgroundFrame));
        putBeFloat(record + 13, g->backgroundTime);
        stream.writeSafe(record, bytesPerGeometry);
    }
}

void Bigyo::loadState(Qo::InputStream& stream) {
    const int32_t visible = stream.fread_be_s32();
    bool good = visible >= -1 && visible < geometries.getCount();
    // read whole before anything changes: a bad record leaves the gadget as it was
    Qo::DynamicArray<Node> parts;
    // These nodes serve only as holders for the fields read; their part and texture lists stay
    // empty.
    Qo::DynamicArray<GeometryNode> fields;
    for (const GeometryNode* g : geometries) {
        for (int j = 0; j < g->nodes.getCount(); ++j) {
            Node part;
            part.frame = stream.fread_be_s32();
            part.time = stream.fread_be_float();
            part.running = stream.fread_u8() != 0;
            const int nf = g->foregrounds.getCount();
            // Frame 0 is valid even without foregrounds, as it is the value after a reset. A bad
            // frame is noted while reading goes on.
            if (part.frame < 0 || part.frame >= (nf > 0 ? nf : 1))
                good = false;
            parts.add(part);
        }
        GeometryNode& read = fields.add();
        // Times are taken without a range check: process holds the frame when steps() refuses a
        // frame time, and takeSteps sets a clock that is not finite to 0.
        read.backgroundFrameTime = stream.fread_be_float();
        read.foregroundFrameTime = stream.fread_be_float();
        read.looped = stream.fread_u8() != 0;
        read.backgroundFrame = stream.fread_be_s32();
        read.backgroundTime = stream.fread_be_float();
        const int nb = g->backgrounds.getCount();
        if (read.backgroundFrame < 0 || read.backgroundFrame >= (nb > 0 ? nb : 1))
            good = false;
        if (stream.hasFailed())
            return;
    }
    // Still needed after the loop's own check, which does not run when there are no geometries.
    if (stream.hasFailed())
        return;
    if (!good) {
        stream.reportCorrupt();
        return;
    }
    // The parts were read into one flat list, so p runs on across geometries: after a first
    // geometry of 2 parts, the second begins at parts[2].
    int p = 0;
    for (int i = 0; i < geometries.getCount(); ++i) {
        GeometryNode& g = *geometries[i];
        for (Node& part : g.nodes) {
            part.frame = parts[p].frame;
            part.time = parts[p].time;
            part.running = parts[p].running;
            ++p;
        }
        g.backgroundFrameTime = fields[i].backgroundFrameTime;
        g.foregroundFrameTime = fields[i].foregroundFrameTime;
        g.looped = fields[i].looped;
        g.backgroundFrame = fields[i].backgroundFrame;
        g.backgroundTime = fields[i].backgroundTime;
    }
    // no geometry matches -100: the read one is shown and bound even when already visible
    visibleGeometry = -100;
    setVisibleGeometry(visible);
}

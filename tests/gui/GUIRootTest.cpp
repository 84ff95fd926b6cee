// The hooks, the managed graphics resources and the GUI root's orientation changes.

#include "GUI/GUI.h"
#include "GUI/GUIHooks.h"
#include "GUI/GUIManagedGraphicsResource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Calling a hook with no function set must be harmless, so callers need no check first. The global
// hooks are expected to be empty too, so a test that installs one has to clear it again.
TEST(GUIHooks, EmptyHooksDoNothing) {
    GUI::sGUIHooks hooks;
    EXPECT_FALSE(hooks.orientationChanged.hasFunction());
    hooks.orientationChanged(3);
    hooks.backgroundAnimation(nullptr, true);
    hooks.navigationSound();
    hooks.skinUpdateMaterials(nullptr);
    EXPECT_FALSE(GUI::gGUIHooks.orientationChanged.hasFunction());
    EXPECT_FALSE(GUI::gGUIHooks.backgroundAnimation.hasFunction());
    EXPECT_FALSE(GUI::gGUIHooks.navigationSound.hasFunction());
    EXPECT_FALSE(GUI::gGUIHooks.skinUpdateMaterials.hasFunction());
}

// Counts the virtual calls, which the base class makes only when the uploaded state really
// changes; repeated Upload or RemoveFrom calls do not reach them.
struct CountingResource : cGUIManagedGraphicsResource {
    int uploads = 0;
    int removals = 0;
    void OnUpload(Qo::GraphicsContext&) override { ++uploads; }
    void OnRemoveFrom(Qo::GraphicsContext&) override { ++removals; }
};

Qo::GraphicsContext& NoContext() {
    // The resources under test never touch the context.
    return *reinterpret_cast<Qo::GraphicsContext*>(alignof(std::max_align_t));
}

TEST(GUIManagedGraphicsResource, UploadsOnceUntilRemoved) {
    CountingResource r;
    EXPECT_FALSE(r.IsUploaded());
    // Removing something that was never uploaded is a no-op and must not call OnRemoveFrom.
    r.RemoveFrom(NoContext());
    EXPECT_EQ(r.removals, 0);
    r.Upload(NoContext());
    r.Upload(NoContext());
    EXPECT_EQ(r.uploads, 1);
    EXPECT_TRUE(r.IsUploaded());
    r.RemoveFrom(NoContext());
    EXPECT_EQ(r.removals, 1);
    EXPECT_FALSE(r.IsUploaded());
    r.Upload(NoContext());
    EXPECT_EQ(r.uploads, 2);
}

// Reads the list through the next links and again through the previous links. The backward pass
// inserts at the front, so both vectors match only if the two sets of links agree.
std::vector<cGUIManagedGraphicsResource*> Walk(const cGUIManagedGraphicsResourceHandler& h) {
    std::vector<cGUIManagedGraphicsResource*> forward, backward;
    for (auto* r = h.GetFirst(); r; r = r->GetNext())
        forward.push_back(r);
    for (auto* r = h.GetLast(); r; r = r->GetPrev())
        backward.insert(backward.begin(), r);
    EXPECT_EQ(forward, backward);
    return forward;
}

TEST(GUIManagedGraphicsResourceHandler, UnlinkingHeadMiddleAndTailKeepsTheOrder) {
    // In a list of five, indexes 0, 2 and 4 are the head, the middle and the tail, which touch
    // different end pointers when unlinked.
    for (int removed : {0, 2, 4}) {
        SCOPED_TRACE(removed);
        CountingResource r[5];
        cGUIManagedGraphicsResourceHandler h;
        for (auto& x : r)
            h.Add(&x);
        h.Remove(&r[removed]);
        std::vector<cGUIManagedGraphicsResource*> expected;
        for (int i = 0; i < 5; ++i)
            if (i != removed)
                expected.push_back(&r[i]);
        EXPECT_EQ(Walk(h), expected);
        EXPECT_EQ(r[removed].GetHandler(), nullptr);
        // A resource must be unlinked before it is destroyed, so the rest are removed here. The
        // one removed earlier has a null handler and is skipped.
        for (auto& x : r)
            if (x.GetHandler())
                h.Remove(&x);
        EXPECT_EQ(h.GetFirst(), nullptr);
        EXPECT_EQ(h.GetLast(), nullptr);
    }
}

TEST(GUIManagedGraphicsResourceHandler, UploadReachesOnlyPendingResources) {
    CountingResource a, b;
    cGUIManagedGraphicsResourceHandler h;
    h.Add(&a);
    h.Add(&b);
    // Uploaded directly, so the handler's pass finds only b pending and a stays at one upload.
    a.Upload(NoContext());
    h.Upload(NoContext());
    EXPECT_EQ(a.uploads, 1);
    EXPECT_EQ(b.uploads, 1);
    // Removal makes b pending again, so the next pass uploads it a second time.
    b.RemoveFrom(NoContext());
    h.Upload(NoContext());
    EXPECT_EQ(b.uploads, 2);
    h.Remove(&a);
    h.Remove(&b);
}

TEST(GUIManagedGraphicsResourceDeathTest, DestroyingALinkedResourceIsFatal) {
    // The statement runs in a child process, so its abort does not end the test run; the text must
    // appear in the child's error output.
    EXPECT_DEATH(
        {
            cGUIManagedGraphicsResourceHandler h;
            auto* r = new CountingResource;
            h.Add(r);
            delete r;
        },
        "still registered");
    // Adding a resource twice is fatal at the second Add, before any destructor runs, hence the
    // different message.
    EXPECT_DEATH(
        {
            cGUIManagedGraphicsResourceHandler h;
            CountingResource r;
            h.Add(&r);
            h.Add(&r);
        },
        "already registered");
}

} // namespace

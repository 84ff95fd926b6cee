// The value providers of the display's own types: their texts, the saved form of messages
// shared between the channel's containers, array and map texts, map order and comparison,
// and the class check of references.

#include "ZIvozo/MOK/DotMatrix/DMEmitters.h"
#include "ZIvozo/MOK/DotMatrix/DMRouting.h"
#include "ZIvozo/MOK/DotMatrix/DMTimers.h"
#include "ZIvozo/MOK/Lights/LightControllers.h"
#include "glcore/support/HexBytes.h"
#include "mokdotmatrix/ChannelFixture.h"

namespace dmtest {
namespace {

// The length is passed along, so the copy does not depend on a terminator.
std::string Text(const GLStr& s) {
    return std::string(s.GetText(), size_t(s.GetLength()));
}

// The definition and the signature of one provider write the same type differently: an array is
// Event[] in the first and [Event] in the second, and a map is Map<K,V> against K->V.
TEST(DisplayProviders, DefinitionsAndSignaturesNameTheirTypes) {
    GLObjectPVPMessageBase message;
    GLObjectPVPDMInterfaceBase channel;
    GLObjectPVPDotmatrixMessageClip clip;
    GLObjectPVPGLLightControllerBase lamp;
    GLObjectPVPDotmatrixAnimation animation;
    GLObjectPVPEvent event;
    GLObjectPVPEventEmiter emitter;
    GLObjectPVPReportBoxDMI_AND_Data_Ref box;
    GLDotmatrixAnimationPVP file;
    GLDynObjectPVPMsgBase dynMessage;
    GLDynObjectPVPTimerBase dynTimer;
    GLArrayPVPEvent events;
    GLArrayPVPDotmatrixAnimation animations;
    GLArrayPVPMsgBase messages;
    GLMapPVPAnimSounds sounds;
    GLMapPVPAnimEnd animEnd;
    GLMapPVPMsgEnd msgEnd;
    GLDMIEventEntryPVP entry;
    const struct {
        GLPropertyValueProviderBase* provider;
        const char* definition;
        // Null where the signature is not compared.
        const char* signature;
    } cases[] = {
        {&message, "ObjectSelector(MessageBase,True)", "MessageBase"},
        {&channel, "ObjectSelector(DMInterfaceBase,True)", "DMInterfaceBase"},
        {&clip, "ObjectSelector(DotmatrixMessageClip,True)", "DotmatrixMessageClip"},
        {&lamp, "ObjectSelector(LightControllerBase,True)", "LightControllerBase"},
        {&animation, "ObjectSelector(DotmatrixAnimation,True)", "DotmatrixAnimation"},
        {&event, "ObjectSelector(Event,True)", "Event"},
        {&emitter, "ObjectSelector(EventEmiter,True)", "EventEmiter"},
        {&box, "ObjectSelector(ReportBoxDMI_AND_Data_Ref,True)", "ReportBoxDMI_AND_Data_Ref"},
        {&file, "DotmatrixAnimationSelector()", nullptr},
        {&dynMessage, "DynObject(MsgBase)", "MsgBase"},
        {&dynTimer, "DynObject(TimerBase)", "TimerBase"},
        {&events, "Event[]", "[Event]"},
        {&animations, "DotmatrixAnimation[]", "[DotmatrixAnimation]"},
        {&messages, "MsgBase[]", "[MsgBase]"},
        {&sounds, "Map<DotmatrixAnimation,bool>", "DotmatrixAnimation->bool"},
        {&animEnd, "Map<DotmatrixAnimation,DMIEventEntry>", "DotmatrixAnimation->DMIEventEntry"},
        {&msgEnd, "Map<MsgBase,DMIEventEntry>", "MsgBase->DMIEventEntry"},
        {&entry, "DMIEventEntry", "DMIEventEntry"},
    };
    for (const auto& c : cases) {
        // Names the row in a failure, since all rows share the same two checks.
        SCOPED_TRACE(c.definition);
        EXPECT_EQ(Text(c.provider->GetDefinition(0)), c.definition);
        if (c.signature)
            EXPECT_EQ(Text(c.provider->GetSignature()), c.signature);
    }
}

// A message queued in Messages and keyed in MsgEnd is written whole once, then by key, and
// comes back as one object held twice.
TEST(DisplayProviders, AMessageInBothContainersIsSavedOnceAndLoadedShared) {
    ChannelRig rig;
    Event* event = rig.MakeEvent("E");
    GLArrayPVPMsgBase arrayProvider;
    GLMapPVPMsgEnd mapProvider;
    std::vector<unsigned char> bytes(512);
    // The offsets where the map's part starts and ends, so that each part can be compared by
    // itself.
    int mapAt = 0;
    int end = 0;
    {
        // The inner block drops the saved containers and the local pointer before loading, so the
        // objects compared later are not the ones held here.
        Qo::DynamicArray<GLPtr<MsgBase>> messages;
        DMMsgEndMap ends;
        GLPtr<MsgBase> message = rig.Message("k", 3.0f);
        messages.add(message);
        ends.Add(message, rig.Entry(event, "data"));
        // Both saves run under one pass id. That is how the second container knows that the
        // message has already been written and stores only its key.
        rig.engine.SetSerialisationPassId(8401);
        DataBufferIOHandler io(bytes.data(), int(bytes.size()));
        arrayProvider.SaveValue(io, &messages, 38);
        mapAt = int(io.GetPosition());
        mapProvider.SaveValue(io, &ends, 38);
        end = int(io.GetPosition());
    }
    // Only the start of the message's record is compared; the rest of it is left out.
    const std::vector<unsigned char> head(bytes.begin(), bytes.begin() + 17);
    EXPECT_EQ(head, gltest::HexBytes("01 00  01 01 00 00 00  03 4d 73 67  05 74 5f 6d 73 67"));
    // The event is stored as its object index, low byte first. The index depends on the engine's
    // contents, so the expected bytes are put together at run time.
    const int eventIndex = event->objectIndex;
    std::vector<unsigned char> expectedMap = gltest::HexBytes("01 00  00 01 00 00 00");
    expectedMap.push_back((unsigned char)(eventIndex & 0xFF));
    expectedMap.push_back((unsigned char)(eventIndex >> 8));
    for (unsigned char b : gltest::HexBytes("04 64 61 74 61"))
        expectedMap.push_back(b);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + mapAt, bytes.begin() + end), expectedMap);

    Qo::DynamicArray<GLPtr<MsgBase>> messages;
    DMMsgEndMap ends;
    // Loading is a pass of its own and gets a new id, so nothing noted while saving counts here.
    rig.engine.SetSerialisationPassId(8402);
    // The size is the number of bytes written, not the whole buffer, so reading too far would show
    // up as a failure.
    DataBufferIOHandler io(bytes.data(), end);
    // Same order as when saving. The array's part holds the full message and the map's part only
    // its key, so the map cannot be loaded first.
    arrayProvider.LoadValue(&rig.engine, io, &messages, 38);
    mapProvider.LoadValue(&rig.engine, io, &ends, 38);
    EXPECT_FALSE(io.HasFailed());
    ASSERT_EQ(messages.count, 1);
    ASSERT_EQ(ends.GetCount(), 1);
    EXPECT_EQ(messages[0].Get(), ends[0].key.Get());
    // One reference from the array and one from the map's key.
    EXPECT_EQ(messages[0]->refCount, 2u);
    // The event is not created anew: its index leads back to the live object.
    EXPECT_EQ(ends[0].value.event, event);
    EXPECT_EQ(Ascii(ends[0].value.data.GetPureUcs2()), "data");
}

TEST(DisplayProviders, AnEmptyRecordReleasesTheHeldMessage) {
    ChannelRig rig;
    GLDynObjectPVPMsgBase provider;
    // Both one-byte records mean that there is no message.
    for (const char* record : {"80", "ff"}) {
        SCOPED_TRACE(record);
        GLPtr<MsgBase> held = rig.Message("k", 3.0f);
        MsgBase* raw = held.Get();
        // The second reference keeps the message alive once held lets go, so its count can still
        // be read through raw. The count has to fall from 2 to 1, with exactly one byte read.
        GLPtr<MsgBase> other(raw);
        ASSERT_EQ(raw->refCount, 2u);
        std::vector<unsigned char> bytes = gltest::HexBytes(record);
        DataBufferIOHandler io(bytes.data(), 1);
        provider.LoadValue(&rig.engine, io, &held, 38);
        EXPECT_EQ(held.Get(), nullptr);
        EXPECT_EQ(raw->refCount, 1u);
        EXPECT_EQ(io.GetPosition(), 1u);
    }
}

TEST(DisplayProviders, ArrayTextsNeedBlanksInsideTheBracesAndMapsKeepEveryKey) {
    ChannelRig rig;
    Event* a = rig.MakeEvent("a");
    Event* b = rig.MakeEvent("b");
    GLArrayPVPEvent arrayProvider;
    const Qo::DynamicArray<Event*> apart = arrayProvider.ParseValue(&rig.engine, Qo::PureString("{ a, b }"));
    ASSERT_EQ(apart.count, 2);
    EXPECT_EQ(apart[0], a);
    EXPECT_EQ(apart[1], b);
    // Without the blanks there are still two elements, but each name touches a brace and neither
    // finds its event. The result is two nulls, not an empty array.
    const Qo::DynamicArray<Event*> touching = arrayProvider.ParseValue(&rig.engine, Qo::PureString("{a, b}"));
    ASSERT_EQ(touching.count, 2);
    EXPECT_EQ(touching[0], nullptr);
    EXPECT_EQ(touching[1], nullptr);
    EXPECT_EQ(Text(arrayProvider.ToString(&rig.engine, Qo::DynamicArray<Event*>())), "{}");

    DotmatrixAnimation* first = rig.Animation("A", bandMovie(0, 1, '1', 2));
    DotmatrixAnimation* second = rig.Animation("B", bandMovie(0, 1, '1', 2));
    DMAnimEndMap map;
    // The entries are added as second, first, second. The map sorts them by key, so first ends up
    // at index 0, and it keeps the repeated key, which makes three entries.
    map.Add(second, rig.Entry(a, "1"));
    map.Add(first, rig.Entry(a, "2"));
    map.Add(second, rig.Entry(b, "3"));
    // With two entries under this key, either may be found, so the test looks at the key and not
    // at the value.
    const int found = map.Find(second);
    ASSERT_GE(found, 0);
    EXPECT_EQ(map[found].key, second);
    EXPECT_EQ(map.GetCount(), 3);
    EXPECT_EQ(map[0].key, first);

    // Equal keys compare equal whatever the values.
    DMAnimEndMap other;
    // Added in another order and with other values, a null event among them, but with the same
    // three keys after sorting.
    other.Add(first, rig.Entry(b, "x"));
    other.Add(second, rig.Entry(nullptr, ""));
    other.Add(second, rig.Entry(b, "y"));
    GLMapPVPAnimEnd mapProvider;
    EXPECT_EQ(mapProvider.Compare(&map, &other), 0);
    // A fourth entry makes the key lists differ, 3 against 4, although no new key is introduced.
    other.Add(first, rig.Entry(b, "z"));
    EXPECT_NE(mapProvider.Compare(&map, &other), 0);
}

// A reference of the wrong class is none at every debug version, with the mismatch text.
TEST(DisplayProviders, AnEventTargetNamingAnAnimationIsNone) {
    for (int debugVersion : {0, 1, 2}) {
        SCOPED_TRACE(debugVersion);
        // A new rig for each round, since the debug version is given when it is built.
        ChannelRig rig(20, debugVersion);
        rig.Animation("anim", bandMovie(0, 1, '1', 2));
        DMInterface* channel = rig.Channel("c", 10);
        GLObjectPVPDMInterfaceBase provider;
        // The matching class comes first, to show that the error flag is clear before the mismatch
        // sets it.
        EXPECT_EQ(provider.ParseValue(&rig.engine, Qo::PureString("c")), channel);
        EXPECT_EQ(provider.GetErrorFlag(), 0);
        // The name does exist, so it is the class check that turns the result into null and not a
        // failed lookup.
        EXPECT_EQ(provider.ParseValue(&rig.engine, Qo::PureString("anim")), nullptr);
        EXPECT_EQ(provider.GetErrorFlag(), 1);
        EXPECT_EQ(Text(provider.GetErrorText()),
                  "Type mismatch !\nExpected type : DMInterfaceBase\nActual type : DotmatrixAnimation");
        provider.ClearError();
    }
}

} // namespace
} // namespace dmtest

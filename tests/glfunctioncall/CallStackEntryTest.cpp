// Call entries and queues of waiting calls as property values: their texts, saved bytes in
// both byte orders, comparisons, text parsing, hardened loading, and a save taken in the
// middle of a call.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "glcore/support/HexBytes.h"
#include "glcore/support/SaveHarness.h"
#include "glcore/support/SnippetLoader.h"
#include "glfunctioncall/FunctionCallRig.h"

namespace {

using Lines = std::vector<std::string>;
using IntEntry = FCStackEntry<long long>;
using IntQueue = Qo::DynamicArray<IntEntry>;

// The length goes in explicitly, so the copy does not depend on a terminating zero.
std::string Str(const GLStr& s) {
    return std::string(s.GetText(), size_t(s.GetLength()));
}

// The provider of a function class's property, checked by name.
GLPropertyValueProviderBase* Provider(GLTargetDesc* desc, int index, const char* name) {
    // A wrong name fails the test, but execution goes on and the provider at that index is still
    // returned, so the index itself must lie within the property table.
    EXPECT_EQ(Str(desc->properties[index].name), name);
    return desc->properties[index].provider;
}
// The indices 2, 3 and 4 in these helpers are also the bit positions in a function's saved bitmap:
// property 3 gives 8 and property 4 gives 16.
template <class F> GLPropertyValueProviderBase* QueueTypeProvider() {
    return Provider(F::GetDescStatic(), 2, "queueType");
}
template <class F> GLPropertyValueProviderBase* EntryProvider() {
    return Provider(F::GetDescStatic(), 3, "CallInProgress");
}
template <class F> GLPropertyValueProviderBase* QueueProvider() {
    return Provider(F::GetDescStatic(), 4, "Queue");
}

std::string Print(GLEngine& engine, GLPropertyValueProviderBase* provider, const void* value) {
    return Str(provider->ToString(&engine, const_cast<void*>(value)));
}

std::string Saved(GLPropertyValueProviderBase* provider, const void* value, unsigned byteOrder) {
    std::vector<unsigned char> bytes(1024);
    DataBufferIOHandler io(bytes.data(), int(bytes.size()));
    io.SetByteOrder(byteOrder);
    provider->SaveValue(io, const_cast<void*>(value), gltest::harnessSaveVersion);
    bytes.resize(io.GetPosition());
    return gltest::ToHex(bytes);
}

std::string SavedObject(GLTarget* object, unsigned byteOrder) {
    // The record must fit in these 1024 bytes; the largest one saved below takes 268, for a
    // 255-byte text plus a waiting entry.
    std::vector<unsigned char> bytes(1024);
    DataBufferIOHandler io(bytes.data(), int(bytes.size()));
    io.SetByteOrder(byteOrder);
    object->Save(io, gltest::harnessSaveVersion);
    bytes.resize(io.GetPosition());
    return gltest::ToHex(bytes);
}

// Loads the hex bytes into out; answers whether the handler kept no failure.
bool Load(GLEngine& engine, GLPropertyValueProviderBase* provider, const std::string& hex, void* out,
          unsigned byteOrder = 0) {
    std::vector<unsigned char> bytes = gltest::HexBytes(hex);
    DataBufferIOHandler io(bytes.data(), int(bytes.size()));
    io.SetByteOrder(byteOrder);
    // The value is loaded over what out already holds, so tests fill it beforehand to see that the
    // load replaced it.
    provider->LoadValue(&engine, io, out, gltest::harnessSaveVersion);
    return !io.HasFailed();
}

// A text parse through the untyped layer: the result, the error flag and text.
template <class T>
T ParseText(GLEngine& engine, GLPropertyValueProviderBase* provider, const char* text, bool& error,
            std::string& errorText) {
    // Providers hang off the static descriptors and outlive a test, so an error left by an earlier
    // parse must be cleared first.
    provider->ClearError();
    // Parse answers an untyped pointer, so T must be the provider's own value type. The value is
    // copied out before the provider is used again.
    const T result = *static_cast<const T*>(provider->Parse(&engine, Qo::PureString(text)));
    error = provider->GetErrorFlag() != 0;
    errorText = Str(provider->GetErrorText());
    provider->ClearError();
    return result;
}

// An INT_INT function at index 0 and three of its callers.
struct IntFunction {
    // Creation order sets the saved object indices: f is 0 and c1, c2, c3 are 1, 2 and 3. The byte
    // strings in the tests depend on it.
    IntFunction() {
        f = engine.Make<FunctionCall_INT_INT>("f");
        for (const char* id : {"c1", "c2", "c3"}) {
            callers.push_back(engine.Make<FunctionCaller_INT_INT>(id));
            callers.back()->Function = f;
        }
    }
    // n counts from 1, matching the ids; at() throws for 0 or for a number past the third caller.
    void Call(int n, long long value) { fctest::SignalSlot(callers.at(size_t(n - 1)), "Call", value); }

    gltest::TestEngine engine;
    FunctionCall_INT_INT* f = nullptr;
    std::vector<FunctionCaller_INT_INT*> callers;
};

} // namespace

// ---- texts ---------------------------------------------------------------------------------------------

TEST(CallStackEntryTest, EntriesPrintCallerAndValueAndQueuesPrintTheirEntriesInBraces) {
    IntFunction rig;
    GLEngine& engine = rig.engine;
    FunctionCallerBase* c1 = rig.callers[0];
    FunctionCallerBase* c2 = rig.callers[1];

    // A missing caller and an argument without a value both print as None.
    const FCStackEntry<GLVoid> none{nullptr, GLVoid()};
    EXPECT_EQ(Print(engine, EntryProvider<FunctionCall_VOID_VOID>(), &none), "None calls(None)");
    const FCStackEntry<bool> yes{c2, true};
    EXPECT_EQ(Print(engine, EntryProvider<FunctionCall_BOOL_VOID>(), &yes), "c2 calls(True)");
    // LLONG_MIN stands for an integer that is not set, so it prints as None and not as a number.
    const IntEntry unset{c1, LLONG_MIN};
    EXPECT_EQ(Print(engine, EntryProvider<FunctionCall_INT_INT>(), &unset), "c1 calls(None)");
    const FCStackEntry<GLUcs2> hi{c1, fctest::Text("hi")};
    EXPECT_EQ(Print(engine, EntryProvider<FunctionCall_STRING_INT>(), &hi), "c1 calls(\"hi\")");

    IntQueue queue;
    EXPECT_EQ(Print(engine, QueueProvider<FunctionCall_INT_INT>(), &queue), "{}");
    queue.add(IntEntry{c1, 1});
    queue.add(IntEntry{c2, 2});
    EXPECT_EQ(Print(engine, QueueProvider<FunctionCall_INT_INT>(), &queue), "{c1 calls(1), c2 calls(2)}");
}

TEST(CallStackEntryTest, ProvidersNameTheirFormsAndTheCallerReferenceComparesByPresenceThenId) {
    IntFunction rig;
    struct Case {
        GLPropertyValueProviderBase* provider;
        const char* definition;
        const char* signature;
        bool object;
    };
    // The caller provider is reached through the concrete entry provider type; the template
    // arguments must match INT_INT's argument type for this cast to hold.
    auto* entries =
        static_cast<GLFCStackEntryPVP<long long, GLInt64PVP>*>(EntryProvider<FunctionCall_INT_INT>());
    GLPropertyValueProvider<FunctionCallerBase*>& callers = entries->CallerProvider();
    const Case cases[] = {
        {EntryProvider<FunctionCall_STRING_BOOL>(), "FCStackEntry", "FCStackEntry", false},
        {QueueProvider<FunctionCall_VOID_FLOAT>(), "FCStackEntry[]", "[FCStackEntry]", false},
        {&callers, "ObjectSelector(FunctionCallerBase,True)", "FunctionCallerBase", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Str(c.provider->GetDefinition(0)), c.definition);
        EXPECT_EQ(Str(c.provider->GetSignature()), c.signature);
        EXPECT_EQ(c.provider->IsObject(), c.object) << c.signature;
    }

    FunctionCallerBase* c1 = rig.callers[0];
    FunctionCallerBase* c2 = rig.callers[1];
    FunctionCallerBase* const none = nullptr;
    EXPECT_EQ(callers.Compare(c1, c1), 0);
    EXPECT_EQ(callers.Compare(none, none), 0);
    // With one side null the sign tells which: a null reference sorts behind a present one. Two
    // present callers compare by id, c1 before c2.
    EXPECT_EQ(callers.Compare(none, c1), 1);
    EXPECT_EQ(callers.Compare(c1, none), -1);
    EXPECT_LT(callers.Compare(c1, c2), 0);
    EXPECT_GT(callers.Compare(c2, c1), 0);
    EXPECT_EQ(Str(callers.ToString(&rig.engine, c2)), "c2");
    EXPECT_EQ(Str(callers.ToString(&rig.engine, none)), "None");
}

// ---- saved bytes -----------------------------------------------------------------------------------------

TEST(CallStackEntryTest, EntriesSaveTheCallerIndexInTheHandlersOrderThenTheValue) {
    IntFunction rig;
    FunctionCallerBase* c1 = rig.callers[0]; // object 1
    FunctionCallerBase* c2 = rig.callers[1]; // object 2

    const FCStackEntry<GLVoid> voidNone{nullptr, GLVoid()};
    const FCStackEntry<GLVoid> voidCall{c1, GLVoid()};
    const FCStackEntry<bool> boolCall{c1, true};
    // Eight different bytes show the order of the whole number, not just of one half.
    const IntEntry intCall{c1, 0x0102030405060708LL};
    const FCStackEntry<float> floatCall{c1, 1.0f};
    // Two characters but three bytes in UTF-8; the saved length counts bytes, hence 03.
    const FCStackEntry<GLUcs2> stringCall{c1, fctest::Text("h\xc3\xa9")};
    IntQueue twoInts;
    twoInts.add(IntEntry{c1, 1});
    twoInts.add(IntEntry{c2, -2});
    const IntQueue empty;

    struct Case {
        const char* what;
        GLPropertyValueProviderBase* provider;
        const void* value;
        const char* little;
        const char* big;
    };
    // A caller takes two bytes, ff ff when there is none, and a queue puts a two-byte count in
    // front. The two-entry queue reads 02 00, then 01 00 with the value 1, then 02 00 with -2,
    // whose low byte is fe.
    const Case cases[] = {
        {"VOID without caller", EntryProvider<FunctionCall_VOID_VOID>(), &voidNone, "ff ff", "ff ff"},
        {"VOID", EntryProvider<FunctionCall_VOID_VOID>(), &voidCall, "01 00", "00 01"},
        {"BOOL", EntryProvider<FunctionCall_BOOL_VOID>(), &boolCall, "01 00 01", "00 01 01"},
        {"INT", EntryProvider<FunctionCall_INT_VOID>(), &intCall, "01 00 08 07 06 05 04 03 02 01",
         "00 01 01 02 03 04 05 06 07 08"},
        // The float's own bytes in both orders.
        {"FLOAT", EntryProvider<FunctionCall_FLOAT_VOID>(), &floatCall, "01 00 00 00 80 3f",
         "00 01 00 00 80 3f"},
        {"STRING", EntryProvider<FunctionCall_STRING_VOID>(), &stringCall, "01 00 03 68 c3 a9",
         "00 01 03 68 c3 a9"},
        {"two INT entries", QueueProvider<FunctionCall_INT_VOID>(), &twoInts,
         "02 00 01 00 01 00 00 00 00 00 00 00 02 00 fe ff ff ff ff ff ff ff",
         "00 02 00 01 00 00 00 00 00 00 00 01 00 02 ff ff ff ff ff ff ff fe"},
        {"empty queue", QueueProvider<FunctionCall_INT_VOID>(), &empty, "00 00", "00 00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Saved(c.provider, c.value, 0), c.little) << c.what;
        EXPECT_EQ(Saved(c.provider, c.value, GLConstants::byteOrderReversed), c.big) << c.what;
    }

    // Read back in both orders.
    for (unsigned order : {0u, GLConstants::byteOrderReversed}) {
        IntQueue loaded;
        ASSERT_TRUE(Load(rig.engine, QueueProvider<FunctionCall_INT_INT>(),
                         Saved(QueueProvider<FunctionCall_INT_INT>(), &twoInts, order), &loaded, order));
        ASSERT_EQ(loaded.count, 2);
        EXPECT_EQ(loaded[0].caller, c1);
        EXPECT_EQ(loaded[0].value, 1);
        EXPECT_EQ(loaded[1].caller, c2);
        EXPECT_EQ(loaded[1].value, -2);
        // Starting with c1 gives the null check its meaning: the load has to overwrite it. ff ff
        // reads the same in both orders.
        FCStackEntry<GLVoid> back{c1, GLVoid()};
        ASSERT_TRUE(Load(rig.engine, EntryProvider<FunctionCall_VOID_VOID>(), "ff ff", &back, order));
        EXPECT_EQ(back.caller, nullptr);
    }
}

TEST(CallStackEntryTest, ANegativeLoadedCountGivesAnEmptyQueue) {
    IntFunction rig;
    IntQueue queue;
    // The bytes fb ff are 0xfffb, which is -5 as a signed 16-bit count. The entry added beforehand
    // shows that the load empties the queue instead of leaving it alone.
    queue.add(IntEntry{rig.callers[0], 1});
    EXPECT_TRUE(Load(rig.engine, QueueProvider<FunctionCall_INT_INT>(), "fb ff", &queue));
    EXPECT_EQ(queue.count, 0);
}

TEST(CallStackEntryTest, AFunctionSavesItsCallInProgressOnlyWithACallerAndItsQueueOnlyWhenNotEmpty) {
    IntFunction rig;
    // Bitmap bits: SkipHotseat, queueSize, queueType, CallInProgress (8), Queue (16).
    EXPECT_EQ(SavedObject(rig.f, 0), "00");
    // A call started at once leaves the entry's value as it was; one served from the queue
    // brings its own.
    rig.Call(1, 7);
    // 08 is the CallInProgress bit alone, 01 00 is c1, and the eight zero bytes are the value,
    // which the argument 7 did not reach.
    EXPECT_EQ(SavedObject(rig.f, 0), "08 01 00 00 00 00 00 00 00 00 00");
    // c1's call is still running, so these two wait in the queue and the bitmap becomes 8 + 16 =
    // 24, hex 18.
    rig.Call(2, 8);
    rig.Call(3, 9);
    // QUEUE order: the newest first, the next served last.
    EXPECT_EQ(SavedObject(rig.f, 0), "18 01 00 00 00 00 00 00 00 00 00 02 00"
                                     " 03 00 09 00 00 00 00 00 00 00 02 00 08 00 00 00 00 00 00 00");
    // Return ends c1's call and takes the last queue entry, c2 with 8, as the new call in
    // progress. That leaves c3 with 9 as the one waiting entry.
    fctest::SignalSlot(rig.f, "Return", 0LL);
    EXPECT_EQ(SavedObject(rig.f, 0), "18 02 00 08 00 00 00 00 00 00 00 01 00 03 00 09 00 00 00 00 00 00 00");
    // The bitmap is a single byte, so it stays in front unchanged while the index, count and value
    // bytes are reversed.
    EXPECT_EQ(SavedObject(rig.f, GLConstants::byteOrderReversed),
              "18 00 02 00 00 00 00 00 00 00 08 00 01 00 03 00 00 00 00 00 00 00 09");
    // Idle with nothing waiting: nothing of the call is saved, though its value stays.
    rig.f->Reset();
    // The entry still holds 8 but has no caller. Entries compare by caller alone, so it equals the
    // default and its bit stays clear.
    EXPECT_EQ(rig.f->CallInProgress.value, 8);
    EXPECT_EQ(SavedObject(rig.f, 0), "00");
}

TEST(CallStackEntryTest, ALongStringArgumentIsCutTo255BytesAndTheQueueAfterItStillLoads) {
    // The saved length is one byte, so 300 characters cannot be described and 255 is the most that
    // fits.
    const std::string longText(300, 'x');
    std::vector<unsigned char> record;
    {
        gltest::TestEngine engine;
        auto* f = engine.Make<FunctionCall_STRING_INT>("f");
        for (const char* id : {"c0", "c1", "c2"})
            engine.Make<FunctionCaller_STRING_INT>(id)->Function = f;
        // c1's long text waits, then is served; c2 waits behind it.
        fctest::SignalSlot(gltest::FindKey(engine, "c0"), "Call", fctest::Text("a"));
        fctest::SignalSlot(gltest::FindKey(engine, "c1"), "Call", fctest::Text(longText.c_str()));
        // Ending c0's call moves c1's long text into CallInProgress, which is saved ahead of the
        // queue; the queue then has to be found right after the cut text.
        fctest::SignalSlot(f, "Return", 0LL);
        fctest::SignalSlot(gltest::FindKey(engine, "c2"), "Call", fctest::Text("next"));
        record = gltest::HexBytes(SavedObject(f, 0));
    }
    // Bitmap, caller, 255 bytes of text with their length, count, the waiting entry.
    EXPECT_EQ(record.size(), size_t(1 + 2 + 1 + 255 + 2 + 2 + 1 + 4));

    // A second engine with the same creation order, so indices 1 to 3 name the same callers. c0
    // takes no part in the checks but has to exist to keep c1 at 2 and c2 at 3.
    gltest::TestEngine engine;
    auto* f = engine.Make<FunctionCall_STRING_INT>("f");
    engine.Make<FunctionCaller_STRING_INT>("c0");
    auto* c1 = engine.Make<FunctionCaller_STRING_INT>("c1");
    auto* c2 = engine.Make<FunctionCaller_STRING_INT>("c2");
    DataBufferIOHandler io(record.data(), int(record.size()));
    // The object's record is loaded directly, without an engine record around it, and the callers
    // bind although their Function was not set here.
    f->Load(io, gltest::harnessSaveVersion);
    EXPECT_FALSE(io.HasFailed());
    EXPECT_EQ(f->CallInProgress.caller, c1);
    EXPECT_EQ(f->CallInProgress.value.GetLength(), 255);
    ASSERT_EQ(f->Queue.count, 1);
    // A length of 255 followed by all 300 bytes would put the leftover 45 bytes where the count
    // belongs, and this caller would come out wrong.
    EXPECT_EQ(f->Queue[0].caller, c2);
    GLStr text;
    text.Set(f->Queue[0].value.GetPureUcs2());
    EXPECT_EQ(Str(text), "next");
}

// ---- comparisons -----------------------------------------------------------------------------------------

TEST(CallStackEntryTest, EntriesCompareByCallerOnlyAndQueuesByLengthThenCallers) {
    IntFunction rig;
    FunctionCallerBase* c1 = rig.callers[0];
    FunctionCallerBase* c2 = rig.callers[1];
    GLPropertyValueProviderBase* entries = EntryProvider<FunctionCall_INT_INT>();
    const IntEntry a{c1, 1}, b{c1, 2}, other{c2, 1}, none{nullptr, 1};
    EXPECT_EQ(entries->Compare(&a, &b), 0);
    EXPECT_NE(entries->Compare(&a, &other), 0);
    EXPECT_NE(entries->Compare(&a, &none), 0);
    // The value 1 is ignored, so an entry without caller counts as the default.
    EXPECT_EQ(entries->Compare(&none, entries->GetDefaultValue()), 0);

    auto queueOf = [](std::vector<IntEntry> entries) {
        IntQueue queue;
        for (const IntEntry& e : entries)
            queue.add(e);
        return queue;
    };
    GLPropertyValueProviderBase* queues = QueueProvider<FunctionCall_INT_INT>();
    const IntQueue three = queueOf({a, a, other}), one = queueOf({a});
    const IntQueue threeOtherValues = queueOf({b, b, IntEntry{c2, 9}});
    const IntQueue threeOneDiffers = queueOf({a, other, other});
    const IntQueue empty;
    // The length difference decides first, counted as right minus left: 1 - 3 = -2, and 3 - 1 = 2
    // the other way round.
    EXPECT_EQ(queues->Compare(&three, &one), -2);
    EXPECT_EQ(queues->Compare(&one, &three), 2);
    EXPECT_EQ(queues->Compare(&three, &threeOtherValues), 0);
    // Lengths match and the middle position holds c1 against c2, which gives 1.
    EXPECT_EQ(queues->Compare(&three, &threeOneDiffers), 1);
    EXPECT_EQ(queues->Compare(&empty, queues->GetDefaultValue()), 0);
}

// ---- texts read back ----------------------------------------------------------------------------------

TEST(CallStackEntryTest, QueueTextsOfBracesAndCommasGiveTheEmptyQueueAndEntriesAreRefused) {
    IntFunction rig;
    GLPropertyValueProviderBase* queues = QueueProvider<FunctionCall_INT_INT>();
    for (const char* text : {"{ }", "{ , }", "{}", "", "{ {} , }"}) {
        bool error = true;
        std::string errorText;
        const IntQueue parsed = ParseText<IntQueue>(rig.engine, queues, text, error, errorText);
        EXPECT_EQ(parsed.count, 0) << text;
        EXPECT_FALSE(error) << text;
    }
    // The printed form of a waiting call has no parser: no entry, never one without caller.
    for (const char* text : {"{ c1 calls(1) }", "{c1 calls(1)}", "None", "{ } x"}) {
        bool error = false;
        std::string errorText;
        const IntQueue parsed = ParseText<IntQueue>(rig.engine, queues, text, error, errorText);
        EXPECT_EQ(parsed.count, 0) << text;
        EXPECT_TRUE(error) << text;
        // rfind with position 0 can match at the start alone, so this is a prefix check; the rest
        // of the message is not compared here.
        EXPECT_EQ(errorText.rfind("A queued call cannot be given as text : ", 0), 0u) << errorText;
    }

    bool error = false;
    std::string errorText;
    const IntEntry entry = ParseText<IntEntry>(rig.engine, EntryProvider<FunctionCall_INT_INT>(),
                                               "c1 calls(1)", error, errorText);
    EXPECT_EQ(entry.caller, nullptr);
    EXPECT_TRUE(error);
    EXPECT_EQ(errorText, "A queued call cannot be given as text : c1 calls(1)");
}

TEST(CallStackEntryTest, QueueTypeReadsItsLabelsExactlyAndLoadsOnlyListedBytes) {
    gltest::TestEngine engine;
    GLPropertyValueProviderBase* types = QueueTypeProvider<FunctionCall_INT_INT>();
    bool error = true;
    std::string errorText;
    // The value is the label's position in the list: STACK 0, QUEUE 1. Case matters, and an
    // unknown label gives INT_MIN with the error flag set.
    EXPECT_EQ(ParseText<int>(engine, types, "QUEUE", error, errorText), 1);
    EXPECT_FALSE(error);
    EXPECT_EQ(ParseText<int>(engine, types, "STACK", error, errorText), 0);
    EXPECT_EQ(ParseText<int>(engine, types, "queue", error, errorText), INT_MIN);
    EXPECT_TRUE(error);
    EXPECT_EQ(errorText,
              "Invalid enum value : queue\nEnum definition:\nStringListProvider([\"STACK\", \"QUEUE\"])");

    struct Case {
        const char* bytes;
        int value;
    };
    for (const Case& c : {Case{"00", 0}, Case{"01", 1}, Case{"02", INT_MIN}, Case{"ff", INT_MIN}}) {
        // 7 is neither a listed value nor the unset one, so it would show a load that wrote
        // nothing.
        int value = 7;
        Load(engine, types, c.bytes, &value);
        EXPECT_EQ(value, c.value) << c.bytes;
    }
    const int unset = INT_MIN;
    // INT_MIN saves as ff, and ff loads as INT_MIN, so an unset type survives a round trip.
    EXPECT_EQ(Saved(types, &unset, 0), "ff");
}

// ---- hardened loading ---------------------------------------------------------------------------------

TEST(CallStackEntryTest, LoadedEntriesWhoseCallerIsNoCallerOfTheFunctionsPairAreDropped) {
    // c3 (object 3) runs; c1 and c2 (objects 1 and 2) wait.
    IntFunction first;
    // c3 calls first and so runs; the queue then holds c2 followed by c1, newest first.
    first.Call(3, 3);
    first.Call(1, 1);
    first.Call(2, 2);
    const std::vector<unsigned char> bytes = gltest::SaveEngine(first.engine);

    // In the second engine objects 2 and 3 are a probe (no caller at all) and a caller of
    // another pair, or name no object.
    struct Case {
        const char* what;
        bool withOthers;
    };
    for (const Case& c :
         {Case{"a probe and a caller of another pair", true}, Case{"indices past the objects", false}}) {
        SCOPED_TRACE(c.what);
        gltest::TestEngine engine;
        // f and c1 keep indices 0 and 1, so c1's entry is the one that still resolves to a fitting
        // caller.
        auto* f = engine.Make<FunctionCall_INT_INT>("f");
        auto* c1 = engine.Make<FunctionCaller_INT_INT>("c1");
        if (c.withOthers) {
            engine.Make<gltest::HarnessProbe>("probe");
            engine.Make<FunctionCaller_INT_STRING>("other");
        }
        // A dropped entry does not fail the load. Index 3 no longer fits the running call, index 2
        // goes from the queue, and c1 with its value 1 is left.
        ASSERT_TRUE(gltest::LoadEngine(engine, bytes));
        EXPECT_EQ(f->CallInProgress.caller, nullptr);
        ASSERT_EQ(f->Queue.count, 1);
        EXPECT_EQ(f->Queue[0].caller, c1);
        EXPECT_EQ(f->Queue[0].value, 1);
    }
}

TEST(CallStackEntryTest, DataEndingInsideTheRecordFailsTheLoadAndNeverBindsObjectZero) {
    // Object 0 is an idle caller of the function: short data read as index 0 would name it.
    auto build = [](gltest::TestEngine& engine) {
        auto* idle = engine.Make<FunctionCaller_INT_INT>("c0");
        auto* f = engine.Make<FunctionCall_INT_INT>("f");
        idle->Function = f;
        for (const char* id : {"c2", "c3"})
            engine.Make<FunctionCaller_INT_INT>(id)->Function = f;
        return f;
    };
    gltest::TestEngine first;
    build(first);
    // c2's call runs and c3's waits, so the record holds both a running and a waiting caller for
    // the cuts to hit.
    fctest::SignalSlot(gltest::FindKey(first, "c2"), "Call", 2LL);
    fctest::SignalSlot(gltest::FindKey(first, "c3"), "Call", 3LL);
    const std::vector<unsigned char> bytes = gltest::SaveEngine(first);

    // The cut runs from the empty record up to one byte short of the full one, with a fresh engine
    // per round so that a failed load cannot affect the next.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        gltest::TestEngine engine;
        FunctionCall_INT_INT* f = build(engine);
        const std::vector<unsigned char> shortBytes(bytes.begin(), bytes.begin() + long(cut));
        EXPECT_FALSE(gltest::LoadEngine(engine, shortBytes));
        GLTarget* c0 = gltest::FindKey(engine, "c0");
        EXPECT_NE(f->CallInProgress.caller, c0);
        for (int i = 0; i < f->Queue.count; ++i)
            EXPECT_NE(f->Queue[i].caller, c0);
    }
}

// ---- a save in the middle of a call -----------------------------------------------------------------

TEST(CallStackEntryTest, ASaveTakenMidCallResumesTheCallAndServesTheWaitingCallsInOrder) {
    gltest::Snippet snippet({"FunctionCall_INT_INT", "FunctionCaller_INT_INT", "HarnessProbe"});
    snippet.Object("f", "FunctionCall_INT_INT");
    // The probes' ids become the event names, such as f:Called=2, which is how the log tells the
    // signals apart.
    snippet.Object("fCalled", "HarnessProbe", "f:Called");
    snippet.Connect("f", "Called", "fCalled", "Qo::s64");
    for (const std::string c : {"c1", "c2", "c3"}) {
        snippet.Object(c, "FunctionCaller_INT_INT").Property(c, "Function", "f");
        snippet.Object(c + "Calling", "HarnessProbe", c + ":calling");
        snippet.Object(c + "Return", "HarnessProbe", c + ":Return");
        snippet.Connect(c, "calling", c + "Calling", "Qo::s64");
        snippet.Connect(c, "Return", c + "Return", "Qo::s64");
    }

    std::vector<unsigned char> bytes;
    {
        gltest::TestEngine engine;
        ASSERT_EQ(gltest::LoadSnippet(engine, snippet), 0);
        // c1 runs with 1 while c2 and c3 wait with 2 and 3.
        for (long long n = 1; n <= 3; ++n)
            fctest::SignalSlot(gltest::FindKey(engine, "c" + std::to_string(n)), "Call", n);
        bytes = gltest::SaveEngine(engine);
    }
    // The event log is shared between engines, so the signals of the first one must go before the
    // check that loading emits nothing.
    fctest::ClearEvents();

    gltest::TestEngine engine;
    ASSERT_EQ(gltest::LoadSnippet(engine, snippet), 0);
    ASSERT_TRUE(gltest::LoadEngine(engine, bytes));
    auto* f = gltest::Find<FunctionCall_INT_INT>(engine, "f");
    std::vector<FunctionCaller_INT_INT*> callers;
    for (const char* c : {"c1", "c2", "c3"})
        callers.push_back(gltest::Find<FunctionCaller_INT_INT>(engine, c));
    EXPECT_EQ(f->CallInProgress.caller, callers[0]);
    // Running and waiting callers alike are marked with 1.
    for (FunctionCaller_INT_INT* caller : callers)
        EXPECT_EQ(caller->Called, 1);
    EXPECT_TRUE(fctest::Events().empty()) << "loading emits nothing";

    // Each Return answers the running caller, then starts the oldest waiting call. c1:calling is
    // absent from the list because that signal came before the save, and the third Return finds an
    // empty queue, so nothing follows c3:Return=30.
    fctest::SignalSlot(f, "Return", 10LL);
    fctest::SignalSlot(f, "Return", 20LL);
    fctest::SignalSlot(f, "Return", 30LL);
    EXPECT_EQ(fctest::Events(), (Lines{"c1:Return=10", "c2:calling=2", "f:Called=2", "c2:Return=20",
                                       "c3:calling=3", "f:Called=3", "c3:Return=30"}));
    EXPECT_EQ(f->CallInProgress.caller, nullptr);
    EXPECT_EQ(f->Queue.count, 0);
    for (FunctionCaller_INT_INT* caller : callers)
        EXPECT_EQ(caller->Called, 0);
    // Leaves the shared log empty for the next test.
    fctest::ClearEvents();
}

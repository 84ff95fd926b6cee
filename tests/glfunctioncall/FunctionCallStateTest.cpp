/*
 * Checks what function-call objects keep beyond a single call: the caller's reference to its
 * function, and the state that goes through save and load. References are tried both through the
 * snippet loader and directly through the property provider of the caller class, which also
 * compares and prints them. Save tests turn one object into bytes and either inspect them or load
 * them into a second engine whose objects stand in the same order but differ in type. Since a
 * saved reference is an object index, the order in which a test makes its objects is part of the
 * test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "glcore/support/SaveHarness.h"
#include "glcore/support/SnippetLoader.h"
#include "glfunctioncall/FunctionCallRig.h"

// Its own namespace: the suite is compiled a batch of files at a time.
namespace function_call_state_test {

namespace {

// Copies by stated length, so the text needs no terminator.
std::string Str(const GLStr& s) {
    return std::string(s.GetText(), size_t(s.GetLength()));
}

// One object's record at the harness's save version.
std::vector<unsigned char> SaveObject(GLTarget* object) {
    // The record must fit in these 256 bytes. The vector is cut to what was written, so an object
    // that writes nothing gives an empty vector, which the hot seat test relies on.
    std::vector<unsigned char> bytes(256);
    DataBufferIOHandler io(bytes.data(), int(bytes.size()));
    object->Save(io, gltest::harnessSaveVersion);
    bytes.resize(io.GetPosition());
    return bytes;
}

// The record is taken by value, so the handler works on a copy and the caller's bytes can be used
// again.
void LoadObject(GLTarget* object, std::vector<unsigned char> bytes) {
    DataBufferIOHandler io(bytes.data(), int(bytes.size()));
    object->Load(io, gltest::harnessSaveVersion);
    EXPECT_FALSE(io.HasFailed());
}

// Function is the fourth property of the caller's descriptor, the same position as its bit 3 in
// the saved bitmap. Reordering the properties would make this return the provider of another one.
GLPropertyValueProviderBase* FunctionProvider(GLTargetDesc* callerDesc) {
    return callerDesc->properties[3].provider;
}

// The reference a text gives, through the caller class's own provider.
GLTarget* ParseReference(GLEngine& engine, GLTargetDesc* callerDesc, const std::string& text, bool& error,
                         std::string& errorText) {
    GLPropertyValueProviderBase* provider = FunctionProvider(callerDesc);
    // The error belongs to the provider and outlives a Parse, so it is cleared first to keep an
    // earlier failure out of this result.
    provider->ClearError();
    GLTarget* const* parsed = static_cast<GLTarget* const*>(
        provider->Parse(&engine, Qo::PureString(text.data(), int(text.size()))));
    // Flag and text are copied out before the second ClearError, which leaves the provider without
    // an error for its next user.
    error = provider->GetErrorFlag() != 0;
    errorText = Str(provider->GetErrorText());
    provider->ClearError();
    // Parse hands back the address of a reference, so a key that finds nothing shows as a null
    // behind a valid pointer.
    return *parsed;
}

} // namespace

// ---- function references ----------------------------------------------------------------------

TEST(FunctionCallStateTest, EmptyNoneAndUnknownKeysGiveNoFunctionWithoutError) {
    gltest::TestEngine engine;
    gltest::Snippet snippet({"FunctionCall_INT_INT", "FunctionCaller_INT_INT"});
    snippet.Object("f", "FunctionCall_INT_INT");
    snippet.Object("a", "FunctionCaller_INT_INT").Property("a", "Function", "None");
    snippet.Object("b", "FunctionCaller_INT_INT").Text("b", "Function", "");
    snippet.Object("c", "FunctionCaller_INT_INT").Property("c", "Function", "nokey");
    // The control case: a key that exists does set the reference, so the nulls of a, b and c don't
    // come from a loader that skips the property.
    snippet.Object("d", "FunctionCaller_INT_INT").Property("d", "Function", "f");
    ASSERT_EQ(gltest::LoadSnippet(engine, snippet), 0);
    for (const char* key : {"a", "b", "c"})
        EXPECT_EQ(gltest::Find<FunctionCaller_INT_INT>(engine, key)->Function, nullptr) << key;
    EXPECT_EQ(gltest::Find<FunctionCaller_INT_INT>(engine, "d")->Function,
              gltest::Find<FunctionCall_INT_INT>(engine, "f"));

    for (const std::string text : {"", "None", "nokey"}) {
        // Starts as true so that the check below passes only if the parse really reported no
        // error.
        bool error = true;
        std::string errorText;
        EXPECT_EQ(ParseReference(engine, FunctionCaller_INT_INT::GetDescStatic(), text, error, errorText),
                  nullptr)
            << text;
        EXPECT_FALSE(error) << text;
    }
}

TEST(FunctionCallStateTest, AFunctionOfAnotherPairIsRefusedAtEveryDebugVersion) {
    for (int debugVersion : {0, 1, 2}) {
        SCOPED_TRACE(debugVersion);
        gltest::TestEngine engine(20, debugVersion);
        gltest::Snippet snippet({"FunctionCall_INT_INT", "FunctionCall_INT_FLOAT", "FunctionCaller_INT_FLOAT",
                                 "FunctionCaller_FLOAT_INT"});
        snippet.Object("ii", "FunctionCall_INT_INT");
        snippet.Object("if", "FunctionCall_INT_FLOAT");
        // This pair shares the argument type and differs in the result type alone.
        snippet.Object("wrong", "FunctionCaller_INT_FLOAT").Property("wrong", "Function", "ii");
        snippet.Object("right", "FunctionCaller_INT_FLOAT").Property("right", "Function", "if");
        // The same two types in the opposite order: the check has to compare argument with
        // argument and result with result, not just the set of types.
        snippet.Object("swapped", "FunctionCaller_FLOAT_INT").Property("swapped", "Function", "if");
        gltest::LoadSnippet(engine, snippet);
        EXPECT_EQ(gltest::Find<FunctionCaller_INT_FLOAT>(engine, "wrong")->Function, nullptr);
        EXPECT_EQ(gltest::Find<FunctionCaller_INT_FLOAT>(engine, "right")->Function,
                  gltest::Find<FunctionCall_INT_FLOAT>(engine, "if"));
        EXPECT_EQ(gltest::Find<FunctionCaller_FLOAT_INT>(engine, "swapped")->Function, nullptr);

        // Starts as false, the reverse of the value expected. Unlike an unknown key, a key that
        // names an object of the wrong type is an error, and its text gives both class names.
        bool error = false;
        std::string errorText;
        EXPECT_EQ(ParseReference(engine, FunctionCaller_INT_FLOAT::GetDescStatic(), "ii", error, errorText),
                  nullptr);
        EXPECT_TRUE(error);
        EXPECT_EQ(
            errorText,
            "Type mismatch !\nExpected type : FunctionCall_INT_FLOAT\nActual type : FunctionCall_INT_INT");
        EXPECT_EQ(ParseReference(engine, FunctionCaller_FLOAT_INT::GetDescStatic(), "if", error, errorText),
                  nullptr);
        EXPECT_EQ(
            errorText,
            "Type mismatch !\nExpected type : FunctionCall_FLOAT_INT\nActual type : FunctionCall_INT_FLOAT");
    }
}

TEST(FunctionCallStateTest, ALoadedReferenceToAFunctionOfAnotherPairIsNone) {
    // The function is the first object in both engines, so the saved index 0 finds an object in
    // the second one too, but of class FunctionCall_INT_INT. LoadObject expects no failure, so the
    // record still reads through and just the reference is dropped.
    gltest::TestEngine first;
    auto* function = first.Make<FunctionCall_INT_FLOAT>("f");
    auto* caller = first.Make<FunctionCaller_INT_FLOAT>("c");
    caller->Function = function;
    const std::vector<unsigned char> record = SaveObject(caller);

    // The same index names a function of another pair in the second engine.
    gltest::TestEngine second;
    second.Make<FunctionCall_INT_INT>("f");
    auto* loaded = second.Make<FunctionCaller_INT_FLOAT>("c");
    LoadObject(loaded, record);
    EXPECT_EQ(loaded->Function, nullptr);
}

TEST(FunctionCallStateTest, ReferencesCompareByPresenceThenById) {
    gltest::TestEngine engine;
    FunctionCall_INT_INT* fa = engine.Make<FunctionCall_INT_INT>("fa");
    FunctionCall_INT_INT* fb = engine.Make<FunctionCall_INT_INT>("fb");
    // Compare takes addresses of references, so "no function" is passed as the address of a null
    // pointer, not as a null argument.
    FunctionCall_INT_INT* none = nullptr;
    GLPropertyValueProviderBase* provider = FunctionProvider(FunctionCaller_INT_INT::GetDescStatic());
    // A missing function sorts after a present one; two present ones are ordered by id, "fa"
    // before "fb".
    EXPECT_EQ(provider->Compare(&none, &fa), 1);
    EXPECT_EQ(provider->Compare(&fa, &none), -1);
    EXPECT_EQ(provider->Compare(&fa, &fa), 0);
    EXPECT_EQ(provider->Compare(&none, &none), 0);
    EXPECT_LT(provider->Compare(&fa, &fb), 0);
    EXPECT_GT(provider->Compare(&fb, &fa), 0);
    EXPECT_EQ(Str(provider->ToString(&engine, &none)), "None");
    EXPECT_EQ(Str(provider->ToString(&engine, &fb)), "fb");
}

TEST(FunctionCallStateTest, ACallerWithoutAFunctionSavesNoFunction) {
    gltest::TestEngine engine;
    FunctionCall_INT_INT* function = engine.Make<FunctionCall_INT_INT>("f");
    FunctionCaller_INT_INT* caller = engine.Make<FunctionCaller_INT_INT>("c");
    // One bitmap byte for the four saved properties, every bit clear.
    EXPECT_EQ(SaveObject(caller), (std::vector<unsigned char>{0x00}));
    // The function was made first and has index 0, so its two index bytes are zero. Bit 3, giving
    // 0x08, is what tells this reference from having none.
    caller->Function = function;
    // Bit 3 and the function's 16-bit index.
    EXPECT_EQ(SaveObject(caller), (std::vector<unsigned char>{0x08, 0x00, 0x00}));
}

// ---- hot seat ---------------------------------------------------------------------------------

TEST(FunctionCallStateTest, HotseatSavesLeaveOutAFunctionWithSkipHotseatAndItsCallers) {
    fctest::IntRig rig(2);
    // A second function whose caller sets its own SkipHotseat, which plays no part.
    FunctionCall_INT_INT* other = rig.engine.Make<FunctionCall_INT_INT>("g");
    FunctionCaller_INT_INT* own = rig.engine.Make<FunctionCaller_INT_INT>("d");
    own->Function = other;
    own->SkipHotseat = true;
    // The flag on the function decides for its callers too: c1 and c2 never set their own, yet
    // their records come out empty below.
    rig.function->SkipHotseat = true;
    rig.engine.CreateResetList();

    // Before the save, c1 runs and c2 waits on f, while d runs on g. After the load g must show
    // its stored call and f must not.
    rig.Call(1, 1);
    rig.Call(2, 2);
    fctest::SignalSlot(own, "Call", 3LL);
    // The flag is looked up while saving, so it has to be set before the SaveObject calls and the
    // engine save that follow.
    rig.engine.userFlags.insert("HotseatSaveMode");
    EXPECT_TRUE(SaveObject(rig.function).empty()) << "an empty bitmap";
    EXPECT_TRUE(SaveObject(rig.Caller(1)).empty());
    EXPECT_FALSE(SaveObject(own).empty());
    EXPECT_FALSE(SaveObject(other).empty());

    const std::vector<unsigned char> player = gltest::SaveEngine(rig.engine);
    // Reset clears the calls on both functions, so a running call found on g later can come from
    // the load alone. The call by c2 then gives f a state that differs from the one at the time of
    // the save.
    rig.engine.Reset();
    rig.Call(2, 5);
    ASSERT_TRUE(gltest::LoadEngine(rig.engine, player));
    // Unchanged by the restore: the call made after the store is still the one in progress.
    EXPECT_EQ(rig.InProgress(), "c2");
    // Had f and its callers been restored, c1 would be running and the counts would be 1 and 1.
    EXPECT_EQ(rig.Counts(), (std::vector<long long>{0, 1}));
    // Restored.
    EXPECT_EQ(other->CallInProgress.caller, own);
    EXPECT_EQ(own->Called, 1);
    EXPECT_TRUE(own->SkipHotseat);

    // A whole-game save takes everything.
    rig.engine.userFlags.clear();
    // With the flag gone the same objects write records again, although SkipHotseat is still set
    // on the function.
    EXPECT_FALSE(SaveObject(rig.function).empty());
    EXPECT_FALSE(SaveObject(rig.Caller(1)).empty());
}

// ---- loaded entries ---------------------------------------------------------------------------

TEST(FunctionCallStateTest, LoadedEntriesWhoseCallerIsOfAnotherPairAreDropped) {
    gltest::TestEngine first;
    auto* function = first.Make<FunctionCall_INT_INT>("f");
    auto* running = first.Make<FunctionCaller_INT_INT>("c");
    auto* waiting = first.Make<FunctionCaller_INT_INT>("w");
    auto* waitingToo = first.Make<FunctionCaller_INT_INT>("v");
    // The first caller starts at once and the other two wait, so the record holds one running call
    // and the queue {v, w}, each with the value 4.
    for (FunctionCaller_INT_INT* caller : {running, waiting, waitingToo}) {
        caller->Function = function;
        fctest::SignalSlot(caller, "Call", 4LL);
    }
    ASSERT_EQ(function->Queue.count, 2);
    const std::vector<unsigned char> record = SaveObject(function);

    // Objects 1 and 3 are callers of other pairs in the second engine: a STRING return
    // handed a number, a STRING argument read from a number.
    gltest::TestEngine second;
    // Creation order has to match the first engine: f is 0, c is 1, w is 2 and v is 3. Only w has
    // the same class in both engines.
    auto* loaded = second.Make<FunctionCall_INT_INT>("f");
    second.Make<FunctionCaller_INT_STRING>("c");
    auto* same = second.Make<FunctionCaller_INT_INT>("w");
    second.Make<FunctionCaller_STRING_INT>("v");
    LoadObject(loaded, record);
    // The running call is dropped along with its caller, which leaves the function idle with w
    // still waiting.
    EXPECT_EQ(loaded->CallInProgress.caller, nullptr);
    ASSERT_EQ(loaded->Queue.count, 1);
    EXPECT_EQ(loaded->Queue[0].caller, same);

    // What is left is served as usual.
    fctest::ClearEvents();
    // With no call in progress this Return has no caller to go to, but it still starts the next
    // waiting entry, here w with its saved value 4.
    fctest::SignalSlot(loaded, "Return", 0LL);
    EXPECT_EQ(loaded->CallInProgress.caller, same);
    EXPECT_EQ(loaded->CallInProgress.value, 4);
}

} // namespace function_call_state_test

// The settings sections of the user profile: their records per version, the refusals, the
// change snapshots, start tips, the legacy layout's settings, the volume hand-over and a new
// owner.

#include "App/ShellSeams.h"
#include "App/UserProfile.h"
#include "App/UserProfileProcesses.h"
#include "App/UserProfileSeams.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "support/Environment.h"
#include "support/TestSupport.h"
#include "writers/ProfileWriter.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

using qotest::Bytes;
using qotest::ProfileImageBuilder;

namespace {

// Counts the calls and still forwards to the base class, so a test can check both how often a
// volume was handed over and which value volume() gives back afterwards.
class RecordingSound : public ProfileSeams::Sound {
public:
    int calls = 0;
    void setVolume(int type, float value) override {
        ++calls;
        ProfileSeams::Sound::setVolume(type, value);
    }
};

// Lets a test choose the answer. It starts as false, so start tips follow their ordinary counting
// until a test sets the flag.
class ScriptedPush : public ProfileSeams::PushManager {
public:
    bool startTipLast = false;
    bool lastMessageKeyIsStartTipKey() override { return startTipLast; }
};

// Non-default values in every settings section, so that a test sees which ones a load
// touched.
void setMarkers(UserProfile& p) {
    p.arcadeFXSection().values.popupScore = 77;
    p.sfxSection().values.musicVolume = 0.125f;
    p.settings3DSection().values.stereoDepth = 3.0f;
    p.tableHUDSection().values.safeframeX = 9;
    p.controlSection().values.arms = 99;
    p.controlSection().values.armSensitivity = 0.33f;
    // The AA markers differ from the values the test records carry: reserved7 is 7 here and 17 in
    // the record, tutorialDone 8 against 18, and so on up to reserved11 with 11 against 21. A
    // field's value after loading therefore tells where it came from.
    p.aaSection().values.reserved7 = 7;
    p.aaSection().values.tutorialDone = 8;
    p.aaSection().values.startupMessagePending = 9;
    p.aaSection().values.reserved10 = 10;
    p.aaSection().values.reserved11 = 11;
    // Only these two game-server numbers are marked. byteValue and value1 keep their initial 0,
    // which is why gsFields expects 0 for them but 55 and 56 for these when a record is too old to
    // hold them.
    p.gameServerSection().counter = 55;
    p.gameServerSection().value2 = 56;
}

// An image of one record (size: -1 for the data's), so that every other section keeps what
// it had.
Bytes imageWith(uint16_t id, uint16_t version, const Bytes& data, int64_t size = -1) {
    // Passing a size by hand lets the record claim a length other than that of its data, which the
    // size refusals need.
    return ProfileImageBuilder::profileImage(
        ProfileImageBuilder::payloadOf({qotest::profileRecord(id, version, data, size)}));
}

// Takes the data by value, so the caller's bytes stay as they were. The filler is 0xEE rather than
// zero so that a tail wrongly read as a field shows up as an odd value.
Bytes withTail(Bytes data, size_t extra) {
    data.insert(data.end(), extra, 0xEE);
    return data;
}

// Each test gets its own data folder, sound and push objects. The seams keep plain pointers to the
// last two, so those pointers must not outlive the fixture.
class ProfileSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The user key goes to the keychain in the data folder.
        env.set("XDG_DATA_HOME", data.path().c_str());
        ProfileSeams::setSound(&sound);
        ProfileSeams::setPushManager(&push);
    }
    // The seams, gSaveProcess and the process manager are globals that live on after a test. They
    // are cleared here, while sound and push still exist, so that the next test starts without a
    // dangling pointer or a leftover save.
    void TearDown() override {
        ProfileSeams::setSound(nullptr);
        ProfileSeams::setPushManager(nullptr);
        gSaveProcess = nullptr;
        PlatformLib::gProcessManager.Reset();
    }
    static void load(UserProfile& p, const Bytes& image) { p.setValuesFrom(image.data(), int(image.size())); }

    // Members are destroyed in reverse order, so env goes before the folder whose path was put
    // into XDG_DATA_HOME.
    qotest::TempDir data;
    qotest::Environment env;
    RecordingSound sound;
    ScriptedPush push;
};

// Each case loads one record into a fresh profile that already holds the markers. A field then
// ends in one of three states: the record's value when it was read, the marker when the version
// does not carry it, or the default when the record was refused and its section reset.
TEST_F(ProfileSettingsTest, RecordsAreReadPerVersionAndARefusalResetsOnlyItsSection) {
    qotest::ProfileArcadeFX fx;
    // A 2 checks that the flag counts as set only for exactly 1: ballTrailEnabled() must be false
    // here, while notices with 1 reads as true.
    fx.ballTrail = 2;
    fx.notices = 1;
    fx.popups = 5;
    // A stored threshold of 0 must come back as INT_MAX, not as 0.
    fx.majorThreshold = 0;
    qotest::ProfileControl control;
    // Gives each mode byte its position plus one, so a mix-up in the order is visible: modes[0] is
    // read back as arms with 1, modes[6] as the screen layout with 7 and modes[7] as reserved1
    // with 8.
    for (int i = 0; i < 8; ++i)
        control.modes[i] = uint8_t(i + 1);
    control.nudgeSensitivity = 0.25f;
    control.vibration = 0;
    control.touchNudgeFlags = 3;
    control.rumbleSensitivity = 0.5f;
    control.rumble = 1;
    control.armSensitivity = 0.75f;
    control.reserved = 4;
    // The second value packs a start tip: the low 32 bits are the tip's number and the high 32
    // bits its count, so 0x200000004 is tip 4 shown twice.
    qotest::ProfileAA aa{1, 0x200000004ull, 1234, 1, 2, 6, 17, 18, 19, 20, 21};
    qotest::ProfileGameServer gs{42, {"key", "b", "c"}, 5, 6, 7, 8};

    using Check = std::function<void(UserProfile&)>;
    const auto controlDefaults = [](UserProfile& p) {
        EXPECT_EQ(p.controlSection().values, UserProfileControlSection::Values());
    };
    const auto aaDefaults = [](UserProfile& p) {
        EXPECT_EQ(p.aaSection().values, UserProfileAASection::Values());
    };
    // upTo is the position of the last field the record holds, which is the version plus 2:
    // version 1 ends with the second text, version 2 adds the third, and version 6 ends with
    // value2 as field 8. From field 5 on, the test values equal their positions, so byteValue is 5
    // and value2 is 8.
    const auto gsFields = [](UserProfile& p, int upTo) {
        const UserProfileGameServerSection& s = p.gameServerSection();
        EXPECT_EQ(s.GetUserID(), 42u);
        EXPECT_EQ(std::string(s.GetUserKey().getText(), size_t(s.GetUserKey().getLength())), "key");
        // An older profile's key moves into the keychain.
        EXPECT_TRUE(s.GetStoredUserKey().isEmpty());
        EXPECT_EQ(s.GetText(2).getLength(), upTo >= 4 ? 1 : 0);
        EXPECT_EQ(s.byteValue, upTo >= 5 ? 5 : 0);
        EXPECT_EQ(s.counter, upTo >= 6 ? 6 : 55);
        EXPECT_EQ(s.value1, upTo >= 7 ? 7u : 0u);
        EXPECT_EQ(s.value2, upTo >= 8 ? 8u : 56u);
    };
    // The checks and images are built once, before the loop. Checks that capture by reference use
    // the lambdas above, which must stay in scope until the loop ends.
    struct Case {
        const char* name;
        Bytes image;
        Check check;
    } cases[] = {
        {"arcade fx: threshold 0, flags only for byte 1", imageWith(3, 1, fx.data()),
         [](UserProfile& p) {
             EXPECT_FALSE(p.ballTrailEnabled());
             EXPECT_TRUE(p.competitionNotifyEnabled());
             EXPECT_EQ(p.popupScore(), 5);
             EXPECT_EQ(p.majorPopupScore(), INT_MAX);
         }},
        {"arcade fx of another size", imageWith(3, 1, withTail(fx.data(), 1)),
         [](UserProfile& p) { EXPECT_EQ(p.arcadeFXSection().values, UserProfileArcadeFXSection::Values()); }},
        {"control v5 size 26", imageWith(8, 5, control.data(5)),
         [](UserProfile& p) {
             // Version 5 takes exactly 26 bytes. The next case gives it the 25 bytes of version 4,
             // one short, and the whole section falls back to its defaults.
             EXPECT_EQ(p.control_arms(), 1);
             EXPECT_EQ(p.control_screenLayout(), 7);
             EXPECT_EQ(p.controlSection().values.reserved1, 8);
             EXPECT_EQ(p.control_nudgeSensitivity(), 0.25f);
             EXPECT_FALSE(p.useVibration());
             EXPECT_EQ(p.control_touchNudgeFlags(), 3);
             EXPECT_EQ(p.control_rumbleSensitivity(), 0.5f);
             EXPECT_TRUE(p.useRumble());
             EXPECT_EQ(p.control_armSensitivity(), 0.75f);
             EXPECT_EQ(p.controlSection().values.reserved2, 4);
             // Only this section was read: the others kept their values.
             EXPECT_EQ(p.musicVolume(), 0.125f);
         }},
        {"control v5 size 25", imageWith(8, 5, control.data(4)),
         [&](UserProfile& p) {
             // The refusal replaces even the marked arms value of 99 with the default, while the
             // volume and popup markers in the other sections survive.
             controlDefaults(p);
             EXPECT_EQ(p.musicVolume(), 0.125f);
             EXPECT_EQ(p.popupScore(), 77);
         }},
        {"control v4 size 25", imageWith(8, 4, control.data(4)),
         [](UserProfile& p) {
             EXPECT_EQ(p.control_armSensitivity(), 0.75f);
             // Version 4 ends before the last byte, so the 4 set in control.reserved must not
             // appear.
             EXPECT_EQ(p.controlSection().values.reserved2, 0);
         }},
        {"control v3 size 21 keeps the flipper sensitivity", imageWith(8, 3, control.data(3)),
         [](UserProfile& p) {
             EXPECT_EQ(p.control_arms(), 1);
             EXPECT_EQ(p.control_rumbleSensitivity(), 0.5f);
             // The 21 bytes of version 3 have no arm sensitivity. The marker 0.33 stays, so an
             // accepted older record leaves the field alone instead of resetting it.
             EXPECT_EQ(p.control_armSensitivity(), 0.33f);
         }},
        {"control v3 size 25", imageWith(8, 3, control.data(4)), controlDefaults},
        {"control v2 of any size: rumble off", imageWith(8, 2, withTail(control.data(2), 7)),
         [](UserProfile& p) {
             // Version 2 has only a minimum size: seven surplus bytes are ignored here, but one
             // byte too few in the next case resets the section. Rumble ends up off with a
             // sensitivity of 0.05, although the control object above has it on with 0.5.
             EXPECT_EQ(p.control_arms(), 1);
             EXPECT_EQ(p.control_touchNudgeFlags(), 3);
             EXPECT_FALSE(p.useRumble());
             EXPECT_EQ(p.control_rumbleSensitivity(), 0.05f);
         }},
        {"control v2 cut short",
         imageWith(8, 2,
                   [&] {
                       Bytes d = control.data(2);
                       d.pop_back();
                       return d;
                   }()),
         controlDefaults},
        {"control v6", imageWith(8, 6, control.data(5)), controlDefaults},
        {"aa v7 size 41", imageWith(16, 7, aa.data(7)),
         [](UserProfile& p) {
             const UserProfileAASection::Values& v = p.aaSection().values;
             EXPECT_EQ(v.reserved1, 1);
             EXPECT_EQ(v.startTip, 0x200000004ull);
             EXPECT_EQ(v.ownerId, 1234);
             EXPECT_EQ(v.reserved6, 6u);
             EXPECT_EQ(v.tutorialDone, 18);
             EXPECT_EQ(v.reserved11, 21);
             EXPECT_TRUE(p.aaSection().IsChanged());
         }},
        {"aa v7 size 42", imageWith(16, 7, withTail(aa.data(7), 1)), aaDefaults},
        {"aa v6", imageWith(16, 6, aa.data(6)),
         [](UserProfile& p) {
             // Versions 5, 6 and 7 each add one field at the end. Version 6 lacks reserved11,
             // which keeps its marker 11; version 5 also lacks reserved10, and version 4
             // startupMessagePending as well.
             EXPECT_EQ(p.aaSection().values.reserved10, 20);
             EXPECT_EQ(p.aaSection().values.reserved11, 11);
         }},
        {"aa v5", imageWith(16, 5, aa.data(5)),
         [](UserProfile& p) {
             EXPECT_EQ(p.aaSection().values.startupMessagePending, 19);
             EXPECT_EQ(p.aaSection().values.reserved10, 10);
         }},
        {"aa v4", imageWith(16, 4, aa.data(4)),
         [](UserProfile& p) {
             EXPECT_EQ(p.aaSection().values.tutorialDone, 18);
             EXPECT_EQ(p.aaSection().values.startupMessagePending, 9);
         }},
        {"aa v3 keeps fields 7 to 11", imageWith(16, 3, withTail(aa.data(3), 5)),
         [](UserProfile& p) {
             // Version 3 accepts five surplus bytes but must not take them for the later fields:
             // reserved7 stays at its marker 7 instead of turning into 0xEE.
             const UserProfileAASection::Values& v = p.aaSection().values;
             EXPECT_EQ(v.ratingPrompt, 2);
             EXPECT_EQ(v.reserved6, 6u);
             EXPECT_EQ(v.reserved7, 7);
             EXPECT_EQ(v.tutorialDone, 8);
             EXPECT_EQ(v.reserved11, 11);
         }},
        {"aa v2", imageWith(16, 2, aa.data(3)), aaDefaults},
        {"aa v1 size 26", imageWith(16, 1, aa.data(1)),
         [](UserProfile& p) {
             // Version 1 must be exactly 26 bytes, and a 27th resets the section. Version 2 is
             // refused outright, even with the data that version 3 accepts.
             EXPECT_EQ(p.aaSection().values.ownerId, 1234);
             EXPECT_EQ(p.aaSection().values.tutorialDone, 8);
         }},
        {"aa v1 size 27", imageWith(16, 1, withTail(aa.data(1), 1)), aaDefaults},
        {"game server v1", imageWith(17, 1, gs.data(1)), [&](UserProfile& p) { gsFields(p, 3); }},
        {"game server v2", imageWith(17, 2, gs.data(2)), [&](UserProfile& p) { gsFields(p, 4); }},
        {"game server v3", imageWith(17, 3, gs.data(3)), [&](UserProfile& p) { gsFields(p, 5); }},
        {"game server v4", imageWith(17, 4, gs.data(4)), [&](UserProfile& p) { gsFields(p, 6); }},
        {"game server v5", imageWith(17, 5, gs.data(5)), [&](UserProfile& p) { gsFields(p, 7); }},
        {"game server v6", imageWith(17, 6, gs.data(6)), [&](UserProfile& p) { gsFields(p, 8); }},
        {"game server v9 size 40 read as v6", imageWith(17, 9, withTail(gs.data(6), 1)),
         [&](UserProfile& p) { gsFields(p, 8); }},
        {"game server v4 below its minimum", imageWith(17, 4, qotest::ProfileGameServer().data(4), 17),
         [](UserProfile& p) { EXPECT_EQ(p.gameServerSection().counter, 0); }},
        {"game server text running past the record",
         imageWith(17, 6,
                   [&] {
                       // The data is 39 bytes long, 34 fixed and 5 of text, so a key of 200 bytes
                       // cannot fit into it.
                       Bytes d = gs.data(6);
                       d[8] = 200; // the key's length
                       return d;
                   }()),
         [](UserProfile& p) {
             // The user ID comes before the broken key, yet it is 0 and not 42: a text that
             // overruns discards the whole section, including the marker in value2.
             EXPECT_EQ(p.gameServerSection().GetUserID(), 0u);
             EXPECT_EQ(p.gameServerSection().value2, 0u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserProfile p;
        // The markers must be set before loading. Set afterwards, they would overwrite what the
        // record supplied.
        setMarkers(p);
        load(p, c.image);
        c.check(p);
    }
}

TEST_F(ProfileSettingsTest, SavedRecordsMatchTheWriterAndLoadBackUnchanged) {
    UserProfile p;
    EXPECT_EQ(p.tableHudLayout(), 0x6010);
    p.setBallTrailEnabled(false);
    p.setMajorPopupScore(5000);
    p.setPhysicalSfxVolume(0.75f);
    p.settings3DSection().values.stereoDepth = 2.0f;
    p.setTableHudLayout(0x1234);
    p.setControl_nudge(19);
    p.SetControl_armSensitivity(0.5f);
    p.aaSection().values.ownerId = 99;
    p.gameServerSection().SetUserID(7);
    ASSERT_TRUE(p.gameServerSection().SetUserKey("secret"));
    p.write_();
    ASSERT_TRUE(gSaveProcess);
    const PlatformLib::DataBuffer& saved = *gSaveProcess->GetBuffer();
    // Copies the bytes out, because saved refers to the buffer held by the save process and
    // gSaveProcess is dropped on the next line.
    const Bytes image(saved.GetData(), saved.GetData() + saved.GetLength());
    gSaveProcess = nullptr;

    // The expected image comes from the test's own writer. Only the fields changed above are set
    // here, so the byte comparison also pins the defaults and the sections that were not touched.
    ProfileImageBuilder expected;
    qotest::ProfileArcadeFX fx;
    fx.ballTrail = 0;
    fx.majorThreshold = 5000;
    qotest::ProfileVolumes volumes;
    volumes.physical = 0.75f;
    qotest::Profile3D stereo;
    stereo.depth = 2.0f;
    qotest::ProfileHud hud;
    hud.layout = 0x1234;
    qotest::ProfileControl control;
    // Index 1 is the nudge mode, matching setControl_nudge(19) above.
    control.modes[1] = 19;
    control.armSensitivity = 0.5f;
    qotest::ProfileAA aa;
    aa.owner = 99;
    qotest::ProfileGameServer gs;
    // The key went to the keychain: the record's field stays empty.
    gs.userId = 7;
    expected.setSectionData(3, fx.data());
    expected.setSectionData(4, volumes.data());
    expected.setSectionData(5, stereo.data());
    expected.setSectionData(7, hud.data());
    expected.setSectionData(8, control.data());
    expected.setSectionData(16, aa.data());
    expected.setSectionData(17, gs.data());
    EXPECT_EQ(image, expected.image());
    // Saving takes a new snapshot, so the sections edited above no longer count as changed.
    for (int i = 2; i < p.sectionCount(); ++i)
        EXPECT_FALSE(p.section(i)->IsChanged()) << i;

    UserProfile back;
    load(back, image);
    EXPECT_EQ(back.arcadeFXSection().values, p.arcadeFXSection().values);
    EXPECT_EQ(back.sfxSection().values, p.sfxSection().values);
    EXPECT_EQ(back.settings3DSection().values, p.settings3DSection().values);
    EXPECT_EQ(back.tableHUDSection().values, p.tableHUDSection().values);
    EXPECT_EQ(back.controlSection().values, p.controlSection().values);
    EXPECT_EQ(back.aaSection().values, p.aaSection().values);
    EXPECT_EQ(back.gameServerSection().GetUserID(), 7u);
    // The record's key field was empty, so "secret" can only have come back from the keychain.
    const Qo::String key = back.gameServerSection().GetUserKey();
    EXPECT_EQ(std::string(key.getText(), size_t(key.getLength())), "secret");
    // The AA and game-server snapshots come only from saving: values loaded away from the
    // defaults are written again.
    EXPECT_TRUE(back.aaSection().IsChanged());
    EXPECT_TRUE(back.gameServerSection().IsChanged());
    // The control section, in contrast, treats loaded values as its saved state.
    EXPECT_FALSE(back.controlSection().IsChanged());
}

TEST_F(ProfileSettingsTest, GameServerChangesCountOnlyForTheCredentialsAndTextsStayWithinTheRecord) {
    UserProfileGameServerSection s(17);
    // These four fields take no part in the change check; setting a text does.
    s.counter = 3;
    s.value1 = 4;
    s.value2 = 5;
    s.byteValue = 6;
    EXPECT_FALSE(s.IsChanged());
    ASSERT_TRUE(s.SetText(2, "third"));
    EXPECT_TRUE(s.IsChanged());
    // The fixed part is 34 bytes, and "third" adds its five characters; the two empty texts add
    // nothing more.
    EXPECT_EQ(s.GetDataSize(), 34 + 5);

    const std::string longKey(256, 'k');
    s.SetUserID(9);
    ASSERT_TRUE(s.SetUserKey("old"));
    // 255 characters is the limit. A longer key is refused whole, not cut, and the previous key
    // stays in place.
    EXPECT_FALSE(s.SetUserKey(Qo::PureString(longKey.c_str(), 256)));
    EXPECT_EQ(std::string(s.GetUserKey().getText(), 3), "old");
    EXPECT_TRUE(s.SetUserKey(Qo::PureString(longKey.c_str(), 255)));
    EXPECT_EQ(s.GetUserKey().getLength(), 255);

    s.ClearSensitiveData();
    EXPECT_EQ(s.GetUserKey().getLength(), 0);
    EXPECT_EQ(s.counter, 0);
    EXPECT_EQ(s.value1, 0u);
    // value2 is not among the cleared fields, so its 5 survives while the key, counter and value1
    // go.
    EXPECT_EQ(s.value2, 5u);
}

TEST_F(ProfileSettingsTest, StartTipsShowUpToTheirCountAndNewerTipsStartAgain) {
    UserProfile p;
    // The second argument is how often the tip may be shown: twice here, so the third request is
    // refused. Tip 3 is then refused without having been shown, because a higher number is already
    // recorded.
    EXPECT_TRUE(p.checkStartTip(4, 2));
    EXPECT_TRUE(p.checkStartTip(4, 2));
    EXPECT_FALSE(p.checkStartTip(4, 2));
    EXPECT_FALSE(p.checkStartTip(3, 2));
    const uint64_t shownTwice = p.aaSection().values.startTip;
    // A count of -1 shows the tip even though its two showings are used up, and it leaves the
    // stored number and count untouched.
    EXPECT_TRUE(p.checkStartTip(4, -1));
    EXPECT_EQ(p.aaSection().values.startTip, shownTwice);
    // A higher number replaces the stored tip and restarts the count, giving 1 in the high half
    // and 5 in the low half.
    EXPECT_TRUE(p.checkStartTip(5, 2));
    EXPECT_EQ(p.aaSection().values.startTip, (uint64_t(1) << 32) | 5u);
    // While the push manager reports a start tip key, even the newer tip 6 is refused, and nothing
    // is recorded for it.
    push.startTipLast = true;
    EXPECT_FALSE(p.checkStartTip(6, 2));
    EXPECT_EQ(p.aaSection().values.startTip, (uint64_t(1) << 32) | 5u);
}

TEST_F(ProfileSettingsTest, LegacyLayoutFillsTheSettingsSections) {
    struct Case {
        uint32_t version, options;
    } cases[] = {{10, 0x00050114u}, {12, 0x00050114u}, {12, 0x00000000u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " options " << c.options);
        UserProfile p;
        load(p, ProfileImageBuilder::profileImage(qotest::legacyProfilePayload(c.version, c.options, {})));
        // The options word decides vibration, ball trail, notices, popups and flags. The other
        // control values and the volumes are expected to be the same whether it is set or zero.
        const bool on = c.options != 0;
        EXPECT_EQ(p.control_arms(), 1);
        EXPECT_EQ(p.control_viewMode(), 5);
        EXPECT_EQ(p.control_nudgeSensitivity(), 0.5f);
        EXPECT_EQ(p.control_slowMotion(), 6);
        EXPECT_EQ(p.control_screenLayout(), 7);
        EXPECT_EQ(p.useVibration(), on);
        EXPECT_EQ(p.sfxVolume(), 1.0f);
        EXPECT_EQ(p.musicVolume(), 1.0f);
        EXPECT_EQ(p.ballTrailEnabled(), on);
        EXPECT_EQ(p.competitionNotifyEnabled(), on);
        EXPECT_EQ(p.popupScore(), on ? 1 : 0);
        // With the options at zero the threshold reads as 0 here, unlike the 0 in an arcade fx
        // record, which reads as INT_MAX.
        EXPECT_EQ(p.majorPopupScore(), on ? 1000000 : 0);
        EXPECT_EQ(p.flagsSection().GetFlags(), on ? 5u : 0u);
        EXPECT_EQ(p.safeframeX(), 8);
        EXPECT_EQ(p.safeframeY(), 9);
        EXPECT_EQ(p.tableHudLayout(), 0x1234);
        // Start tips entered the legacy layout with version 11, so the version 10 case leaves the
        // field at 0.
        EXPECT_EQ(p.aaSection().values.startTip, c.version >= 11 ? 0x0102030405060708ull : 0u);
        EXPECT_EQ(p.aaSection().values.ownerId, 42);
    }
}

TEST_F(ProfileSettingsTest, ChangedVolumeReachesTheSoundManagerOnce) {
    UserProfile p;
    p.process(0.01f);
    // The first pass hands over all three volumes. The second finds nothing changed and adds no
    // call.
    EXPECT_EQ(sound.calls, 3);
    p.process(0.01f);
    EXPECT_EQ(sound.calls, 3);
    p.setMusicVolume(0.25f);
    p.process(0.01f);
    p.process(0.01f);
    // One change followed by two passes gives a single further call, for type 2, the music volume.
    EXPECT_EQ(sound.calls, 4);
    EXPECT_EQ(sound.volume(2), 0.25f);
    EXPECT_EQ(sound.volume(0), 0.5f);
}

TEST_F(ProfileSettingsTest, NewOwnerClearsTablesAASecretsAndPendingScores) {
    UserProfile p;
    p.aaSection().values.ownerId = 5;
    p.aaSection().values.reserved1 = 17;
    p.tableNodeAlt(3)->bestScore = 1000;
    p.scoreList().AddEntry(1, 10, nullptr, 0);
    // Adding the entry marks the list as changed. Clearing the flag by hand lets the later checks
    // tell whether ChangeUserID touched the list.
    p.scoreList().changed = false;
    p.gameServerSection().SetUserID(77);
    ASSERT_TRUE(p.gameServerSection().SetUserKey(Qo::PureString("key")));

    // Passing the current owner again must be a no-op, or a repeated login would wipe the player's
    // results.
    p.ChangeUserID(5);
    EXPECT_EQ(p.gameServerSection().GetUserID(), 77u);
    EXPECT_EQ(p.aaSection().values.reserved1, 17);
    EXPECT_EQ(p.tableNodeAlt(3)->bestScore, 1000);
    EXPECT_EQ(p.scoreList().GetCount(), 1);
    EXPECT_FALSE(p.scoreList().IsChanged());

    p.ChangeUserID(6);
    EXPECT_EQ(p.gameServerSection().GetUserID(), 0u) << "the previous player's credentials go";
    EXPECT_TRUE(p.gameServerSection().GetUserKey().isEmpty());
    EXPECT_EQ(p.aaSection().values.ownerId, 6);
    EXPECT_EQ(p.aaSection().values.reserved1, 0);
    EXPECT_EQ(p.tableNodeAlt(3)->bestScore, 0);
    EXPECT_EQ(p.scoreList().GetCount(), 0);
    // The emptied list has to count as changed so that the removal is saved too.
    EXPECT_TRUE(p.scoreList().IsChanged());
}

TEST_F(ProfileSettingsTest, TheFirstOwnerKeepsTheGuestCredentialsMadeBeforeIt) {
    UserProfile p;
    // An owner of -1 means that none has been set yet. Going from -1 to 6 keeps the credentials,
    // whereas the test above, going from 5 to 6, drops them.
    ASSERT_EQ(p.aaSection().values.ownerId, -1);
    p.gameServerSection().SetUserID(77);
    ASSERT_TRUE(p.gameServerSection().SetUserKey(Qo::PureString("key")));
    p.ChangeUserID(6);
    EXPECT_EQ(p.aaSection().values.ownerId, 6);
    EXPECT_EQ(p.gameServerSection().GetUserID(), 77u);
    EXPECT_FALSE(p.gameServerSection().GetUserKey().isEmpty());
}

TEST_F(ProfileSettingsTest, LaunchResetsTheChosenScreenOrientation) {
    // This test uses the global userProfile, since resetScreenOrientation() takes no profile and
    // works on that one.
    userProfile.aaSection().values.screenOrientation = 3;
    Seams::PlayerData().resetScreenOrientation();
    EXPECT_EQ(userProfile.aaSection().values.screenOrientation, 0);
}

} // namespace

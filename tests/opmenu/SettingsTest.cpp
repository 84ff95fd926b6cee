// Settings, presets, the settings handler and bookings on the demo table's "settings"
// fragment.

#include "App/TableInfo.h"
#include "App/UserProfile.h"
#include "Events/TelemetrySeams.h"
#include "Table/TableLog.h"
#include "ZIvozo/MOK/OperatorMenu/BookingInterfaces.h"
#include "ZIvozo/MOK/OperatorMenu/Setting.h"
#include "ZIvozo/MOK/OperatorMenu/SettingsHandler.h"
#include "opmenu/OpMenuFixture.h"
#include "support/FileSystemSupport.h"
#include "support/LogLines.h"
#include "writers/ProfileWriter.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace omtest {
namespace {

using Lines = std::vector<std::string>;

// One char per unit, so the result is right for ASCII only; the texts compared through it hold
// nothing else.
std::string Utf8(const GLUcs2& text) {
    std::string out;
    for (int i = 0; i < text.GetLength(); ++i)
        out += char(text.GetText()[i]);
    return out;
}

class SettingsTest : public OpMenuTest {
protected:
    // The list is set after the base set-up, which might fill it, and before Start, which loads
    // the table from it.
    void SetUp() override {
        OpMenuTest::SetUp();
        fragments = {"physics", "opmenu", "settings"};
    }
    // The profile outlives the test: what the table committed (also at its shutdown) goes.
    void TearDown() override {
        // The id must be read before the base class takes the table down. It stays -1 when a test
        // never got as far as a table, and then no profile node is touched.
        const int contextId = table && table->GetTableInfo() ? int(table->GetTableInfo()->contextId) : -1;
        OpMenuTest::TearDown();
        if (contextId >= 0)
            if (sTableNodeBase* node = userProfile.tableNodeAlt(contextId))
                node->savedState = PlatformLib::RCOReference<DataBuffer>();
    }

    // These lookups dereference what Find returns, so they may be used only after Start and only
    // with keys the fragments define.
    SettingsHandler& Handler() { return *Find<SettingsHandler>("st_handler"); }
    Setting& S(const std::string& key) { return *Find<Setting>(key); }
    Booking& B(const std::string& key) { return *Find<Booking>(key); }
    // Gives direct access to a stored value, growing the group when the index is not there yet.
    // Writing through it passes the handler by: no event is raised and the other group stays as it
    // is.
    BookingValue& Slot(const char* group, int i) {
        PermanentStorageGroup* g = table->GetPermanentStorage()->GetSettings(Qo::PureString(group));
        g->Grow(i + 1);
        return g->values[i];
    }
    // "setted" lines since the last call: "st_s1.setted=2".
    Lines Setted() {
        Lines out;
        for (const gltest::ProbeEntry& e : gltest::HarnessProbe::Log())
            out.push_back(e.object + "=" + e.value);
        gltest::HarnessProbe::Log().clear();
        return out;
    }
    // Opens the menu with the focus on the element.
    void FocusOn(const std::string& key) {
        // The focus is written directly, without walking the menus, and one frame is run so that
        // the element is drawn. The sounds and signals this caused are dropped last, so a test
        // starts with empty lists.
        Open();
        Menu().focus = Node(key);
        Frame();
        Sounds();
        Setted();
    }
};

TEST_F(SettingsTest, HandlerNumbersSettingsAndBookingsAndSortsTheStatistics) {
    Start();
    // A fatal assertion inside Start leaves only Start, not the test. This check ends the test
    // before it uses a table that was not built.
    ASSERT_FALSE(HasFatalFailure());
    // Settings and bookings are numbered apart, each from 0, and the number is the index of the
    // value in its storage group.
    EXPECT_EQ(S("st_s1").storageIndex, 0);
    EXPECT_EQ(S("st_s2").storageIndex, 1);
    EXPECT_EQ(S("st_free").storageIndex, 2);
    const char* const bookings[] = {"st_b1", "st_b2", "st_b3", "st_b4", "st_b5", "st_b6", "st_b7"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(B(bookings[i]).storageIndex, i);
        EXPECT_EQ(B(bookings[i]).handler, &Handler());
    }
    // Ranks 2, 0, 1 and unset: the list is B3 then B1.
    ASSERT_EQ(Handler().GetStatsNum(), 2);
    EXPECT_EQ(Handler().stats[0], &B("st_b3"));
    EXPECT_EQ(Handler().stats[1], &B("st_b1"));
    EXPECT_EQ(table->GetStatsNum(), 2);
}

TEST_F(SettingsTest, AFreshProfileHoldsFactoryValuesAndBookingDefaults) {
    Start();
    ASSERT_FALSE(HasFatalFailure());
    // The factory choices are 2, 1 and 1. The tests below recognise a return to factory settings
    // by these numbers.
    EXPECT_EQ(Slot("settings", 0), BookingValue(2LL));
    EXPECT_EQ(Slot("settings", 1), BookingValue(1LL));
    EXPECT_EQ(Slot("settings", 2), BookingValue(1LL));
    for (const char* group : {"booking", "perm_booking"}) {
        EXPECT_EQ(Slot(group, 0).type, BookingValue::Type_Int);
        EXPECT_EQ(Slot(group, 2).type, BookingValue::Type_Float);
        EXPECT_EQ(Slot(group, 2).value, 0.0f);
        EXPECT_EQ(Slot(group, 3).type, BookingValue::Type_Str);
        // Slots 4 and 5 belong to the bookings that are computed from others. They hold the lowest
        // float and not 0, and resets pass over them.
        EXPECT_EQ(Slot(group, 4).value, bookingLowestFloat);
        EXPECT_EQ(Slot(group, 5).value, bookingLowestFloat);
    }
    EXPECT_EQ(S("st_s1").GetAct(), 2);
}

TEST_F(SettingsTest, ResetAppliesEverySettingAndForcedFactoryLeavesTheStoredChoice) {
    Start();
    ASSERT_FALSE(HasFatalFailure());
    // Both differ from their factory choices, 2 and 1, so the lines after the reset show whether
    // the stored or the factory value was applied.
    S("st_s1").Set(0);
    S("st_free").Set(0);
    Setted();
    table->Reset();
    EXPECT_EQ(Setted(), (Lines{"st_s1.setted=0", "st_s2.setted=1", "st_free.setted=0"}));
    EXPECT_FALSE(table->IsFactorySettings() && Menu().IsFactorySettings());
    // Forcing changes what is applied, not what is stored: st_s1 now reports 2 while its slot
    // still holds 0. The free setting takes no part and goes on reporting its stored 0.
    Menu().SetForceFactory();
    table->Reset();
    EXPECT_EQ(Setted(), (Lines{"st_s1.setted=2", "st_s2.setted=1", "st_free.setted=0"}));
    EXPECT_EQ(Slot("settings", 0), BookingValue(0LL));
}

TEST_F(SettingsTest, PresetsSetEverySettingAndCommitOnce) {
    Start();
    ASSERT_FALSE(HasFatalFailure());
    // Moved away from its factory choice 1, so a preset that leaves it alone (0) can be told from
    // one that resets it (1).
    S("st_free").Set(0);
    sTableNodeBase* node = userProfile.tableNodeAlt(table->GetTableInfo()->contextId);
    // Emptied so that a stored state found after the preset proves that the preset committed.
    node->savedState = PlatformLib::RCOReference<DataBuffer>();
    Setted();
    PreSetter* presetter = Find<PreSetter>("st_presetter");
    presetter->OnresetHardSettings();
    // The free setting's "Hard" is -1: only re-applied.
    EXPECT_EQ(Setted(), (Lines{"st_s1.setted=0", "st_s2.setted=2", "st_free.setted=0"}));
    EXPECT_TRUE(node->savedState);
    EXPECT_FALSE(Menu().IsFactorySettings());

    node->savedState = PlatformLib::RCOReference<DataBuffer>();
    // This preset does reach the free setting, taking it from 0 back to 1; after it the menu
    // reports factory settings again.
    presetter->OnresetFactorySettings();
    EXPECT_EQ(Setted(), (Lines{"st_s1.setted=2", "st_s2.setted=1", "st_free.setted=1"}));
    EXPECT_TRUE(node->savedState);
    EXPECT_TRUE(Menu().IsFactorySettings());

    // An unset preset: a setting takes choice 0, the free setting keeps its value.
    presetter->OnresetEasySettings();
    EXPECT_EQ(Setted(), (Lines{"st_s1.setted=2", "st_s2.setted=0", "st_free.setted=1"}));
}

TEST_F(SettingsTest, EditingStoresOnEnterConfirmsAndDiscardsOnBack) {
    FocusOn("st_s1");
    ASSERT_FALSE(HasFatalFailure());
    sTableNodeBase* node = userProfile.tableNodeAlt(table->GetTableInfo()->contextId);
    EXPECT_TRUE(Page("setting_browse"));
    Press(enterBit);
    EXPECT_EQ(S("st_s1").editState, 1);
    // Labels at 0 and 2 only: Right 2 -> 0 -> 2, Left from 0 -> 2.
    Press(rightBit);
    EXPECT_EQ(S("st_s1").GetAct(), 0);
    EXPECT_TRUE(Page("setting_edit_off"));
    Press(rightBit);
    EXPECT_EQ(S("st_s1").GetAct(), 2);
    // From 2, Right wraps to 0 and Left wraps back to 2, so the two presses cancel out.
    Press(rightBit);
    Press(leftBit);
    EXPECT_EQ(S("st_s1").GetAct(), 2);
    Press(leftBit);
    EXPECT_EQ(S("st_s1").GetAct(), 0);
    // Back discards silently.
    Press(backBit);
    EXPECT_EQ(S("st_s1").editState, 0);
    EXPECT_EQ(S("st_s1").GetAct(), 2);
    EXPECT_TRUE(Setted().empty());

    Press(enterBit);
    Press(rightBit);
    // Cleared just before Enter, so the state found below must come from this one store.
    node->savedState = PlatformLib::RCOReference<DataBuffer>();
    Sounds();
    // Every commit asks the profile for one more write.
    const float writesBefore = userProfile.autosaveCountdown;
    Press(enterBit);
    EXPECT_EQ(userProfile.autosaveCountdown - writesBefore, 1.0f);
    EXPECT_EQ(Setted(), (Lines{"st_s1.setted=0"}));
    EXPECT_EQ(Slot("settings", 0), BookingValue(0LL));
    EXPECT_TRUE(node->savedState);
    EXPECT_TRUE(Page("setting_saving_new"));
    // In the confirmation Right and Enter do nothing, Left steps without storing.
    Press(rightBit);
    Press(enterBit);
    EXPECT_EQ(S("st_s1").GetAct(), 0);
    Press(leftBit);
    EXPECT_EQ(S("st_s1").GetAct(), 2);
    EXPECT_EQ(Slot("settings", 0), BookingValue(0LL));
    // Long enough for the confirmation to run out. It leads back to editing, state 1, and not to
    // browsing.
    Frames(96);
    EXPECT_EQ(S("st_s1").editState, 1);
    const Lines sounds = Sounds();
    // Counted instead of comparing the whole list, because the other presses may add sounds. One
    // save sound shows that the second Enter did not save.
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "om_snd_save"), 1);
    EXPECT_TRUE(Setted().empty());
}

TEST_F(SettingsTest, TheFactoryChoiceShowsItsMarkAndItsConfirmation) {
    FocusOn("st_s2");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(Page("setting_factory_mark"));
    // The first Enter starts editing and the second stores the unchanged choice. As that is the
    // factory choice, the confirmation differs from the one for a new value.
    Press(enterBit);
    Press(enterBit);
    EXPECT_TRUE(Page("setting_factory_confirmation"));
}

TEST_F(SettingsTest, ResetBookingsKeepsAllTimeValuesAndSkipsComputedBookings) {
    Start();
    ASSERT_FALSE(HasFatalFailure());
    // SetBooking writes 7 into both groups, so the two resets can be told apart by which of them
    // is cleared.
    Handler().SetBooking(&B("st_b1"), BookingValue(7LL));
    // Written past the handler to give the computed booking's slot a value that a reset would
    // visibly change.
    Slot("booking", 4) = BookingValue(3.0f);
    Menu().ResetBookings();
    EXPECT_EQ(Slot("booking", 0), BookingValue(0LL));
    EXPECT_EQ(Slot("perm_booking", 0), BookingValue(7LL));
    EXPECT_EQ(Slot("booking", 4), BookingValue(3.0f));
    // With true the all-time values go as well, which ResetBookings left at 7.
    Handler().Reset(true);
    EXPECT_EQ(Slot("perm_booking", 0), BookingValue(0LL));
}

// The values are kept as integers, so fractions and texts are not preserved; the tests compare
// only integer bookings through it.
struct Change {
    std::string name;
    long long before, after;
};

// Registers itself on construction with a delegate bound to this very object, so it has to stay
// where it was made while changes are being raised.
class ChangeRecorder {
public:
    explicit ChangeRecorder(SettingsHandler& h)
        : handler(
              h.bookingChanged,
              SettingsHandler::ChangeEvent::Delegate::create<ChangeRecorder, &ChangeRecorder::On>(*this)) {}
    void On(const Qo::PureString& name, const BookingValue& before, const BookingValue& after) {
        // The text is copied by its length, since nothing here says that it ends with a zero.
        changes.push_back(
            {std::string(name.getText(), size_t(name.getLength())), before.AsInt(), after.AsInt()});
    }
    // Declared before the handler and so constructed first: the list exists by the time the
    // delegate is registered.
    std::vector<Change> changes;
    PlatformLib::EventHandler<void(const Qo::PureString&, const BookingValue&, const BookingValue&)> handler;
};

TEST_F(SettingsTest, UpdatesChangeBothValuesAndRaiseTheEvent) {
    Start();
    ASSERT_FALSE(HasFatalFailure());
    ChangeRecorder recorder(Handler());
    Slot("booking", 0) = BookingValue(41LL);
    Slot("perm_booking", 0) = BookingValue(41LL);
    Handler().IncBooking(&B("st_b1"));
    EXPECT_EQ(Slot("booking", 0), BookingValue(42LL));
    EXPECT_EQ(Slot("perm_booking", 0), BookingValue(42LL));
    // The two values now differ, which shows that each is raised from its own number: 5 becomes 6
    // and 41 becomes 42.
    Slot("booking", 0) = BookingValue(5LL);
    Slot("perm_booking", 0) = BookingValue(41LL);
    Handler().IncBooking(&B("st_b1"));
    EXPECT_EQ(Slot("booking", 0), BookingValue(6LL));
    // A smaller maximum changes nothing and still raises the event.
    Handler().MaxBooking(&B("st_b1"), BookingValue(3LL));
    EXPECT_EQ(Slot("perm_booking", 0), BookingValue(42LL));
    ASSERT_EQ(recorder.changes.size(), 3u);
    // The event names the booking by its entry name, not by its key st_b1.
    EXPECT_EQ(recorder.changes[0].name, "GAMES");
    EXPECT_EQ(recorder.changes[0].before, 41);
    EXPECT_EQ(recorder.changes[0].after, 42);
    // The pair comes from the all-time value: the one since the reset is 6 at this point, yet the
    // event reports 42.
    EXPECT_EQ(recorder.changes[2].before, 42);
    EXPECT_EQ(recorder.changes[2].after, 42);

    // 1.5 added to the integer 2: the float 3.5, shown as 4.
    Slot("booking", 1) = BookingValue(2LL);
    Slot("perm_booking", 1) = BookingValue(2LL);
    // Adding a float turns an integer booking into a float one, so the stored sum keeps its
    // fraction and only the displayed text is rounded.
    Handler().AddBooking(&B("st_b2"), BookingValue(1.5f));
    EXPECT_EQ(Slot("booking", 1).type, BookingValue::Type_Float);
    EXPECT_EQ(Slot("perm_booking", 1).value, 3.5f);
    EXPECT_EQ(Utf8(B("st_b2").GetValue()), "4");
    // A string: concatenation.
    Handler().AddBooking(&B("st_b1"), BookingValue(GLUcs2(BookingText::Ascii("x"))));
    EXPECT_EQ(Utf8(Slot("booking", 0).AsStr()), "6x");

    // An unnumbered booking is not updated.
    Booking loose;
    Handler().SetBooking(&loose, BookingValue(1LL));
    EXPECT_EQ(recorder.changes.size(), 5u);
}

TEST_F(SettingsTest, ComputedBookingsShowPercentAndAverage) {
    Start();
    ASSERT_FALSE(HasFatalFailure());
    SettingsHandler& h = Handler();
    // st_b6 shows st_b2 as a share of st_b1: 3 of 40 is 7.5 percent, with the whole part padded to
    // two digits.
    h.SetBooking(&B("st_b2"), BookingValue(3LL));
    h.SetBooking(&B("st_b1"), BookingValue(40LL));
    EXPECT_EQ(Utf8(B("st_b6").GetValue()), "07.50%");
    h.SetBooking(&B("st_b2"), BookingValue(40LL));
    EXPECT_EQ(Utf8(B("st_b6").GetValue()), "100.00%");
    // st_b1 is the divisor of both computed bookings. At 0 there is nothing to divide by, and they
    // show dashes.
    h.SetBooking(&B("st_b1"), BookingValue(0LL));
    EXPECT_EQ(Utf8(B("st_b6").GetValue()), "--");
    EXPECT_EQ(Utf8(B("st_b5").GetValue()), "--");
    // The average is the time in st_b3 over the count in st_b1: 7200 seconds over 2 is 3600, shown
    // as one hour.
    h.SetBooking(&B("st_b1"), BookingValue(2LL));
    h.SetBooking(&B("st_b3"), BookingValue(7200.0f));
    EXPECT_EQ(Utf8(B("st_b5").GetValue()), "01:00:00");
}

TEST_F(SettingsTest, MultiplayerTablesCountNothing) {
    // Split screen and online play both block counting.
    for (int mode : {-1, 1}) {
        multiplayerMode = mode;
        // The old table has to go before Start builds the next one, so that each table is made
        // under the mode set just above.
        demo.reset();
        Start();
        ASSERT_FALSE(HasFatalFailure());
        ChangeRecorder recorder(Handler());
        Handler().IncBooking(&B("st_b1"));
        Handler().SetBooking(&B("st_b1"), BookingValue(9LL));
        // Neither call changes the value or raises the event, so listeners see no change that was
        // not stored.
        EXPECT_EQ(Slot("perm_booking", 0), BookingValue(0LL)) << mode;
        EXPECT_TRUE(recorder.changes.empty()) << mode;
    }
}

TEST_F(SettingsTest, StatisticsTextsAddTheUnitAndRestoreTheAllTimeFlag) {
    // Both languages get the texts so that the result does not depend on which one is active.
    // GAMES is left out on purpose of the check below: without a text, the key itself is returned.
    for (auto* texts : {&host.english, &host.localized}) {
        (*texts)["PLAYTIME_gui_jap"] = gltest::U16FromUtf8("Play time");
        (*texts)["UNIT_T_gui_jap"] = gltest::U16FromUtf8("h");
    }
    Start();
    ASSERT_FALSE(HasFatalFailure());
    Slot("perm_booking", 2) = BookingValue(3600.0f);
    // The first argument is a place in the sorted statistics, not a storage index: 0 is st_b3, the
    // play time, and 1 is st_b1.
    EXPECT_EQ(std::string(table->GetStatName(0)), "Play time");
    EXPECT_EQ(std::string(table->GetStatName(1)), "GAMES_gui_jap");
    // The second argument chooses the all-time value (1) or the one since the reset (0). Only slot
    // 2 of the all-time group was set, so the two differ: 3600 seconds against none.
    EXPECT_EQ(std::string(table->GetStatValue(0, 1)), "01:00:00 h");
    EXPECT_EQ(std::string(table->GetStatValue(0, 0)), "00:00:00 h");
    EXPECT_EQ(std::string(table->GetStatValue(1, 1)), "0");
    // The flag was off before, and asking for all-time values must not leave it on, or the booking
    // pages would switch with it.
    EXPECT_FALSE(table->GetAllTimeFlag());
    // Only places 0 and 1 exist; beyond them the handler answers with empty texts.
    EXPECT_EQ(std::string(Handler().GetStatName(5)), "");
    EXPECT_EQ(std::string(Handler().GetStatValue(5, true)), "");
}

TEST_F(SettingsTest, BookingPagesShowTagColumnAndValue) {
    FocusOn("st_b6");
    ASSERT_FALSE(HasFatalFailure());
    // The tag is built from the parent's selection, and setting the focus directly does not move
    // that. It is put on the booking's place by hand.
    Find<GUIMenu>("st_bfolder")->act = 5;
    Handler().SetBooking(&B("st_b2"), BookingValue(3LL));
    Handler().SetBooking(&B("st_b1"), BookingValue(40LL));
    // Clears only the values since the reset, so the page has no divisor at first, while the
    // all-time values still give 3 of 40.
    Handler().Reset(false);
    Frame();
    EXPECT_TRUE(Page("booking_last_reset")); // B05, "--" since the reset
    Press(enterBit);
    EXPECT_TRUE(table->GetAllTimeFlag());
    EXPECT_TRUE(Page("booking_all_time")); // 07.50%
    // Enter toggles, so the second press returns to the values since the reset.
    Press(enterBit);
    EXPECT_FALSE(table->GetAllTimeFlag());

    Menu().focus = Node("st_b4");
    // Moves the folder's selection along with the focus, to child 3, for the same reason as above.
    Find<GUIMenu>("st_bfolder")->act = 3;
    Handler().SetBooking(&B("st_b4"),
                         BookingValue(GLUcs2(BookingText::Ascii("A VERY LONG NAME THAT SCROLLS"))));
    Frame();
    EXPECT_TRUE(Page("booking_scrolls"));
}

TEST_F(SettingsTest, CommittedValuesComeBackInTheNextTable) {
    Start();
    ASSERT_FALSE(HasFatalFailure());
    S("st_s2").Set(2);
    Handler().IncBooking(&B("st_b1"));
    // Writes the values into the profile, which outlives the table. The next table must read them
    // from there, because the old one is destroyed first.
    table->CommitPermanent();
    demo.reset();
    Start();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(S("st_s2").GetAct(), 2);
    EXPECT_EQ(Slot("perm_booking", 0), BookingValue(1LL));
    Setted();
    // A reset applies the loaded choices: st_s2 reports the stored 2, and the untouched settings
    // report their factory choices.
    table->Reset();
    EXPECT_EQ(Setted(), (Lines{"st_s1.setted=2", "st_s2.setted=2", "st_free.setted=1"}));
}

TEST_F(SettingsTest, ARenamedBookingStopsTheStoredValuesLoading) {
    Start();
    ASSERT_FALSE(HasFatalFailure());
    Handler().IncBooking(&B("st_b1"));
    S("st_s2").Set(2);
    table->CommitPermanent();
    demo.reset();
    // The recorder has to exist before Start, since the refusal is logged while the table loads.
    qotest::LogLines log(log_table);
    Start([](qotest::DemoLogic& logic) { logic.text("st_b2", "EntryName", "RENAMED"); });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Slot("perm_booking", 0), BookingValue(0LL));
    // The stored values are refused as a whole: renaming one booking also sends this setting back
    // to its factory choice 1.
    EXPECT_EQ(S("st_s2").GetAct(), 1);
    int refused = 0;
    for (const std::string& line : log.lines)
        refused += line.find("stored settings") != std::string::npos;
    EXPECT_EQ(refused, 1);
}

TEST_F(SettingsTest, ALoadedStateReplacesTheSettingsAndFiresNothing) {
    Start();
    ASSERT_FALSE(HasFatalFailure());
    S("st_s2").Set(2);
    Setted();
    // Unlike a reset, which applies every setting and logs a line for each, this call leaves the
    // choice at 2 and fires no signal.
    EXPECT_FALSE(Handler().PostLoad());
    EXPECT_EQ(S("st_s2").GetAct(), 2);
    EXPECT_TRUE(Setted().empty());
}

// The booking interfaces of the "services" fragment, on the settings' bookings.
class BookingInterfaceTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        // Added to the list of the settings tests, because the interfaces refer to bookings of
        // that fragment.
        fragments.push_back("services");
    }
    template <class T> T& I(const std::string& key) { return *Find<T>(key); }
};

TEST_F(BookingInterfaceTest, IntegerInterfaceUpdatesThroughTheHandlerAndReadsBack) {
    Start();
    ASSERT_FALSE(HasFatalFailure());
    ChangeRecorder recorder(Handler());
    auto& bi = I<BookingInterface_INT>("sv_int");
    // Both values start at 0 and go through 10, 11 and 15. The maximum 12 leaves 15 and the
    // maximum 20 replaces it, which makes five events in all.
    bi.Onset(10);
    bi.Oninc();
    bi.Onadd(4);
    // A smaller maximum: unchanged, the event still raised with old = new.
    bi.OnsetMax(12);
    EXPECT_EQ(Slot("booking", 0), BookingValue(15LL));
    EXPECT_EQ(Slot("perm_booking", 0), BookingValue(15LL));
    bi.OnsetMax(20);
    ASSERT_EQ(recorder.changes.size(), 5u);
    EXPECT_EQ(recorder.changes[0].name, "GAMES");
    EXPECT_EQ(recorder.changes[0].after, 10);
    EXPECT_EQ(recorder.changes[1].after, 11);
    EXPECT_EQ(recorder.changes[2].after, 15);
    EXPECT_EQ(recorder.changes[3].before, 15);
    EXPECT_EQ(recorder.changes[3].after, 15);
    EXPECT_EQ(recorder.changes[4].after, 20);
    Setted();

    // The float 2.5 since the reset reads back as 3, before the all-time value.
    Slot("booking", 0) = BookingValue(2.5f);
    bi.Onget();
    EXPECT_EQ(Setted(), (Lines{"sv_int.valueActual=3", "sv_int.valueAllTime=20"}));
}

// A named handler of the booking-change event; it may unregister another while called.
struct OrderedHandler {
    std::vector<std::string>* calls = nullptr;
    std::string name;
    OrderedHandler* drops = nullptr;
    PlatformLib::EventHandler<void(const Qo::PureString&, const BookingValue&, const BookingValue&)> handler;
    void On(const Qo::PureString&, const BookingValue&, const BookingValue&) {
        // Notes its own call before it removes the other one, so the list shows that the removal
        // came from a handler that really ran.
        calls->push_back(name);
        if (drops)
            drops->handler.Unregister();
    }
    void Register(SettingsHandler& h) {
        handler.Register(
            h.bookingChanged,
            SettingsHandler::ChangeEvent::Delegate::create<OrderedHandler, &OrderedHandler::On>(*this));
    }
};

TEST_F(BookingInterfaceTest, ChangeHandlersRunInRegistrationOrderAndOneRemovedMeanwhileIsSkipped) {
    Start();
    ASSERT_FALSE(HasFatalFailure());
    std::vector<std::string> calls;
    OrderedHandler a, b, c;
    // The pairs hold pointers, so the loop sets up and registers a, b and c themselves and not
    // copies.
    for (auto [h, name] : {std::pair{&a, "a"}, std::pair{&b, "b"}, std::pair{&c, "c"}}) {
        h->calls = &calls;
        h->name = name;
        h->Register(Handler());
    }
    auto& bi = I<BookingInterface_INT>("sv_int");
    bi.Oninc();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "c"}));

    // "b" removes "c" during the dispatch: "c" is not called, now or later.
    calls.clear();
    // b runs before c, so c is still waiting for its turn when it is removed.
    b.drops = &c;
    bi.Oninc();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
    calls.clear();
    // b still points at c, so this also unregisters a handler that is no longer registered, which
    // must do no harm.
    bi.Oninc();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
}

TEST_F(BookingInterfaceTest, StringInterfaceSetsAndReadsTexts) {
    Start();
    ASSERT_FALSE(HasFatalFailure());
    auto& bi = I<BookingInterface_String>("sv_str");
    bi.Onset(BookingText::Ascii("ANN"));
    EXPECT_EQ(Utf8(Slot("perm_booking", 3).AsStr()), "ANN");
    // An integer where a text is expected is read back as the text 7, while the all-time value
    // stays ANN.
    Slot("booking", 3) = BookingValue(7LL);
    Setted();
    bi.Onget();
    EXPECT_EQ(Setted(), (Lines{"sv_str.valueActual=7", "sv_str.valueAllTime=ANN"}));
}

TEST_F(BookingInterfaceTest, TimeInterfaceAddsTheTimeSinceTheTimerStart) {
    Start();
    ASSERT_FALSE(HasFatalFailure());
    auto& bi = I<BookingInterface_Time>("sv_time");
    // Without a start: the whole clock since 0.
    table->SetTime(5.0f);
    bi.OnaddTimeAndRestartTimer();
    EXPECT_EQ(Slot("perm_booking", 2), BookingValue(5.0f));
    // A second call at the same clock adds nothing and restarts.
    bi.OnaddTimeAndRestartTimer();
    EXPECT_EQ(Slot("perm_booking", 2), BookingValue(5.0f));

    Slot("perm_booking", 2) = BookingValue(0.0f);
    table->SetTime(10.0f);
    // From 10 to 14 adds 4 and restarts at 14, and from 14 to 18 adds another 4. Without the
    // restart the second call would add 8 and the sum would be 12.
    bi.OnstartTimer();
    table->SetTime(14.0f);
    bi.OnaddTimeAndRestartTimer();
    table->SetTime(18.0f);
    bi.OnaddTimeAndRestartTimer();
    EXPECT_EQ(Slot("perm_booking", 2), BookingValue(8.0f));
    bi.Onadd(1.5f);
    EXPECT_EQ(Slot("perm_booking", 2), BookingValue(9.5f));
    // The timer start is no property: a reset leaves it.
    bi.Reset();
    EXPECT_EQ(bi.timerStart, 18.0f);
}

TEST_F(BookingInterfaceTest, SplitScreenChangesNothing) {
    // Set before Start, so that the table is built for split screen.
    multiplayerMode = -1;
    Start();
    ASSERT_FALSE(HasFatalFailure());
    ChangeRecorder recorder(Handler());
    auto& bi = I<BookingInterface_INT>("sv_int");
    bi.Oninc();
    bi.Onadd(3);
    bi.Onset(9);
    bi.OnsetMax(11);
    EXPECT_EQ(Slot("perm_booking", 0), BookingValue(0LL));
    EXPECT_TRUE(recorder.changes.empty());
}

TEST_F(BookingInterfaceTest, AnUnboundInterfaceDoesNothingAndIsLoggedOnce) {
    qotest::LogLines log(log_table);
    // A reference to a booking of another class is refused while loading: unbound as well.
    Start([](qotest::DemoLogic& logic) { logic.reference("sv_time", "Booking", "st_b1"); });
    ASSERT_FALSE(HasFatalFailure());
    int logged = 0;
    for (const std::string& line : log.lines)
        logged += line.find("has no booking") != std::string::npos;
    EXPECT_EQ(logged, 2);
    ChangeRecorder recorder(Handler());
    Setted();
    auto& bi = I<BookingInterface_INT>("sv_unbound");
    bi.Oninc();
    bi.Onset(3);
    // Onget must fire neither of its outputs, as an interface without a booking has no value to
    // give.
    bi.Onget();
    I<BookingInterface_Time>("sv_time").Onadd(2.0f);
    EXPECT_TRUE(recorder.changes.empty());
    EXPECT_TRUE(Setted().empty());
}

} // namespace
} // namespace omtest

namespace omtest {
namespace {

TEST_F(SettingsTest, ACutOrRetypedStoredBufferGivesFactoryValuesAndOneLogLine) {
    // The first stored value's type byte follows the version (2 bytes) and the hash (32).
    const std::vector<std::function<void(DataBuffer&)>> damages = {
        [](DataBuffer& b) { b.SetSize(b.GetSize() - 1); },
        [](DataBuffer& b) { b.GetData()[34] = 7; },
    };
    for (size_t d = 0; d < damages.size(); ++d) {
        Start();
        ASSERT_FALSE(HasFatalFailure());
        Handler().IncBooking(&B("st_b1"));
        S("st_s2").Set(2);
        table->CommitPermanent();
        sTableNodeBase* node = userProfile.tableNodeAlt(table->GetTableInfo()->contextId);
        // Holds a reference of its own, so the committed buffer survives whatever the table stores
        // while it shuts down.
        PlatformLib::RCOReference<DataBuffer> stored = node->savedState;
        demo.reset();
        damages[d](*stored);
        // Put back after the table is gone, because a commit at shutdown could have replaced it
        // with an undamaged buffer.
        node->savedState = stored;
        qotest::LogLines log(log_table);
        Start();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(Slot("perm_booking", 0), BookingValue(0LL)) << d;
        // Damage in one place costs all stored values: the setting returns to 1 just as the
        // booking returns to 0.
        EXPECT_EQ(S("st_s2").GetAct(), 1) << d;
        int refused = 0;
        for (const std::string& line : log.lines)
            refused += line.find("stored settings") != std::string::npos;
        EXPECT_EQ(refused, 1) << d;
        demo.reset();
        // Cleared after the table's own shutdown, so the next round starts from factory values and
        // not from what this one left.
        node->savedState = PlatformLib::RCOReference<DataBuffer>();
    }
}

TEST_F(SettingsTest, AProfileFileHoldingStoredSettingsComesBackOrIsRefusedWhenReHashed) {
    Start();
    ASSERT_FALSE(HasFatalFailure());
    Handler().IncBooking(&B("st_b1"));
    S("st_s2").Set(2);
    table->CommitPermanent();
    const int contextId = int(table->GetTableInfo()->contextId);
    sTableNodeBase* node = userProfile.tableNodeAlt(contextId);
    ASSERT_TRUE(node->savedState);
    // Copied as plain bytes, so both cases start from the same data after the table and its buffer
    // are gone.
    const qotest::Bytes stored(node->savedState->GetData(),
                               node->savedState->GetData() + node->savedState->GetSize());
    demo.reset();
    // Makes sure that the version and the hash are there before a byte of the hash is changed.
    ASSERT_GT(stored.size(), 34u);

    // The stored settings inside a whole profile image on disk; read back as a fresh load does.
    // The layout hash follows the version (2 bytes): another hash is another layout.
    struct Case {
        const char* name;
        bool reHashed;
    };
    qotest::TempDir dir;
    for (const Case& c : {Case{"intact", false}, Case{"re-hashed", true}}) {
        SCOPED_TRACE(c.name);
        qotest::ProfileImageBuilder image;
        image.nodes[size_t(contextId)].state = stored;
        if (c.reHashed)
            image.nodes[size_t(contextId)].state[2] ^= 0x5A;
        qotest::writeTreeFile(dir, "profile.dat", image.image());
        // Read as binary, since translating line ends would alter the image on some platforms.
        std::ifstream in(dir.file("profile.dat"), std::ios::binary);
        const qotest::Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        userProfile.setValuesFrom(file.data(), int(file.size()));
        // The profile as a whole must be accepted in both cases. Only then does a refusal below
        // concern the table's stored settings and not the file around them.
        ASSERT_FALSE(userProfile.isCorrupt());

        qotest::LogLines log(log_table);
        Start();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(Slot("perm_booking", 0), BookingValue(c.reHashed ? 0LL : 1LL));
        EXPECT_EQ(S("st_s2").GetAct(), c.reHashed ? 1 : 2);
        int refused = 0;
        for (const std::string& line : log.lines)
            refused += line.find("stored settings") != std::string::npos;
        EXPECT_EQ(refused, c.reHashed ? 1 : 0);
        demo.reset();
    }
    // The images replaced the whole profile, which is more than TearDown clears, so all of it is
    // set back for the tests that follow.
    userProfile.setDefaultValues();
}

} // namespace
} // namespace omtest

namespace omtest {
namespace {

// The server disables a table's bookings through a parameter the service knows by the table's
// name; here the test defines it, as a whole number and then as a float.
class ServerBookingsTest : public SettingsTest {
protected:
    // Kept in the fixture, so the parameters still exist while TearDown shuts the table down.
    std::unique_ptr<PlatformLib::GameServerIntParameter> disabled;
    std::unique_ptr<PlatformLib::GameServerFloatParameter> disabledAsFloat;
};

TEST_F(ServerBookingsTest, ServerDisabledBookingsCountOnAndARestartResetsBoth) {
    Serve("");
    ASSERT_FALSE(HasFatalFailure());
    // Defined with the default 0 and then configured to 1, so bookings are disabled by the served
    // value and not by the default.
    disabled = std::make_unique<PlatformLib::GameServerIntParameter>("DisableBooking_DEMO", 90001,
                                                                     PlatformLib::kTelemetryNoDimension, 0);
    served->Reconfigure("\t\tDisableBooking_DEMO = \"1\"\n");
    // Set before Start, so the table has the game's telemetry from the time it loads.
    Seams::current.telemetry = &gameTelemetrySeam();
    Start();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(Handler().BookingSaveEnabled());
    // Counting goes on even though saving is off; what changes is the restart, which now clears
    // the all-time value too.
    Handler().IncBooking(&B("st_b1"));
    EXPECT_EQ(Slot("perm_booking", 0), BookingValue(1LL));
    // Placed in a computed booking's slot to show that the restart, like the other resets, passes
    // over it.
    Slot("booking", 4) = BookingValue(3.0f);
    table->Restart();
    EXPECT_EQ(Slot("booking", 0), BookingValue(0LL));
    EXPECT_EQ(Slot("perm_booking", 0), BookingValue(0LL));
    EXPECT_EQ(Slot("booking", 4), BookingValue(3.0f));
    // A float parameter leaves saving on.
    disabledAsFloat = std::make_unique<PlatformLib::GameServerFloatParameter>(
        "DisableBooking_DEMO", 90002, PlatformLib::kTelemetryNoDimension, 0.0f);
    served->Reconfigure("\t\tDisableBooking_DEMO = \"1.0\"\n");
    EXPECT_TRUE(Handler().BookingSaveEnabled());
}

TEST_F(SettingsTest, BackWhileBrowsingLeavesAndAValueOutsideTheLabelsStaysApplied) {
    FocusOn("st_s2");
    ASSERT_FALSE(HasFatalFailure());
    Press(backBit);
    EXPECT_NE(Focused(), Node("st_s2"));
    EXPECT_EQ(Signals(), (Lines{"st_s2.exit"}));
    // No label exists for 12, yet the value is neither refused nor brought into range: it is
    // stored and applied like any other.
    S("st_s2").Set(12);
    EXPECT_EQ(Setted(), (Lines{"st_s2.setted=12"}));
    EXPECT_EQ(Slot("settings", 1), BookingValue(12LL));
    // No label for 12: the page shows the value's place empty.
    Menu().focus = Node("st_s2");
    Frame();
    EXPECT_TRUE(Page("setting_value_outside_labels"));
    // Stepping from outside 0-9 starts at 0 (next) or 9 (previous, then on to the last label).
    S("st_s2").editState = 1;
    S("st_s2").NextValue();
    EXPECT_EQ(S("st_s2").GetAct(), 0);
    // The step before moved the edited value to 0, so it is put outside the range again. Going
    // down from 9, the first choice with a label is 2.
    S("st_s2").current = 12;
    S("st_s2").PreviousValue();
    EXPECT_EQ(S("st_s2").GetAct(), 2);
}

} // namespace
} // namespace omtest

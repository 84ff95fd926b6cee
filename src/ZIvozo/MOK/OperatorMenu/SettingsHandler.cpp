/*
 * Ties live bookings and settings to positions in three permanent storage groups. Initialize()
 * numbers the objects in iteration order and keeps the number in storageIndex; a booking uses the
 * same number in "booking" and "perm_booking". This has to come first: while the groups are null,
 * reads give defaults and updates do nothing. Set, add and max changes meet in UpdateBooking(),
 * which writes both booking groups and then raises bookingChanged. Settings are walked with the
 * engine's iterator to apply, preset or show them, and the statistics texts are read from a sorted
 * selection of the bookings.
 */
#include "ZIvozo/MOK/OperatorMenu/SettingsHandler.h"

#include "App/TableInfo.h"
#include "Table/PlayTable.h"
#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLInterface.h"
#include "ZIvozo/MOK/GLTable.h"
#include "ZIvozo/MOK/OperatorMenu/Setting.h"

namespace {

void AddText(GLHash& hash, const Qo::PureString& text) {
    hash.Add(text.getText(), text.getLength());
}

// Builds the key of a display text: "Abc" with "_gui_jap" gives "Abc_gui_jap".
GLStr WithSuffix(const Qo::PureString& head, const char* suffix) {
    Qo::EmbeddedString<512> text;
    text.format("%n%n", head, Qo::PureString(suffix));
    GLStr out;
    out.Set(text.getText(), unsigned(text.getLength()));
    return out;
}

} // namespace

GL_IMPLEMENT_TARGET(SettingsHandler)

void SettingsHandler::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "SettingsHandler", &SettingsHandler::Create,
                   false);
    static GLPermanentStorageGroupPVP groupProvider;
    desc.AddProperty<&SettingsHandler::SetSettings, &SettingsHandler::GetSettings>(
        "Settings", &groupProvider, GLConstants::propertyFlagSerializable);
    desc.AddSlot<&SettingsHandler::OnresetBookings>("resetBookings");
    GLTarget::RegisterTarget(&desc);
}

SettingsHandler::~SettingsHandler() {
    bookings.destroy();
    stats.destroy();
    m_Text.destroy();
}

void SettingsHandler::Initialize() {
    PermanentStorage* storage = engine ? engine->GetPermanentStorage() : nullptr;
    // Without storage nothing is numbered and no group is fetched; the other methods treat a null
    // group like an unnumbered object.
    if (!storage)
        return;
    settingsGroup = storage->GetSettings(Qo::PureString("settings"));
    bookingGroup = storage->GetSettings(Qo::PureString("booking"));
    allTimeGroup = storage->GetSettings(Qo::PureString("perm_booking"));
    GLHash bookingIds, bookingNames, settingIds, settingNames;

    // Emptied first because bookings.count supplies the numbers below, which must start at 0 again
    // if this runs twice.
    bookings.removeAll();
    GLMultiMapIterator<int, GLTarget*> it = engine->GetIterator(GLStr::Ref("Booking"));
    for (GLTarget* object = nullptr; it.GetNext(object);) {
        Booking* booking = dynamic_cast<Booking*>(object);
        if (!booking)
            continue;
        booking->handler = this;
        // Taken before the booking is added, so the number equals its position in bookings: 0 for
        // the first, 1 for the second. Objects that fail the cast use up no number.
        booking->storageIndex = bookings.count;
        booking->CheckInitialized();
        // Follows CheckInitialized() because it reads the booking's default.
        InitBooking(booking);
        bookings.add(booking);
        AddText(bookingIds, booking->id);
        AddText(bookingNames, booking->GetEntryName());
    }
    // Handed over after the loop, when the hashes have taken in the whole list. Both booking
    // groups get the same pair because they share one numbering.
    bookingGroup->legacyHash = bookingIds;
    bookingGroup->hash = bookingNames;
    allTimeGroup->legacyHash = bookingIds;
    allTimeGroup->hash = bookingNames;

    settingsCount = 0;
    GLMultiMapIterator<int, GLTarget*> settings = engine->GetIterator(GLStr::Ref("Setting"));
    for (GLTarget* object = nullptr; settings.GetNext(object);) {
        Setting* setting = dynamic_cast<Setting*>(object);
        if (!setting)
            continue;
        setting->handler = this;
        setting->storageIndex = settingsCount++;
        // The setting has to be initialised before GetAct() is read: Setting::Initialize() puts
        // the factory preset into current, and a slot filled earlier would hold its start value,
        // -2147483648.
        setting->CheckInitialized();
        *SettingSlot(setting->storageIndex) = BookingValue((long long)setting->GetAct());
        AddText(settingIds, setting->id);
        AddText(settingNames, setting->GetEntryName());
    }
    settingsGroup->legacyHash = settingIds;
    settingsGroup->hash = settingNames;

    stats.removeAll();
    for (Booking* booking : bookings) {
        if (booking->GetstatRank() <= 0)
            continue;
        // The first place whose booking does not come before the new one.
        int low = 0, high = stats.count;
        // The search relies on stats being sorted after each insertion. Equal bookings send it
        // left, so a new one goes before its equals: with entries that compare as 10, 20, 20 and a
        // new 20, mid 1 sets high to 1, mid 0 sets low to 1, and it lands at 1.
        while (low < high) {
            const int mid = (low + high) / 2;
            if (BookingCompare::Compare(stats[mid], booking) < 0)
                low = mid + 1;
            else
                high = mid;
        }
        stats.addAt(low, booking);
    }
    if (!BookingSaveEnabled())
        Reset(true);
}

bool SettingsHandler::PostLoad() {
    if (!engine)
        return false;
    GLMultiMapIterator<int, GLTarget*> it = engine->GetIterator(GLStr::Ref("Setting"));
    for (GLTarget* object = nullptr; it.GetNext(object);)
        if (Setting* setting = dynamic_cast<Setting*>(object))
            setting->ShowStored();
    return false;
}

// Both groups grow together, so one index is valid in either. Index 4 needs 5 slots, hence the +
// 1.
void SettingsHandler::GrowBookings(int index) {
    if (bookingGroup)
        bookingGroup->Grow(index + 1);
    if (allTimeGroup)
        allTimeGroup->Grow(index + 1);
}

BookingValue* SettingsHandler::SettingSlot(int index) {
    if (!settingsGroup || index < 0)
        return nullptr;
    settingsGroup->Grow(index + 1);
    // Points into the group's own values. Callers fetch it anew for each use and do not keep it
    // across a later Grow().
    return &settingsGroup->values[index];
}

// Overwrites whatever the two slots held.
void SettingsHandler::InitBooking(Booking* booking) {
    const int i = booking->storageIndex;
    if (i < 0 || !bookingGroup || !allTimeGroup)
        return;
    GrowBookings(i);
    bookingGroup->values[i] = booking->GetDefault();
    allTimeGroup->values[i] = booking->GetDefault();
}

bool SettingsHandler::BookingSaveEnabled() {
    GLTable* table = dynamic_cast<GLTable*>(engine);
    // Without a play table there is no configuration to ask, and saving counts as enabled.
    if (!table || !table->GetPlayTable())
        return true;
    // The key carries the table's short name: "Abc" asks for "DisableBooking_Abc", where an
    // intValue other than 0 turns saving off. Without table info the key ends in "TABLE".
    const Qo::PureString shortName = table->GetTableInfo()
                                         ? Qo::PureString(table->GetTableInfo()->shortName.getText(),
                                                          table->GetTableInfo()->shortName.getLength())
                                         : Qo::PureString("TABLE");
    Qo::EmbeddedString<256> key;
    key.format("DisableBooking_%n", shortName);
    const OnlineConfigValue v = table->GetPlayTable()->GetOnlineConfigValue(key);
    // The flag is set even when warnings are switched off, so a handler reports this at most once
    // although each restart asks again.
    if ((v.kind == OnlineConfigValue::Float || v.kind == OnlineConfigValue::Text) && !m_LoggedConfigKind) {
        m_LoggedConfigKind = true;
        if (log_table.isEnabled(Qo::LogLevel_WARNING))
            log_table.log_(Qo::LogLevel_WARNING, "Table logic: %n is not a whole number; bookings stay saved",
                           key);
    }
    return v.intValue == 0;
}

void SettingsHandler::Reset(bool allTime) {
    for (Booking* booking : bookings) {
        const BookingValue d = booking->GetDefault();
        // A default of bookingLowestFloat exempts a booking from resets: its values stay in both
        // groups, even with allTime set.
        if (BookingValue::Equal(d, BookingValue(bookingLowestFloat)))
            continue;
        const int i = booking->storageIndex;
        if (i < 0 || !bookingGroup || !allTimeGroup)
            continue;
        GrowBookings(i);
        bookingGroup->values[i] = d;
        if (allTime)
            allTimeGroup->values[i] = d;
    }
}

void SettingsHandler::OnRestart() {
    // With saving disabled, a restart begins from the defaults in both groups, apart from the
    // bookings Reset() passes over.
    if (!BookingSaveEnabled())
        Reset(true);
}

// Sends the values again without changing a slot.
void SettingsHandler::ApplyAllSettings() {
    if (!engine)
        return;
    GLMultiMapIterator<int, GLTarget*> it = engine->GetIterator(GLStr::Ref("Setting"));
    for (GLTarget* object = nullptr; it.GetNext(object);)
        if (Setting* setting = dynamic_cast<Setting*>(object))
            setting->Apply();
}

void SettingsHandler::PresetSetting(const Qo::PureString& name) {
    if (!engine)
        return;
    GLMultiMapIterator<int, GLTarget*> it = engine->GetIterator(GLStr::Ref("Setting"));
    for (GLTarget* object = nullptr; it.GetNext(object);)
        if (Setting* setting = dynamic_cast<Setting*>(object))
            setting->PresetSetting(name);
    // One commit after the loop, so the whole preset is saved together.
    if (GLTable* table = dynamic_cast<GLTable*>(engine))
        table->CommitPermanent();
}

BookingValuePair SettingsHandler::GetBooking(Booking* booking) {
    const int i = booking ? booking->storageIndex : -1;
    // A booking without a slot reads as its default in both halves of the pair, a null booking as
    // a default-built value.
    if (i < 0 || !bookingGroup || !allTimeGroup) {
        const BookingValue d = booking ? booking->GetDefault() : BookingValue();
        return BookingValuePair{d, d};
    }
    GrowBookings(i);
    return BookingValuePair{bookingGroup->values[i], allTimeGroup->values[i]};
}

bool SettingsHandler::Multiplayer() {
    GLTable* table = dynamic_cast<GLTable*>(engine);
    return table && (table->GetMultiplayerFlag() == -1 || table->GetMultiplayerFlag() == 1);
}

void SettingsHandler::SetBooking(Booking* booking, const BookingValue& value) {
    UpdateBooking(booking, value, Update_Set);
}

void SettingsHandler::AddBooking(Booking* booking, const BookingValue& value) {
    UpdateBooking(booking, value, Update_Add);
}

void SettingsHandler::MaxBooking(Booking* booking, const BookingValue& value) {
    UpdateBooking(booking, value, Update_Max);
}

void SettingsHandler::UpdateBooking(Booking* booking, const BookingValue& value, Update update) {
    if (Multiplayer())
        return;
    // An unnumbered booking has no slot: it is never updated.
    const int i = booking ? booking->storageIndex : -1;
    if (i < 0 || !bookingGroup || !allTimeGroup)
        return;
    GrowBookings(i);
    // Read before the loop overwrites it, because the event reports the all-time value from both
    // sides of the change. Both groups have been grown by now, so no Grow() comes between taking
    // the slot addresses and using them.
    const BookingValue old = allTimeGroup->values[i];
    for (BookingValue* slot : {&bookingGroup->values[i], &allTimeGroup->values[i]}) {
        switch (update) {
        case Update_Set:
            *slot = value;
            break;
        // With 5 in the first group and 100 in the all-time group, adding 3 gives 8 and 103.
        case Update_Add:
            *slot = *slot + value;
            break;
        case Update_Max:
            // Each slot is compared on its own: 50 against 40 and 90 raises the first to 50 and
            // leaves the second, and the event then reports 90 before and after.
            if (!BookingValue::Less(value, *slot))
                *slot = value;
            break;
        }
    }
    const BookingValue now = allTimeGroup->values[i];
    const GLStr name = booking->GetEntryName();
    // Raised last, when both slots hold their final values, and also when the all-time value did
    // not change.
    bookingChanged.Trigger(name, old, now);
}

GLUcs2 SettingsHandler::StatName(unsigned index) {
    if (index >= unsigned(stats.count))
        return GLUcs2();
    return GLInterface::Get()->GetString(WithSuffix(stats[int(index)]->GetEntryName(), "_gui_jap"), false);
}

GLUcs2 SettingsHandler::StatValue(unsigned index, bool allTime) {
    if (index >= unsigned(stats.count))
        return GLUcs2();
    GLTable* table = dynamic_cast<GLTable*>(engine);
    const bool saved = table && table->GetAllTimeFlag();
    // GetValue() takes no argument, so allTime travels through the table's flag. The early return
    // above comes before the flag is touched, and the single path from here puts the old flag
    // back.
    if (table)
        table->SetAllTimeFlag(allTime);
    Booking* booking = stats[int(index)];
    const GLUcs2 value = booking->GetValue();
    GLUcs2 out = value;
    const GLUcs2& unit = booking->Getmeasurement();
    if (!unit.IsEmpty()) {
        // The unit is itself part of a key: "Abc" is looked up as "Abc_gui_jap", and the text
        // found follows the value after a space. Without a unit the value stands alone.
        const GLUcs2 key = BookingText::Join({unit, BookingText::Ascii("_gui_jap")});
        out =
            BookingText::Join({value, BookingText::Ascii(" "), GLInterface::Get()->GetStringU16(key, false)});
    }
    if (table)
        table->SetAllTimeFlag(saved);
    return out;
}

const char* SettingsHandler::KeepText(const GLUcs2& text) {
    // One buffer serves names and values, so asking for a value invalidates a name fetched before
    // it; a caller that needs both must copy the first. An empty text still yields a terminated
    // string, not null.
    m_Text.removeAll();
    GLUtf8::Encode(text.GetText(), text.GetLength(), m_Text);
    m_Text.add('\0');
    return m_Text.items;
}

const char* SettingsHandler::GetStatName(unsigned index) {
    return KeepText(StatName(index));
}

const char* SettingsHandler::GetStatValue(unsigned index, bool allTime) {
    return KeepText(StatValue(index, allTime));
}

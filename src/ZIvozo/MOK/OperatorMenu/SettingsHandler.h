#pragma once

// The bridge between a table's settings and bookings and its permanent storage: at start-up
// it numbers every booking and setting, gives each a slot with its start value and describes
// the list to the storage (a changed list stops stored values loading). Afterwards settings
// are applied, presets set, bookings counted and reset and the statistics read through it.

#include "PlatformLib/Event.h"
#include "ZIvozo/Common/Core/GLStructuredPVP.h"
#include "ZIvozo/MOK/MOKServices.h"
#include "ZIvozo/MOK/OperatorMenu/Bookings.h"

class Setting;

class SettingsHandler : public GLTarget, public SettingsHandlerService {
    GL_DECLARE_TARGET(SettingsHandler)
public:
    // Name, all-time value before, all-time value after.
    typedef PlatformLib::Event<void(const Qo::PureString&, const BookingValue&, const BookingValue&)>
        ChangeEvent;

    ~SettingsHandler() override;

    void Initialize() override;
    // Nothing is applied (a running game keeps what the loaded logic holds); every setting
    // shows its loaded value, browsing.
    bool PostLoad() override;

    void InitBooking(Booking* booking);
    bool BookingSaveEnabled();
    void Reset(bool allTime);
    void OnRestart() override;
    void ApplyAllSettings() override;
    void PresetSetting(const Qo::PureString& name);
    void ResetBookings() override { Reset(false); }

    BookingValuePair GetBooking(Booking* booking);
    void IncBooking(Booking* booking) { AddBooking(booking, BookingValue(1LL)); }
    void SetBooking(Booking* booking, const BookingValue& value);
    void AddBooking(Booking* booking, const BookingValue& value);
    void MaxBooking(Booking* booking, const BookingValue& value);

    int GetStatsNum() override { return stats.count; }
    // UTF-8 texts valid until the next call; empty outside the list.
    const char* GetStatName(unsigned index) override;
    const char* GetStatValue(unsigned index, bool allTime) override;
    GLUcs2 StatName(unsigned index);
    GLUcs2 StatValue(unsigned index, bool allTime);

    // The slot of a setting in the group "settings" (grown to hold it); null without a group
    // or for an unnumbered setting.
    BookingValue* SettingSlot(int index);

    void SetSettings(PermanentStorageGroup* const& v) { settingsGroup = v; }
    PermanentStorageGroup* const* GetSettings() const { return &settingsGroup; }
    void OnresetBookings() { Reset(false); }

    PermanentStorageGroup* settingsGroup = nullptr;
    PermanentStorageGroup* bookingGroup = nullptr;
    PermanentStorageGroup* allTimeGroup = nullptr;
    ChangeEvent bookingChanged;
    int settingsCount = 0;
    Qo::DynamicArray<Booking*> bookings;
    // Bookings with a rank above 0, in statistics order.
    Qo::DynamicArray<Booking*> stats;

private:
    enum Update { Update_Set, Update_Add, Update_Max };
    void UpdateBooking(Booking* booking, const BookingValue& value, Update update);
    // -1 or 1: a multiplayer game, where bookings do not count.
    bool Multiplayer();
    void GrowBookings(int index);
    const char* KeepText(const GLUcs2& text);

    bool m_LoggedConfigKind = false;
    Qo::DynamicArray<char> m_Text;
};

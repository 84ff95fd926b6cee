#pragma once

// The game's host interface of the table logic: localized texts from the running table's two
// string tables (game language and English), whether localization and the free camera view
// are available, and the player's control method. Created once at start-up.

#include "ZIvozo/Common/Core/GLInterface.h"

class MOKInterface : public GLInterface {
public:
    // UCS-2 keys are looked up as UTF-8 of at most this many bytes.
    static constexpr int maxKeyBytes = 1024;

    int GetControlMethod() override;
    bool IsLocalizationEnabled() override;
    bool IsFreeViewEnabled() override { return true; }
    void RegisterString(const Qo::PureString& key) override;
    void RegisterStringU16(const Qo::PureUcs2& key) override;
    GLUcs2 GetString(const Qo::PureString& key, bool english) override;
    GLUcs2 GetStringU16(const Qo::PureUcs2& key, bool english) override;
    GLUcs2 GetEngString(const Qo::PureString& key) override;
    GLUcs2 GetEngStringU16(const Qo::PureUcs2& key) override;
    void OnPlayerChange(int) override {}
};

namespace Seams {
class TableRuntime;
}

// The start-up's table-runtime seam filled in: it creates the MOKInterface. The program
// installs it before it starts.
Seams::TableRuntime& MOKTableRuntime();

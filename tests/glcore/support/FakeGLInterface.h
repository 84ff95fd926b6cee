#pragma once

// The table-logic test harness's host: a GLInterface with key-to-text tables for the
// current language and for English, a localization switch, a settable clock and a log of
// what the logic asked for. The instance is process-wide, so tests install the fake with
// ScopedGLInterface for their own lifetime only.
//
//     gltest::FakeGLInterface host;
//     gltest::ScopedGLInterface installed(host);
//     host.localized["Million"] = u"Mio.";

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ZIvozo/Common/Core/GLInterface.h"

namespace gltest {

std::u16string ToU16(const GLUcs2& text);
std::u16string ToU16(const Qo::PureUcs2& text);
// The units of UTF-8 text as GLUcs2 decodes them.
std::u16string U16FromUtf8(const std::string& utf8);

class FakeGLInterface : public GLInterface {
public:
    // Keys without an entry answer the key itself, as the plain interface does.
    std::map<std::string, std::u16string> localized;
    std::map<std::string, std::u16string> english;
    bool localizationEnabled = true;
    bool freeViewEnabled = true;
    int controlMethod = Control_Other;
    // What the clock reads before the offset that SetTime/ResetTime keep.
    float clock = 0.0f;

    std::vector<std::string> registeredStrings;
    std::vector<std::u16string> registeredStringsU16;
    // Every GetString call: key and englishOnly flag.
    std::vector<std::pair<std::string, bool>> lookups;
    std::vector<int> playerChanges;

    float GetTime() override { return clock - GetTimeOffset(); }
    int GetControlMethod() override { return controlMethod; }
    bool IsLocalizationEnabled() override { return localizationEnabled; }
    bool IsFreeViewEnabled() override { return freeViewEnabled; }
    void RegisterString(const Qo::PureString& key) override;
    void RegisterStringU16(const Qo::PureUcs2& key) override;
    GLUcs2 GetString(const Qo::PureString& key, bool englishOnly) override;
    GLUcs2 GetStringU16(const Qo::PureUcs2& key, bool englishOnly) override;
    GLUcs2 GetEngString(const Qo::PureString& key) override;
    GLUcs2 GetEngStringU16(const Qo::PureUcs2& key) override;
    void OnPlayerChange(int player) override { playerChanges.push_back(player); }

    // How many GetString calls asked for the key.
    int LookupCount(const std::string& key) const;

private:
    GLUcs2 Answer(const std::string& key, bool englishOnly);
};

// Makes an interface the process-wide instance for the scope; the previous one comes back.
class ScopedGLInterface {
public:
    explicit ScopedGLInterface(GLInterface& host) : m_Previous(GLInterface::m_Instance) {
        GLInterface::m_Instance = &host;
    }
    ~ScopedGLInterface() { GLInterface::m_Instance = m_Previous; }
    ScopedGLInterface(const ScopedGLInterface&) = delete;
    ScopedGLInterface& operator=(const ScopedGLInterface&) = delete;

private:
    GLInterface* m_Previous;
};

} // namespace gltest

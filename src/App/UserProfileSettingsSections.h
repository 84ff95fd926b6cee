#pragma once

// The option and bookkeeping sections of the user profile: arcade effects, volumes, stereo
// 3-D, the in-game HUD, controls, the AA section (owner id, start tips, prompts) and the
// game-server credentials. Each keeps its current values and a snapshot of the values last
// written (and, for the first five, last read); IsChanged compares the two.

#include "App/UserProfileSection.h"
#include "Qo/String.h"

#include <stdint.h>

class UserProfileArcadeFXSection : public UserProfileSection {
public:
    enum : int32_t { kDefaultMajorPopupScore = 1000000, kNoMajorPopups = 2147483647 };
    struct Values {
        bool ballTrail = true;
        bool competitionNotify = true;
        int32_t popupScore = 1;
        int32_t majorPopupScore = kDefaultMajorPopupScore;
        bool operator==(const Values&) const = default;
    };

    explicit UserProfileArcadeFXSection(uint16_t id, uint16_t version = 1);

    int GetDataSize() const override { return 12; }
    bool IsChanged() const override { return !(values == m_snapshot); }
    bool Load(DataBufferIOHandler& reader) override;
    void Save(DataBufferIOHandler& writer) override;
    void ResetToDefault() override { values = Values(); }
    // Ball trail, pop-ups and threshold to their defaults; notices on only when asked.
    void ResetToDefault(bool withNotices);
    void DisableArcadeFX();

    Values values;

private:
    uint16_t m_version;
    Values m_snapshot;
};

class UserProfileSFXSection : public UserProfileSection {
public:
    struct Values {
        float sfxVolume = 0.5f;
        float physicalSfxVolume = 0.5f;
        float musicVolume = 0.5f;
        bool operator==(const Values&) const = default;
    };

    explicit UserProfileSFXSection(uint16_t id, uint16_t version = 1);

    int GetDataSize() const override { return 14; }
    bool IsChanged() const override { return !(values == m_snapshot); }
    bool Load(DataBufferIOHandler& reader) override;
    void Save(DataBufferIOHandler& writer) override;
    void ResetToDefault() override { values = Values(); }

    Values values;

private:
    uint16_t m_version;
    Values m_snapshot;
};

class UserProfile3DSettingsSection : public UserProfileSection {
public:
    struct Values {
        bool stereoFlag = true;
        float stereoDepth = 1.0f;
        bool operator==(const Values&) const = default;
    };

    explicit UserProfile3DSettingsSection(uint16_t id, uint16_t version = 1);

    int GetDataSize() const override { return 7; }
    bool IsChanged() const override { return !(values == m_snapshot); }
    bool Load(DataBufferIOHandler& reader) override;
    void Save(DataBufferIOHandler& writer) override;
    void ResetToDefault() override { values = Values(); }

    Values values;

private:
    uint16_t m_version;
    Values m_snapshot;
};

class UserProfileTableHUDSection : public UserProfileSection {
public:
    // The packed table HUD layout of the fields (0, 2, 0, 2, 0, 1).
    enum { kDefaultLayout = 0x6010 };
    struct Values {
        int safeframeX = 1;
        int safeframeY = 1;
        int tableHudLayout = kDefaultLayout;
        bool operator==(const Values&) const = default;
    };

    explicit UserProfileTableHUDSection(uint16_t id, uint16_t version = 1);

    int GetDataSize() const override { return 6; }
    bool IsChanged() const override { return !(values == m_snapshot); }
    bool Load(DataBufferIOHandler& reader) override;
    void Save(DataBufferIOHandler& writer) override;
    void ResetToDefault() override { values = Values(); }

    Values values;

private:
    uint16_t m_version;
    Values m_snapshot;
};

class UserProfileControlSection : public UserProfileSection {
public:
    // The defaults of the seven input bytes the device controller interprets.
    enum : uint8_t {
        kDefaultArms = 10,
        kDefaultNudge = 18,
        kDefaultAnalogLaunch = 12,
        kDefaultDigitalLaunch = 0,
        kDefaultViewMode = 2,
        kDefaultSlowMotion = 15,
        kDefaultScreenLayout = 15,
    };
    struct Values {
        uint8_t arms = kDefaultArms;
        uint8_t nudge = kDefaultNudge;
        uint8_t analogLaunch = kDefaultAnalogLaunch;
        uint8_t digitalLaunch = kDefaultDigitalLaunch;
        uint8_t viewMode = kDefaultViewMode;
        uint8_t slowMotion = kDefaultSlowMotion;
        uint8_t screenLayout = kDefaultScreenLayout;
        uint8_t reserved1 = 0;
        float nudgeSensitivity = 0.6f;
        bool useVibration = true;
        uint8_t touchNudgeFlags = 0;
        float rumbleSensitivity = 0.05f;
        bool useRumble = true;
        float armSensitivity = 0.05f;
        uint8_t reserved2 = 0;
        bool operator==(const Values&) const = default;
    };

    explicit UserProfileControlSection(uint16_t id, uint16_t version = 5);

    int GetDataSize() const override { return 26; }
    bool IsChanged() const override { return !(values == m_snapshot); }
    bool Load(DataBufferIOHandler& reader) override;
    void Save(DataBufferIOHandler& writer) override;
    void ResetToDefault() override { values = Values(); }

    Values values;

private:
    uint16_t m_version;
    Values m_snapshot;
};

class UserProfileAASection : public UserProfileSection {
public:
    struct Values {
        int64_t reserved1 = 0;
        uint64_t startTip = 0; // low 32 bits the tip id, high 32 bits how often it was shown
        int64_t ownerId = -1;
        uint8_t screenOrientation = 0;
        uint8_t ratingPrompt = 0;
        uint64_t reserved6 = 0;
        uint8_t reserved7 = 0;
        uint8_t tutorialDone = 0;
        uint8_t startupMessagePending = 1;
        uint8_t reserved10 = 0;
        uint8_t reserved11 = 1;
        bool operator==(const Values&) const = default;
    };

    explicit UserProfileAASection(uint16_t id, uint16_t version = 7);

    int GetDataSize() const override { return 41; }
    bool IsChanged() const override { return !(values == m_snapshot); }
    bool Load(DataBufferIOHandler& reader) override;
    void Save(DataBufferIOHandler& writer) override;
    void ResetToDefault() override { values = Values(); }
    void ClearSensitiveData() { values.reserved1 = 0; }
    // Whether a start tip may show now; counts the showing.
    bool CheckStartTip(int tip, int maxShows);

    Values values;

private:
    uint16_t m_version;
    Values m_snapshot;
};

class UserProfileGameServerSection : public UserProfileSection {
public:
    enum { kMaxText = 255 };

    explicit UserProfileGameServerSection(uint16_t id, uint16_t version = 6);

    int GetDataSize() const override;
    // Fields 1 to 4 only.
    bool IsChanged() const override;
    bool Load(DataBufferIOHandler& reader) override;
    void Save(DataBufferIOHandler& writer) override;
    void ResetToDefault() override;
    // Fields 1 to 7 to their defaults.
    void ClearSensitiveData();

    uint64_t GetUserID() const { return m_userId; }
    void SetUserID(uint64_t id) { m_userId = id; }
    // The user key is a secret: never logged or shown.
    const Qo::String& GetUserKey() const { return m_texts[0]; }
    // False (field unchanged) for a key the record cannot hold.
    bool SetUserKey(const Qo::PureString& key);
    const Qo::String& GetText(int i) const { return m_texts[i]; }
    bool SetText(int i, const Qo::PureString& text);

    uint8_t byteValue = 0;
    int32_t counter = 0;
    uint64_t value1 = 0;
    uint64_t value2 = 0;

private:
    uint16_t m_version;
    uint64_t m_userId = 0;
    Qo::String m_texts[3];
    uint64_t m_snapshotUserId = 0;
    Qo::String m_snapshotTexts[3];
};

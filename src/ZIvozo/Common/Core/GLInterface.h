#pragma once

// The table logic's window onto its host: time, localized texts, control settings and host
// components. One instance per process; this class answers neutrally, so the logic also runs
// without a game around it. Everything written to it as a stream is discarded.

#include "Qo/OutputStream.h"
#include "ZIvozo/Common/Core/GLMap.h"
#include "ZIvozo/Common/Core/GLString.h"

// A host component that logic objects talk to, registered under its class name.
class GLComponentInterface {
public:
    virtual ~GLComponentInterface() {}
    virtual GLStr GetComponentInterfaceType() = 0;
};

class GLInterface : public Qo::OutputStream {
public:
    enum ControlMethod { Control_Thumbstick = 0, Control_Gyro = 1, Control_Other = 2 };

    GLInterface();
    ~GLInterface() override;
    GLInterface(const GLInterface&) = delete;
    GLInterface& operator=(const GLInterface&) = delete;

    // The process-wide instance.
    static GLInterface* m_Instance;

    // Creates a T as the instance when there is none yet; initialises the instance.
    template <class T> static void CreateInterface() {
        if (!m_Instance)
            m_Instance = new T;
        m_Instance->Initialize();
    }
    // The instance; a plain GLInterface is created when the host made none.
    static GLInterface* Get();

    // Output stream: discards everything.
    void close() override;
    int writeRaw(const void* data, int n) override;
    void writeSafe(const void* data, int n) override;
    using Qo::OutputStream::writeSafe;
    int position() override;

    virtual void Initialize();
    virtual void ResetTime();
    // Shifts the clock so that GetTime answers t now.
    virtual void SetTime(float t);
    // Seconds of monotonic uptime minus the offset.
    virtual float GetTime();
    virtual int GetControlMethod();
    virtual bool IsLocalizationEnabled();
    virtual bool IsFreeViewEnabled();
    virtual void RegisterString(const Qo::PureString& key);
    virtual void RegisterStringU16(const Qo::PureUcs2& key);
    // The text for a key (with englishOnly, the English text); here the key itself.
    virtual GLUcs2 GetString(const Qo::PureString& key, bool englishOnly);
    virtual GLUcs2 GetStringU16(const Qo::PureUcs2& key, bool englishOnly);
    virtual GLUcs2 GetEngString(const Qo::PureString& key);
    virtual GLUcs2 GetEngStringU16(const Qo::PureUcs2& key);
    // The localized "Score_Separator_Char" when it is one character, else ','; looked up once.
    virtual unsigned short GetScoreSeparatorChar();
    virtual void OnPlayerChange(int player);

    void RegisterComponentInterface(GLComponentInterface* component);
    // Forgets the component wherever it is registered (it is going away).
    void UnregisterComponentInterface(GLComponentInterface* component);
    GLComponentInterface* GetComponentInterface(const GLStr& name);
    // T names itself with a static GetComponentInterfaceName() (its class name).
    template <class T> T* GetComponentInterface() {
        return static_cast<T*>(GetComponentInterface(GLStr::Ref(T::GetComponentInterfaceName())));
    }

    float GetTimeOffset() const { return m_TimeOffset; }
    float GetFrameRate() const { return m_FrameRate; }
    void SetFrameRate(float frameRate) { m_FrameRate = frameRate; }

private:
    GLMap<GLStr, GLComponentInterface*> m_ComponentInterfaces;
    float m_TimeOffset;
    float m_FrameRate;
    unsigned short m_ScoreSeparator;
};

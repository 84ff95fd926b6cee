#pragma once

// The table logic's way to the game's online services: one server-tuned parameter read when
// the table starts, and gameplay metric events sent through the played table.

#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/OnlineConfigValue.h"

// Reads the parameter named by TitleParameter once, at Initialize, and answers it on every Get;
// neither a reset nor a loaded state reads it again.
class OnlineConfig : public GLTarget {
    GL_DECLARE_TARGET(OnlineConfig)
public:
    GL_SIGNAL_INDEX(Undefined)
    GL_SIGNAL_INDEX(IntValue)
    GL_SIGNAL_INDEX(FloatValue)
    GL_SIGNAL_INDEX(StringValue)

    void Initialize() override;
    void OnGet();

    void SetTitleParameter(const GLStr& v) { TitleParameter.Set(v); }
    const GLStr& GetTitleParameter() const { return TitleParameter; }

    GLStr TitleParameter;
    OnlineConfigValue cached;
};

// Sends the event "DiridEvent" with Name and the slot's text; EventName is only stored.
class GLMetricEvent : public GLTarget {
    GL_DECLARE_TARGET(GLMetricEvent)
public:
    void OnSend(const GLUcs2& text);

    void SetEventName(const GLStr& v) { EventName.Set(v); }
    const GLStr& GetEventName() const { return EventName; }
    void SetName(const GLStr& v) { Name.Set(v); }
    const GLStr& GetName() const { return Name; }

    GLStr EventName;
    GLStr Name;
};

// Sends the event EventName (one of a fixed list) with up to four parameters; the played
// table ends the list at the first empty one.
class GLMetricEventV2 : public GLTarget {
    GL_DECLARE_TARGET(GLMetricEventV2)
public:
    void OnSend();

    void SetEventName(const GLStr& v) { EventName.Set(v); }
    const GLStr& GetEventName() const { return EventName; }
    template <int I> void SetParameter(const GLStr& v) { Parameter[I].Set(v); }
    template <int I> const GLStr& GetParameter() const { return Parameter[I]; }

    GLStr EventName;
    GLStr Parameter[4];

private:
    bool m_LoggedNoName = false;
};

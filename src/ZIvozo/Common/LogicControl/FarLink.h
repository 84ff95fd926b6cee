#pragma once

// Far links: a sender is a broadcast point with one "Send" slot; any number of receivers
// name it in "Sender" and each fires its own "Receive" when the sender is called. Receivers
// enter their sender's list in their Initialize, so the list is in engine order once the
// engine has initialised its objects; no reset, save or load changes it.

#include "Qo/Array.h"
#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLObjectPVP.h"

class FarReceiverBase;

class FarSendBase : public GLTarget {
    GL_DECLARE_TARGET(FarSendBase)
public:
    ~FarSendBase() override;

    // Delivers one copy of the value to every receiver in list order. The count is read
    // again at every step and no iterator is kept, so a receiver's handler may send on
    // this sender again: that send runs a whole delivery of its own first.
    template <class T> void HandleSend(const T& value);

    void AddReceiver(FarReceiverBase* receiver) { receivers.add(receiver); }
    int GetReceiverCount() const { return receivers.count; }
    FarReceiverBase* GetReceiver(int index) const { return receivers[index]; }

private:
    // Not owned; entries are never removed.
    Qo::DynamicArray<FarReceiverBase*> receivers;
};

class FarReceiverBase : public GLTarget {
    GL_DECLARE_TARGET(FarReceiverBase)
public:
    // Links to the sender that "Sender" names; without one the receiver hears nothing.
    void Initialize() override;

    // Fires "Receive", found by name, with the value.
    template <class T> void Receive(const T& value) {
        GetConnection(unsigned(FindSignal(GLStr::Ref("Receive"))))->_Call(this, &value);
    }

    // The sender that "Sender" names, as the base class; none for the bare base.
    virtual FarSendBase* GetLinkedSender() const { return nullptr; }
};

template <class T> void FarSendBase::HandleSend(const T& value) {
    const T copy(value);
    for (int i = 0; i < receivers.count; ++i)
        receivers[i]->Receive(copy);
}

// Text is copied once per send (shared when the argument only refers to its text).
template <> inline void FarSendBase::HandleSend<GLUcs2>(const GLUcs2& value) {
    GLUcs2 copy;
    copy.Set(value);
    for (int i = 0; i < receivers.count; ++i)
        receivers[i]->Receive(copy);
    copy.Clear();
}

class FarSendVOID : public FarSendBase {
    GL_DECLARE_TARGET(FarSendVOID)
public:
    // The argument is ignored; receivers get a pointer to a zeroed 64-bit value, as every
    // void delivery does.
    void SlotHandlerSend(const long long& unused);
};
class FarSendBOOL : public FarSendBase {
    GL_DECLARE_TARGET(FarSendBOOL)
public:
    void OnSend(const bool& value) { HandleSend(value); }
};
class FarSendINT : public FarSendBase {
    GL_DECLARE_TARGET(FarSendINT)
public:
    void OnSend(const long long& value) { HandleSend(value); }
};
class FarSendFLOAT : public FarSendBase {
    GL_DECLARE_TARGET(FarSendFLOAT)
public:
    void OnSend(const float& value) { HandleSend(value); }
};
class FarSendSTRING : public FarSendBase {
    GL_DECLARE_TARGET(FarSendSTRING)
public:
    void OnSend(const GLUcs2& value) { HandleSend(value); }
};

GL_DECLARE_OBJECT_PVP(FarSendVOID, FarSendVOID)
GL_DECLARE_OBJECT_PVP(FarSendBOOL, FarSendBOOL)
GL_DECLARE_OBJECT_PVP(FarSendINT, FarSendINT)
GL_DECLARE_OBJECT_PVP(FarSendFLOAT, FarSendFLOAT)
GL_DECLARE_OBJECT_PVP(FarSendSTRING, FarSendSTRING)

#define GL_FAR_RECEIVER(Class, Sender)                                                                       \
    class Class : public FarReceiverBase {                                                                   \
        GL_DECLARE_TARGET(Class)                                                                             \
    public:                                                                                                  \
        GL_SIGNAL_INDEX(Receive)                                                                             \
        void SetSender(Sender* const& sender) { m_Sender = sender; }                                         \
        Sender* const* GetSender() const { return &m_Sender; }                                               \
        FarSendBase* GetLinkedSender() const override { return m_Sender; }                                   \
                                                                                                             \
    private:                                                                                                 \
        Sender* m_Sender = nullptr;                                                                          \
    };

GL_FAR_RECEIVER(FarReceiverVOID, FarSendVOID)
GL_FAR_RECEIVER(FarReceiverBOOL, FarSendBOOL)
GL_FAR_RECEIVER(FarReceiverINT, FarSendINT)
GL_FAR_RECEIVER(FarReceiverFLOAT, FarSendFLOAT)
GL_FAR_RECEIVER(FarReceiverSTRING, FarSendSTRING)

#undef GL_FAR_RECEIVER

/*
 * Describes the far-link classes to the target system and puts receivers on their senders' lists.
 * Two templates hold what the typed classes share: a sender's descriptor gets a "Send" slot, a
 * receiver's gets the "Sender" property and the "Receive" signal. At run time a receiver's
 * Initialize() asks GetLinkedSender() for the named sender and enters its list; a later send walks
 * that list through HandleSend() and fires "Receive" on each entry.
 */
#include "ZIvozo/Common/LogicControl/FarLink.h"

namespace {

template <class C>
void SetupSender(GLTargetDesc& desc, bool* registered, const char* name, const char* type,
                 const GLSetter& send) {
    desc.SetupFrom(*FarSendBase::GetDescStatic(), registered, name, &C::Create, false);
    // The type name is passed apart from the handler because the two can differ: the VOID slot is
    // declared "void", yet its handler takes a 64-bit argument.
    desc.AddSlot("Send", type, send);
    GLTarget::RegisterTarget(&desc);
}

// Only the FLOAT receiver saves its "Sender" (flags 2); the others keep it out of saves.
template <class C, class Provider>
void SetupReceiver(GLTargetDesc& desc, bool* registered, const char* name, const char* type, int flags) {
    desc.SetupFrom(*FarReceiverBase::GetDescStatic(), registered, name, &C::Create, false);
    // One provider exists per receiver class, as each template instantiation has its own static.
    // It must outlive this call because the descriptor is handed its address.
    static Provider p_Sender;
    desc.AddProperty<&C::SetSender, &C::GetSender>("Sender", &p_Sender, flags);
    // The name must stay "Receive": FarReceiverBase::Receive() finds the signal by that text, not
    // by this index.
    desc.AddSignal("Receive", type, C::SignalReceiveIndex());
    GLTarget::RegisterTarget(&desc);
}

} // namespace

// ---- bases -----------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(FarSendBase)

void FarSendBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "FarSendBase", &FarSendBase::Create, false);
    GLTarget::RegisterTarget(&desc);
}

FarSendBase::~FarSendBase() {}

GL_IMPLEMENT_TARGET(FarReceiverBase)

void FarReceiverBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    // The base adds no "Receive" signal. Its Initialize() links nothing either, since its own
    // GetLinkedSender() returns null.
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "FarReceiverBase", &FarReceiverBase::Create,
                   false);
    GLTarget::RegisterTarget(&desc);
}

// "Sender" must be set before this runs, as SetSender() only stores the pointer and moves no list
// entry. AddReceiver() does not look for duplicates, so a second run would deliver each send twice
// to this receiver.
void FarReceiverBase::Initialize() {
    if (FarSendBase* sender = GetLinkedSender())
        sender->AddReceiver(this);
}

// ---- senders ---------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(FarSendVOID)
GL_IMPLEMENT_TARGET(FarSendBOOL)
GL_IMPLEMENT_TARGET(FarSendINT)
GL_IMPLEMENT_TARGET(FarSendFLOAT)
GL_IMPLEMENT_TARGET(FarSendSTRING)

void FarSendVOID::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupSender<FarSendVOID>(desc, registered, "FarSendVOID", "void",
                             GLSetter::Make<&FarSendVOID::SlotHandlerSend>());
}
void FarSendBOOL::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupSender<FarSendBOOL>(desc, registered, "FarSendBOOL", "bool", GLSetter::Make<&FarSendBOOL::OnSend>());
}
void FarSendINT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupSender<FarSendINT>(desc, registered, "FarSendINT", "Qo::s64", GLSetter::Make<&FarSendINT::OnSend>());
}
void FarSendFLOAT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupSender<FarSendFLOAT>(desc, registered, "FarSendFLOAT", "float",
                              GLSetter::Make<&FarSendFLOAT::OnSend>());
}
void FarSendSTRING::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupSender<FarSendSTRING>(desc, registered, "FarSendSTRING", "GLUcs2",
                               GLSetter::Make<&FarSendSTRING::OnSend>());
}

void FarSendVOID::SlotHandlerSend(const long long&) {
    // The 64-bit type matters: a plain literal 0 would make HandleSend() deduce int, and receivers
    // would be handed the address of a smaller value.
    const long long zero = 0;
    HandleSend(zero);
}

// ---- receivers -------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(FarReceiverVOID)
GL_IMPLEMENT_TARGET(FarReceiverBOOL)
GL_IMPLEMENT_TARGET(FarReceiverINT)
GL_IMPLEMENT_TARGET(FarReceiverFLOAT)
GL_IMPLEMENT_TARGET(FarReceiverSTRING)

void FarReceiverVOID::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupReceiver<FarReceiverVOID, GLObjectPVPFarSendVOID>(desc, registered, "FarReceiverVOID", "void", 0);
}
void FarReceiverBOOL::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupReceiver<FarReceiverBOOL, GLObjectPVPFarSendBOOL>(desc, registered, "FarReceiverBOOL", "bool", 0);
}
void FarReceiverINT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupReceiver<FarReceiverINT, GLObjectPVPFarSendINT>(desc, registered, "FarReceiverINT", "Qo::s64", 0);
}
void FarReceiverFLOAT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupReceiver<FarReceiverFLOAT, GLObjectPVPFarSendFLOAT>(desc, registered, "FarReceiverFLOAT", "float",
                                                             GLConstants::propertyFlagSerializable);
}
void FarReceiverSTRING::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupReceiver<FarReceiverSTRING, GLObjectPVPFarSendSTRING>(desc, registered, "FarReceiverSTRING",
                                                               "GLUcs2", 0);
}

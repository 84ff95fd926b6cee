#pragma once

// The pieces of the feedback mail: its body, the text files it attaches and the mailto:
// address the default mail presenter opens (attachments cannot travel through one).

#include "PlatformLib/Process.h"

#include "Qo/Array.h"
#include "Qo/String.h"

#include <cstdint>

struct FeedbackMailFacts {
    Qo::String title;
    int version = 0;
    Qo::String deviceType;
    Qo::String osVersion;
    uint64_t deviceId = 0;
    uint64_t userId = 0;
};

// The application number the support desk files feedback under.
constexpr int kFeedbackAppID = 2020;
// Longest body.
constexpr int kFeedbackBodyLimit = 1024;

// The seven "Key:value" lines, each ended by a line feed, the last "AppID:2020".
Qo::String buildFeedbackBody(const FeedbackMailFacts& facts);
// The names of the ".txt" entries of the folder, in the folder's order.
Qo::DynamicArray<Qo::String> listFeedbackAttachments(const Qo::PureString& folder);
// "mailto:" + recipient + "?subject=" + subject + "&body=" + body, each percent-encoded
// (only unreserved characters stay as they are).
Qo::String buildMailtoAddress(const Qo::PureString& recipient, const Qo::PureString& subject,
                              const Qo::PureString& body);

// The mail as handed to the composer: attachments are names in the documents folder.
struct FeedbackMailDraft {
    Qo::String recipient;
    Qo::String subject;
    Qo::String body;
    Qo::String folder;
    Qo::DynamicArray<Qo::String> attachments;
};

// Asks for confirmation and composes the mail; polled by the two processes.
class FeedbackMailPresenter {
public:
    virtual ~FeedbackMailPresenter() {}
    // The default asks through the GUI frame's two-button box.
    virtual void ShowQuestion(const Qo::PureString& textKey, const Qo::PureString& continueKey,
                              const Qo::PureString& cancelKey);
    // -1 while the question is open; then its close event: 0 continue, 1 cancel, 6 closed
    // otherwise.
    virtual int QuestionResult();
    virtual bool CanSendMail() { return true; }
    // The default asks the system features for a mail (none opens here; logged once).
    virtual void Present(const FeedbackMailDraft& draft);
    virtual bool IsClosed() { return true; }

private:
    int m_box = 0;
};
// Replaces the presenter (null puts the default back); the caller keeps it.
void setFeedbackMailPresenter(FeedbackMailPresenter* presenter);

class cSendFeedbackMailProcess : public PlatformLib::Process {
public:
    cSendFeedbackMailProcess();
    bool OnWork(double dt) override;
    // The mail process once confirmed (null before).
    PlatformLib::Process* GetMailProcess() const { return m_mail.Get(); }

private:
    int m_state = 0;
    PlatformLib::PPtr<PlatformLib::Process> m_mail;
};

class cSendFeedbackMailInternalProcess : public PlatformLib::Process {
public:
    static PlatformLib::PPtr<cSendFeedbackMailInternalProcess> Create();

protected:
    cSendFeedbackMailInternalProcess();
};

class cSendFeedbackMailiOSProcess : public cSendFeedbackMailInternalProcess {
public:
    bool OnWork(double dt) override;

private:
    int m_state = 0;
};

/*
 * Asks for confirmation, gathers what a support mail needs and hands it over as one draft. A first
 * process shows the question and polls for the answer; once confirmed it creates a second one,
 * which collects the title, the device facts and the text file names, builds the body and passes
 * the draft on. Both go through one shared presenter pointer, so a replacement presenter must stay
 * alive until it is replaced in turn. A process waits by returning false from its tick.
 */
#include "App/FeedbackMail.h"

#include "App/GameConfig.h"
#include "App/OSFeatures.h"
#include "App/PlatformUtilities.h"
#include "App/ShellSeams.h"

#include "PlatformLib/ShellServices.h"
#include "PlatformLib/System.h"

#include <cstdio>
#include <cstring>
#include <dirent.h>

namespace {

void appendLine(Qo::String& out, const char* key, const Qo::PureString& value) {
    out += Qo::PureString(key);
    out += Qo::PureString(":");
    out += value;
    out += '\n';
}

void appendNumberLine(Qo::String& out, const char* key, unsigned long long value) {
    char text[32];
    const int n = snprintf(text, sizeof text, "%llu", value);
    appendLine(out, key, Qo::PureString(text, n));
}

// Works byte by byte, so a character of several UTF-8 bytes gets one escape per byte: C3 A9
// becomes %C3%A9. A space, 20 in hex, becomes %20.
void appendEncoded(Qo::String& out, const Qo::PureString& text) {
    static const char hex[] = "0123456789ABCDEF";
    for (int i = 0; i < text.getLength(); ++i) {
        // Unsigned, because a negative char would make c >> 4 index before the start of hex.
        const unsigned char c = (unsigned char)text[i];
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
}

} // namespace

Qo::String buildFeedbackBody(const FeedbackMailFacts& facts) {
    Qo::String body("");
    appendLine(body, "GameTitle", facts.title);
    appendNumberLine(body, "GameVersion", (unsigned long long)(long long)facts.version);
    appendLine(body, "DeviceType", facts.deviceType);
    appendLine(body, "OSVersion", facts.osVersion);
    appendNumberLine(body, "DeviceID", facts.deviceId);
    appendNumberLine(body, "UserID", facts.userId);
    appendNumberLine(body, "AppID", (unsigned long long)kFeedbackAppID);
    // The limit counts bytes and cuts from the end, so with a very long title the AppID line is
    // lost first.
    if (body.getLength() > kFeedbackBodyLimit)
        body = Qo::PureString(body.getText(), kFeedbackBodyLimit);
    return body;
}

// An empty or overlong folder name and a folder that cannot be opened give an empty list, just as
// a folder without text files does.
Qo::DynamicArray<Qo::String> listFeedbackAttachments(const Qo::PureString& folder) {
    Qo::DynamicArray<Qo::String> names;
    char path[4096];
    if (folder.getLength() == 0 || folder.getLength() >= int(sizeof path))
        return names;
    memcpy(path, folder.getText(), size_t(folder.getLength()));
    path[folder.getLength()] = 0;
    DIR* dir = opendir(path);
    if (!dir)
        return names;
    while (const dirent* entry = readdir(dir)) {
        const int n = int(strlen(entry->d_name));
        // The length test keeps the comparison inside short names. Case counts, so a.txt passes
        // and a.TXT does not; the kind of entry is not looked at.
        if (n >= 4 && strcmp(entry->d_name + n - 4, ".txt") == 0)
            names.add(Qo::String(entry->d_name, n));
    }
    closedir(dir);
    return names;
}

Qo::String buildMailtoAddress(const Qo::PureString& recipient, const Qo::PureString& subject,
                              const Qo::PureString& body) {
    Qo::String out("mailto:");
    // Encoding each part on its own keeps its characters from acting as separators: A&B in the
    // subject becomes A%26B and cannot start another field.
    appendEncoded(out, recipient);
    out += Qo::PureString("?subject=");
    appendEncoded(out, subject);
    out += Qo::PureString("&body=");
    appendEncoded(out, body);
    return out;
}

namespace {

FeedbackMailPresenter gDefaultPresenter;
// Not null: setFeedbackMailPresenter turns null into the default, so the processes call through it
// unchecked.
FeedbackMailPresenter* gPresenter = &gDefaultPresenter;

// The title as UTF-8 (it is kept as UCS-2).
Qo::String utf8Of(const Qo::PureUcs2& text) {
    Qo::String out("");
    for (int i = 0; i < text.getLength(); ++i) {
        const unsigned u = text.getUnits()[i];
        if (u < 0x80) {
            out += char(u);
        } else if (u < 0x800) {
            // 0xE9 gives C3 A9: 0xE9 >> 6 is 3, and the low six bits are 0x29.
            out += char(0xC0 | (u >> 6));
            out += char(0x80 | (u & 63));
        } else {
            out += char(0xE0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 63));
            out += char(0x80 | (u & 63));
        }
    }
    return out;
}

} // namespace

void FeedbackMailPresenter::ShowQuestion(const Qo::PureString& textKey, const Qo::PureString& continueKey,
                                         const Qo::PureString& cancelKey) {
    m_box = Seams::current.guiFrame->showQuestion(textKey, continueKey, cancelKey);
}

int FeedbackMailPresenter::QuestionResult() {
    return Seams::current.guiFrame->questionCloseEvent(m_box);
}

void FeedbackMailPresenter::Present(const FeedbackMailDraft& draft) {
    // Just the recipient and the subject travel this way; a presenter that wants the body or the
    // attachments takes them from the draft.
    GetOSFeatures().SendMail(draft.recipient, draft.subject);
}

void setFeedbackMailPresenter(FeedbackMailPresenter* presenter) {
    gPresenter = presenter ? presenter : &gDefaultPresenter;
}

cSendFeedbackMailProcess::cSendFeedbackMailProcess() : Process("cSendFeedbackMailProcess", true) {}

bool cSendFeedbackMailProcess::OnWork(double) {
    if (m_state == 0) {
        gPresenter->ShowQuestion("CONTACT_SUPPORT_AYS", "CONTINUE", "MBCANCEL");
        m_state = 1;
    }
    // Not an else: the answer is polled for the first time in the tick that shows the question.
    if (m_state == 1) {
        const int result = gPresenter->QuestionResult();
        if (result < 0)
            return false;
        // Cancelling or closing the box another way ends the process with m_mail still null, which
        // tells the owner that no mail was confirmed.
        if (result != 0)
            return true;
        m_state = 2;
    }
    m_mail = cSendFeedbackMailInternalProcess::Create().Get();
    return true;
}

cSendFeedbackMailInternalProcess::cSendFeedbackMailInternalProcess()
    : Process("cSendFeedbackMailInternalProcess", true) {}

PlatformLib::PPtr<cSendFeedbackMailInternalProcess> cSendFeedbackMailInternalProcess::Create() {
    return PlatformLib::PPtr<cSendFeedbackMailInternalProcess>(new cSendFeedbackMailiOSProcess);
}

bool cSendFeedbackMailiOSProcess::OnWork(double) {
    if (m_state == 0) {
        // Without a recipient, or with a presenter that cannot send, the process ends at once and
        // nothing is presented.
        if (gGameConfig.FeedbackMail.getLength() == 0 || !gPresenter->CanSendMail())
            return true;
        FeedbackMailDraft draft;
        draft.recipient = gGameConfig.FeedbackMail;
        draft.subject = Qo::PureString("Feedback");
        draft.folder = getDocumentPath();
        draft.attachments = listFeedbackAttachments(draft.folder);
        FeedbackMailFacts facts;
        facts.title = utf8Of(gGameConfig.TitleName);
        facts.version = cGameConfig::kAppVersion;
        PlatformLib::System* system = PlatformLib::System::Get();
        facts.deviceType = system->GetDeviceName();
        facts.osVersion = system->GetOSVersion();
        facts.deviceId = system->GetDeviceID();
        // No game-server connection yet: no user id to report.
        facts.userId = 0;
        draft.body = buildFeedbackBody(facts);
        gPresenter->Present(draft);
        m_state = 1;
    }
    if (m_state == 1) {
        // The default presenter reports closed at once, so with it the process ends in the tick
        // that presented the draft.
        if (!gPresenter->IsClosed())
            return false;
        m_state = 2;
    }
    return true;
}

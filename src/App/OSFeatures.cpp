/*
 * Decides which web addresses may reach the platform's launcher and answers for features that open
 * nothing. OpenAddress hands an address on only after IsAllowed accepts it, and callers get the
 * whole set through GetOSFeatures, which falls back to a built-in object.
 */
#include "App/OSFeatures.h"

#include "App/PlatformUtilities.h"
#include "App/TextEntryDialog.h"

namespace {

cOSFeatures gDefaultOSFeatures;
cOSFeatures* gOSFeatures = nullptr;

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

} // namespace

cOSFeatures& GetOSFeatures() {
    return gOSFeatures != nullptr ? *gOSFeatures : gDefaultOSFeatures;
}

// Only the pointer is kept and nothing here deletes it, so the object must outlive its
// installation.
void SetOSFeatures(cOSFeatures* features) {
    gOSFeatures = features;
}

bool cOSFeatures::IsAllowed(const Qo::PureString& url) const {
    static const char scheme[] = "https://";
    const int schemeLength = int(sizeof scheme) - 1;
    if (url.getLength() <= schemeLength || url.getLength() > maxUrlLength)
        return false;
    for (int i = 0; i < schemeLength; ++i)
        if (Lower(url[i]) != scheme[i])
            return false;
    // Without the cast, bytes from 128 up would be negative where char is signed and be refused as
    // control characters.
    for (int i = 0; i < url.getLength(); ++i)
        if (static_cast<unsigned char>(url[i]) <= ' ' || url[i] == 127)
            return false;
    int end = schemeLength;
    while (end < url.getLength() && url[end] != '/' && url[end] != '?' && url[end] != '#')
        ++end;
    const int hostLength = end - schemeLength;
    // user information or a port would make the host compare meaningless
    for (int i = schemeLength; i < end; ++i)
        if (url[i] == '@' || url[i] == ':')
            return false;
    for (const Qo::String& host : m_AllowedHosts) {
        // Equal lengths are required, so a listed host does not cover its subdomains, and an empty
        // host matches nothing.
        if (host.getLength() != hostLength || hostLength == 0)
            continue;
        bool same = true;
        for (int i = 0; i < hostLength && same; ++i)
            same = Lower(host[i]) == Lower(url[schemeLength + i]);
        if (same)
            return true;
    }
    return false;
}

bool cOSFeatures::OpenAddress(const Qo::PureString& url) {
    if (!IsAllowed(url)) {
        log_platform.logArray_(Qo::LogLevel_WARNING, "open address: refused (not https on an allowed host)",
                               0, nullptr);
        return false;
    }
    // The extra character is for the terminator; IsAllowed has already limited the length to
    // maxUrlLength.
    Qo::EmbeddedString<maxUrlLength + 1> text;
    text.set(url);
    text.getBuffer()[text.getLength()] = '\0';
    if (!urlLauncher().launch(text.getText())) {
        log_platform.logArray_(Qo::LogLevel_WARNING, "open address: nothing could open it", 0, nullptr);
        return false;
    }
    return true;
}

bool cOSFeatures::SendMail(const Qo::PureString&, const Qo::PureString&) {
    if (!m_MailLogged)
        log_platform.logArray_(Qo::LogLevel_NOTICE, "mail: not available here; nothing opened", 0, nullptr);
    m_MailLogged = true;
    return false;
}

bool cOSFeatures::Rate() {
    if (!m_RateLogged)
        log_platform.logArray_(Qo::LogLevel_NOTICE, "rate: not available here; nothing opened", 0, nullptr);
    // Kept apart from the mail flag, so each feature logs its own line once per object.
    m_RateLogged = true;
    return false;
}

OskPresenter& cOSFeatures::Keyboard() {
    return currentOskPresenter();
}

#pragma once

// The system features the game asks for (opening an address, writing a mail, rating the game),
// through one interface over the platform's launcher. An address opens only when it is https
// and its host is on the configured allow-list; anything else is refused with one log line.
// Mail and rating open nothing here and say so once. The OS keyboard is the text entry dialog's
// presenter.

#include "Qo/Array.h"
#include "Qo/String.h"

class OskPresenter;

class cOSFeatures {
public:
    virtual ~cOSFeatures() {}
    // False when refused (logged) or nothing could be started.
    virtual bool OpenAddress(const Qo::PureString& url);
    virtual bool SendMail(const Qo::PureString& to, const Qo::PureString& subject);
    virtual bool Rate();
    // The OS keyboard the text entry dialog shows (by default the installed presenter, see
    // setOskPresenter; SDL text input in the program).
    virtual OskPresenter& Keyboard();

    // The hosts addresses may lead to; empty: none.
    void SetAllowedHosts(const Qo::DynamicArray<Qo::String>& hosts) { m_AllowedHosts = hosts; }
    void AddAllowedHost(const Qo::PureString& host) { m_AllowedHosts.add(Qo::String(host)); }
    // https, a host of the allow-list (compared without case), no control characters or spaces.
    bool IsAllowed(const Qo::PureString& url) const;

    Qo::DynamicArray<Qo::String> m_AllowedHosts;
    bool m_MailLogged = false;
    bool m_RateLogged = false;
};

// The installed features; the default object while none (or null) is installed.
cOSFeatures& GetOSFeatures();
void SetOSFeatures(cOSFeatures* features);

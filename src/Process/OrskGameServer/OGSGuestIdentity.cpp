/*
 * Keeps a guest identity in the keychain as two items, the secret id and the six digits of the
 * shown name, and hands out the sign-in password. Each getter reads its stored item first, checks
 * its form, and makes and stores a replacement when it is missing or malformed. A new id also
 * brings new digits, so a caller that needs both should ask for the id first. A failed store is
 * logged and the fresh value is still returned.
 */
#include "Process/OrskGameServer/OGSGuestIdentity.h"

#include "PlatformLib/LinuxPlatform.h"

#include "Qo/Log.h"
#include "Qo/SharedConstants.h"

#include <stdlib.h>
#include <string.h>

Qo::Log log_signin(Qo::log, "signin", Qo::LogLevel_NOTICE);

namespace {

const char* const kIdAccount = "user";
const char* const kDigitsAccount = "guest-digits";
const int kDigits = 6;

void warn(const char* text) {
    if (log_signin.isEnabled(Qo::LogLevel_WARNING))
        log_signin.log_(Qo::LogLevel_WARNING, text, 0);
}

// Fills out with exactly kDigits characters, without a terminator, drawing 16 random bytes at a
// time until six have been accepted. A byte of 137 gives '7', while 252 is skipped. False means
// the random source failed, and out may then be partly written.
bool makeDigits(char* out) {
    int made = 0;
    while (made < kDigits) {
        unsigned char random[16];
        if (!PlatformLib::Linux::GetRandomBytes(random, int(sizeof(random))))
            return false;
        for (unsigned char b : random) {
            // 250 is the largest multiple of 10 in a byte: no digit is likelier than another.
            if (made == kDigits || b >= 250)
                continue;
            out[made++] = char('0' + b % 10);
        }
    }
    return true;
}

// Replaces whatever digits were stored, so that a new id does not go on under the old guest's
// name.
bool storeDigits() {
    char digits[kDigits];
    if (!makeDigits(digits))
        return false;
    if (!PlatformLib::Linux::KeychainStore(Qo::Constants::keychainSigninService, kDigitsAccount, digits,
                                           kDigits))
        warn("the guest name could not be kept; it holds for this run only");
    return true;
}

} // namespace

namespace OGSGuest {

Qo::String UserIDKeyChain() {
    char value[256];
    int length = 0;
    if (PlatformLib::Linux::KeychainRead(Qo::Constants::keychainSigninService, kIdAccount, value,
                                         int(sizeof(value)), length) &&
        length > 0 && !memchr(value, ';', size_t(length)))
        return Qo::String(value, length);
    // Never the profile's user id: that number is shown to players, and the guest id signs in.
    char uuid[36];
    if (!PlatformLib::Linux::MakeRandomUuid(uuid))
        return Qo::String();
    if (!PlatformLib::Linux::KeychainStore(Qo::Constants::keychainSigninService, kIdAccount, uuid, 36))
        warn("the guest id could not be kept; it holds for this run only");
    storeDigits();
    return Qo::String(uuid, 36);
}

Qo::String GuestName() {
    char digits[32];
    int length = 0;
    bool good = PlatformLib::Linux::KeychainRead(Qo::Constants::keychainSigninService, kDigitsAccount, digits,
                                                 int(sizeof(digits)), length) &&
                length == kDigits;
    for (int i = 0; good && i < kDigits; ++i)
        good = digits[i] >= '0' && digits[i] <= '9';
    // Missing or malformed digits are made anew. With no random bytes the name is Guest000000,
    // which is not stored, so a later call tries again.
    if (!good) {
        if (!makeDigits(digits))
            memset(digits, '0', kDigits);
        else if (!PlatformLib::Linux::KeychainStore(Qo::Constants::keychainSigninService, kDigitsAccount,
                                                    digits, kDigits))
            warn("the guest name could not be kept; it holds for this run only");
    }
    Qo::String name;
    name.format("Guest%n", Qo::PureString(digits, kDigits));
    return name;
}

Qo::String SigninPassword() {
    const char* setting = getenv("QO_SIGNIN_PASSWORD");
    return Qo::String(setting && setting[0] ? setting : Qo::Constants::signinPassword);
}

} // namespace OGSGuest

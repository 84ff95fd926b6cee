#pragma once

// The device-bound guest identity the sign-in uses, kept in the keychain. The id is a
// credential (it signs the guest in), so it is never shown: the guest's name is "Guest" and six
// random digits kept beside it.

#include "Qo/String.h"

namespace Qo {
class Log;
}

// The sign-in processes' log.
extern Qo::Log log_signin;

namespace OGSGuest {

// The guest id: the keychain item when it holds a text without ";", else a new UUID stored
// there (with new name digits). Empty only when no random bytes can be had.
Qo::String UserIDKeyChain();

// "Guest" and the six digits kept beside the id, made from the operating system's random
// source when missing or malformed.
Qo::String GuestName();

// The sign-in password setting: QO_SIGNIN_PASSWORD when set and not empty, else the built-in
// default. Never logged or shown.
Qo::String SigninPassword();

} // namespace OGSGuest

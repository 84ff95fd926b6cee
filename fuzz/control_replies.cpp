// Untrusted control-channel replies and credential cache files: the first byte picks the
// set-title-id, register or sign-in reply, or the cache file; the rest is its bytes. Every
// result stays inside its field, and a cache that loads saves and loads back to itself.

#include "PlatformLib/GameServerConnection.h"
#include "PlatformLib/GameServerControl.h"

#include <stddef.h>
#include <stdint.h>

using namespace PlatformLib;

namespace {

// Trapping ends the process at once, so the fuzzer keeps the input that broke the condition.
// Unlike assert, it does not depend on NDEBUG.
void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

// Builds the process for one kind of reply with fixed request values, so only the reply bytes vary
// between inputs. The caller passes 0, 1 or 2, which makes the last branch the sign-in. Each
// branch unregisters its process before its reference goes out of scope.
void Reply(int kind, ReadBuffer& buffer) {
    fuzzReached();
    if (kind == 0) {
        RCOReference<GameServerSetTitleIDProcess> p(
            new GameServerSetTitleIDProcess(nullptr, Qo::PureString("VN_IOS")));
        p->ReadReply(buffer);
        Check(p->GetLocation().GetFirst().getLength() <= GeoLocation::FirstCapacity);
        Check(p->GetLocation().GetSecond().getLength() <= GeoLocation::SecondCapacity);
        Check(p->GetTitleText().getLength() <= GameServerSetTitleIDProcess::TitleTextCapacity);
        p->Unregister();
    } else if (kind == 1) {
        RCOReference<GameServerRegisterProcess> p(new GameServerRegisterProcess(
            nullptr, Qo::PureString("VN_IOS"), Qo::PureString("n"), GSAT_DeviceID, Qo::PureString("id"),
            Qo::PureString(""), Qo::PureString("{}"), false));
        int code = p->ReadReply(buffer);
        Check(code >= 0 && code <= 255);
        Check(p->GetUserKey().getLength() <= 255);
        p->Unregister();
    } else {
        RCOReference<GameServerSigninProcess> p(new GameServerSigninProcess(
            nullptr, Qo::PureString("VN_IOS"), Qo::PureString("b"), 1, Qo::PureString("k"),
            Qo::PureString("n"), Qo::PureString("id"), 2020, GSAT_Orsk, false));
        p->ReadReply(buffer);
        Check(p->GetUserName().getLength() <= 255);
        Check(p->GetReplyByte() >= 0 && p->GetReplyByte() <= 255);
        p->Unregister();
    }
    // Holds for all three kinds: even a reply cut short must not move the read position past the
    // end.
    Check(buffer.GetReadPos() <= buffer.GetLength());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16))
        return 0;
    ReadBuffer buffer = ReadBuffer::Attach(reinterpret_cast<const char*>(data + 1), int(size - 1));
    // Remainders 0 to 2 pick a reply and 3 picks the cache file: a first byte of 7 gives 7 % 4 =
    // 3.
    const int kind = data[0] % 4;
    if (kind < 3) {
        Reply(kind, buffer);
        return 0;
    }
    fuzzReached();
    // The cache is static and survives between inputs, so entries from an earlier one would
    // otherwise distort the count.
    GameServerConnection::ResetUserInfoCache();
    GameServerConnection::LoadUserInfoCache(buffer);
    const int count = GameServerConnection::GetUserInfoCount();
    Check(count <= 255);
    RCOReference<WriteBuffer> saved = GameServerConnection::SaveUserInfoCache();
    // Without this second reset, the count below could be met by entries still in memory rather
    // than by those loaded from the saved bytes.
    GameServerConnection::ResetUserInfoCache();
    ReadBuffer back{PPtr<WriteBuffer>(saved)};
    GameServerConnection::LoadUserInfoCache(back);
    Check(GameServerConnection::GetUserInfoCount() == count);
    // The saved form must be consumed to its last byte. The first load has no such check, since an
    // arbitrary input may carry extra bytes.
    Check(back.GetRemaining() == 0);
    return 0;
}

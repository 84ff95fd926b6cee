// Untrusted transaction replies. With the first byte's top bit clear, its low bits pick the
// skip flag and the state the transaction waits in, and the rest is packets for the manager,
// each a uint16 length and its bytes: whatever arrives, a stream never outgrows the total it
// named. With the top bit set, the second byte picks a profile, user or friends result parser and the
// rest is its result body: every list stays within what the bytes can hold.

#include "PlatformLib/GameServerTime.h"
#include "PlatformLib/GameServerTransaction.h"
#include "PlatformLib/GameServerUserTransactions.h"

#include "Qo/SharedConstants.h"

#include <stddef.h>
#include <stdint.h>

using namespace PlatformLib;

namespace {

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

// Opens the base's waiting state and stream buffer to the fuzzer, so replies can arrive without a
// request having been sent; CreateRequest therefore returns a null buffer.
class FuzzTransaction : public GameServerTransaction {
public:
    FuzzTransaction(PPtr<GameServerTransactionManager> manager, bool skip)
        : GameServerTransaction(manager, 'P', Qo::PureString("Fuzz"), 0, true, skip) {}
    RCOReference<WriteBuffer> CreateRequest() override { return RCOReference<WriteBuffer>(); }
    // Checks that the body handed over is within the stream limit, then reads it to the end so
    // that every byte is touched.
    void ProcessResult(ReadBuffer& buffer) override {
        Check(buffer.GetRemaining() >= 0 && buffer.GetRemaining() <= Qo::Constants::gameServerStreamLimit);
        while (buffer.GetRemaining() > 0)
            buffer.ReadUInt8();
    }
    void Wait(eGameServerTransactionState state) { m_transactionState = state; }
    int StreamLength() const { return m_streamBuffer.Get() ? m_streamBuffer->GetLength() : 0; }
    // The total counts only while a buffer exists. Without one both this and StreamLength give 0,
    // and the comparison after each packet holds.
    int StreamTotal() const { return m_streamBuffer.Get() ? m_streamTotal : 0; }
};

class FuzzTime : public GameServerTime {
public:
    FuzzTime() : GameServerTime(nullptr) {}
    void Wait() { m_step = eTimeSyncStep::WaitForReply; }
};

// Counts how many of the given names have a timer. The names must differ, or one timer would be
// counted twice.
int TimerCount(GameServerTime& time, const char* const* names, int n) {
    int count = 0;
    for (int i = 0; i < n; ++i)
        count += time.FindTimer(Qo::PureString(names[i])) ? 1 : 0;
    return count;
}

// Runs kinds 4 to 6 against a fresh time object: the reply with all timers, the reply for one
// timer, and otherwise the time replies themselves, cut from the body.
void TimeResults(int kind, ReadBuffer& body, PPtr<GameServerTransactionManager> manager) {
    RCOReference<FuzzTime> time(new FuzzTime());
    // Taken before anything is read, since the later bounds compare against the whole body.
    const int size = body.GetRemaining();
    if (kind == 4) {
        RCOReference<GameServerSyncAllTimersTransaction> t(
            new GameServerSyncAllTimersTransaction(manager, PPtr<GameServerTime>(time.Get())));
        t->ProcessResult(body);
        t->Unregister();
        // Each timer read took at least 9 bytes (an empty name and the seconds).
        const char* const names[] = {"", "a", "b"};
        // With 20 bytes at most two timers fit (18 bytes); finding all three names would need 27
        // and trap.
        Check(TimerCount(*time, names, 3) * 9 <= size);
    } else if (kind == 5) {
        RCOReference<GameServerSyncTimerTransaction> t(new GameServerSyncTimerTransaction(
            manager, PPtr<GameServerTime>(time.Get()), Qo::PureString("a")));
        t->ProcessResult(body);
        // Holds in both directions: a body under 8 bytes must be reported as a bad reply, and one
        // of 8 or more must not.
        Check((t->GetErrorCode() == GSTransaction_BadReply) == (size < 8));
        t->Unregister();
    } else {
        while (body.GetRemaining() > 0) {
            // Cuts the body into replies of up to 9 bytes: 20 bytes give 9, 9 and 2, so a short
            // last reply is tried too.
            const int n = body.GetRemaining() < 9 ? body.GetRemaining() : 9;
            char chunk[9];
            body.Read(n, chunk);
            ReadBuffer reply = ReadBuffer::Attach(chunk, n);
            // Set again for each chunk, so that every reply finds the object waiting, whatever
            // step the one before left it in.
            time->Wait();
            time->OnDataReceived(reply);
            Check(time->GetSampleCount() <= GameServerTime::SampleCount);
            time->OnWork(0);
        }
        // Asked even when the body was empty and no reply has come in.
        time->GetUTCTime(false);
        time->GetUTCTime(true);
        time->GetTimeStamp(false);
    }
    Check(body.GetReadPos() <= body.GetLength());
    time->Unregister();
    time->Shutdown_AtExit();
}

// Runs kinds 0 to 3: one transaction parses the body, its result is held against what the bytes
// can carry, and it is unregistered before its reference goes.
void Results(int kind, ReadBuffer& body, PPtr<GameServerTransactionManager> manager) {
    const int size = body.GetRemaining();
    if (kind == 0) {
        RCOReference<GameServerGetUserInfoByUniqueID> t(
            new GameServerGetUserInfoByUniqueID(GSAT_GameCenter, Qo::PureString("x"), UIDF_Raw, manager));
        t->ProcessResult(body);
        Check(t->GetUserName().getLength() <= 255);
        t->Unregister();
    } else if (kind == 1) {
        RCOReference<GameServerGetUserUniqueIDList> t(new GameServerGetUserUniqueIDList(manager));
        t->ProcessResult(body);
        // An entry takes at least 2 bytes, so a body of 7 can give no more than 3.
        Check(t->GetList().count <= 255 && t->GetList().count * 2 <= size);
        t->Unregister();
    } else if (kind == 3) {
        RCOReference<ProfileRequestTransaction> t(
            new ProfileRequestTransaction(manager, 0, Qo::PureString("P")));
        // Two operations are created first, so that the result is parsed with operations present.
        t->CreateIntOperation(Qo::PureString("a"), 1, 1, 0, 0, 0, true);
        t->CreateIntOperation(Qo::PureString("b"), 1, 1, 0, 0, 1, false);
        t->ProcessResult(body);
        t->Unregister();
    } else {
        // kind 2: friends
        Qo::DynamicArray<Qo::String> ids;
        RCOReference<GSUpdateFriendsTransaction> t(
            new GSUpdateFriendsTransaction(manager.Get(), GSAT_GameCenter, ids));
        t->ProcessResult(body);
        // A friend takes at least 10 bytes: 35 bytes allow 3 at most.
        Check(t->GetFriends().count * 10 <= size);
        t->Unregister();
    }
    Check(body.GetReadPos() <= body.GetLength());
}

} // namespace

// Each run builds its own manager, so no state passes through it from one input to the next. Both
// paths unregister the manager before they return.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 18))
        return 0;
    fuzzReached();
    RCOReference<GameServerTransactionManager> manager(new GameServerTransactionManager(nullptr));
    if (data[0] & 0x80) {
        if (size >= 2) {
            ReadBuffer body = ReadBuffer::Attach(reinterpret_cast<const char*>(data + 2), int(size - 2));
            // Kinds 0 to 3 go to Results and 4 to 6 to TimeResults; a byte of 13, for example,
            // gives 6, the time replies.
            const int kind = data[1] % 7;
            if (kind < 4)
                Results(kind, body, PPtr<GameServerTransactionManager>(manager.Get()));
            else
                TimeResults(kind, body, PPtr<GameServerTransactionManager>(manager.Get()));
        }
        manager->Unregister();
        return 0;
    }
    RCOReference<FuzzTransaction> t(
        new FuzzTransaction(PPtr<GameServerTransactionManager>(manager.Get()), (data[0] & 1) != 0));
    const eGameServerTransactionState states[] = {eGameServerTransactionState::WaitForStart,
                                                  eGameServerTransactionState::WaitForUpload,
                                                  eGameServerTransactionState::WaitForResponse};
    // A first byte of 5 sets the skip flag (5 & 1) and picks index 2, WaitForResponse; 7 gives 3 %
    // 3 = 0, WaitForStart.
    t->Wait(states[(data[0] >> 1) % 3]);
    manager->OpenTransaction(t.Get());
    size_t pos = 1;
    // Needs both length bytes; a single byte left at the end is ignored.
    while (pos + 2 <= size) {
        // The length is big-endian: bytes 1 and 2 mean 258.
        size_t n = (size_t(data[pos]) << 8) | data[pos + 1];
        pos += 2;
        // A length beyond the data is cut to what is left, so the last packet may be shorter than
        // it says. A length of 0 still delivers an empty packet.
        if (n > size - pos)
            n = size - pos;
        ReadBuffer packet = ReadBuffer::Attach(reinterpret_cast<const char*>(data + pos), int(n));
        manager->OnDataReceived(packet);
        Check(packet.GetReadPos() <= packet.GetLength());
        // Checked after every packet and not just at the end, so a stream that outgrows its total
        // stops the run at the packet that caused it.
        Check(t->StreamLength() <= t->StreamTotal());
        // A start reply of any shape leaves no start outstanding.
        if (n >= 1 && data[pos] == 0)
            Check(manager->GetCurrentTransaction() == nullptr);
        // Moves on by the cut length, which keeps pos within size, so size - pos can't wrap.
        pos += n;
    }
    // The manager lets go of its transactions first; t has its own reference here, so it can still
    // be unregistered afterwards.
    manager->Clear();
    t->Unregister();
    manager->Unregister();
    return 0;
}

/*
 * Declares transactions that take their input when constructed, turn it into bytes in
 * CreateRequest and keep what ProcessResult reads for the getters. Until a result has been read,
 * the getters return defaults such as 0 or an empty list. A profile request is also given its
 * operations one by one after construction; it owns them as polymorphic items, and each item
 * writes its own part of the request and reads its own part of the reply.
 */
#pragma once

// The user and friends transactions: setting the player's name, attaching another service's
// identity to the account, asking who owns one, listing the attached identities, and
// sending the player's friends. Each writes its body behind the transaction header and reads
// its result; a result shorter than its fixed part ends it with 4.

#include "PlatformLib/GameServerTransaction.h"

namespace PlatformLib {

// One attached identity as listed by the server. The default type is only a starting value;
// ProcessResult sets both fields before it stores an entry.
struct UserUniqueID {
    eGameServerAuthenticationType m_type = GSAT_Orsk;
    Qo::String m_id;
};

// Filled field by field from 10 bytes on the wire. Padding makes the struct itself larger, so it
// cannot be copied straight from the buffer.
struct GSFriendID {
    uint16_t m_value = 0;
    uint64_t m_userId = 0;
};

// Decides whether GameServerGetUserInfoByUniqueID wraps the id in a small JSON object (Common) or
// sends it as given.
enum eUniqueIDListFormat : int32_t {
    UIDF_Common = 0,
    UIDF_Raw = 1,
};

// The server defines these codes; the client passes them through.
using eUserProfileOperation = int32_t;
using eUserProfileOverflowHandling = int32_t;

// One operation on a named profile value. The constructor arguments are what is sent; the status
// and the old and new values come from the reply.
class ProfileRequestItemBase {
public:
    ProfileRequestItemBase(const Qo::PureString& name, eUserProfileOperation operation,
                           eUserProfileOverflowHandling overflow, bool flag);
    // Virtual because the transaction deletes its items through this base.
    virtual ~ProfileRequestItemBase() {}

    virtual int GetType() const = 0;
    // Points into the item, so it is valid only while the item lives. GetType tells what to cast
    // it to; 0 means int64_t.
    virtual const void* GetOldValuePointer() const = 0;
    virtual const void* GetNewValuePointer() const = 0;
    // Has to cover the bytes Write emits, as the request buffer is sized from it beforehand.
    virtual int GetDataSize() const = 0;
    virtual void Write(RCOReference<WriteBuffer> buffer) = 0;
    // False when the result ends inside the item.
    virtual bool Read(ReadBuffer& buffer) = 0;

    const Qo::String& GetName() const { return m_name; }
    bool GetFlag() const { return m_flag; }
    int GetStatus() const { return m_status; }

protected:
    Qo::String m_name;
    eUserProfileOperation m_operation;
    eUserProfileOverflowHandling m_overflow;
    // Starts at 0, so a 0 alone does not show that a reply has arrived.
    int m_status;
    bool m_flag;
};

class ProfileRequestItemInt : public ProfileRequestItemBase {
public:
    ProfileRequestItemInt(const Qo::PureString& name, eUserProfileOperation operation, int64_t value,
                          int64_t second, int64_t third, eUserProfileOverflowHandling overflow, bool flag);

    int GetType() const override { return 0; }
    const void* GetOldValuePointer() const override { return &m_old; }
    const void* GetNewValuePointer() const override { return &m_new; }
    int GetDataSize() const override;
    void Write(RCOReference<WriteBuffer> buffer) override;
    bool Read(ReadBuffer& buffer) override;

    int64_t GetOldValue() const { return m_old; }
    int64_t GetNewValue() const { return m_new; }

private:
    // The decimal texts sent; the two bounds are empty without overflow handling.
    Qo::String Text(int which) const;

    // The value to apply, then its two bounds.
    int64_t m_values[3];
    int64_t m_old;
    int64_t m_new;
};

// Add the operations before CreateRequest runs, since it writes the items present at that moment.
// Afterwards look each one up with GetProperty.
class ProfileRequestTransaction : public GameServerTransaction {
public:
    ProfileRequestTransaction(PPtr<GameServerTransactionManager> manager, uint64_t startParameter,
                              const Qo::PureString& profileName);
    ~ProfileRequestTransaction() override;

    void CreateIntOperation(const Qo::PureString& name, eUserProfileOperation operation, int64_t value,
                            int64_t second, int64_t third, eUserProfileOverflowHandling overflow, bool flag);
    ProfileRequestItemBase* GetProperty(const Qo::PureString& name, bool flag) const;
    // Does the same as GetProperty and can return null too, so callers still have to check.
    ProfileRequestItemBase* SafeGetProperty(const Qo::PureString& name, bool flag) const {
        return GetProperty(name, flag);
    }

    RCOReference<WriteBuffer> CreateRequest() override;
    // A count above the items requested is malformed: 4, nothing read.
    void ProcessResult(ReadBuffer& buffer) override;

private:
    Qo::String m_profileName;
    // Owning pointers, in the order in which they are sent and answered.
    Qo::DynamicArray<ProfileRequestItemBase*> m_items;
};

// A profile request on the default manager with start parameter 0.
class GameServerProfileRequest : public ProfileRequestTransaction {
public:
    explicit GameServerProfileRequest(const Qo::PureString& profileName);
};

// The only transaction here that does not ask for a signed-in user.
class GameServerSetUserName : public GameServerTransaction {
public:
    explicit GameServerSetUserName(const Qo::PureString& name,
                                   PPtr<GameServerTransactionManager> manager = DefaultManager());
    RCOReference<WriteBuffer> CreateRequest() override;
    void ProcessResult(ReadBuffer& buffer) override;
    // Static so that it can serve as a default argument, here and in the classes below; it is
    // evaluated at each call that leaves the manager out.
    static PPtr<GameServerTransactionManager> DefaultManager();

private:
    Qo::String m_name;
};

class GameServerSetUserUniqueID : public GameServerTransaction {
public:
    GameServerSetUserUniqueID(
        eGameServerAuthenticationType type, const Qo::PureString& id, bool flag,
        PPtr<GameServerTransactionManager> manager = GameServerSetUserName::DefaultManager());
    RCOReference<WriteBuffer> CreateRequest() override;
    // Nothing in the result is kept, so there is no getter for it.
    void ProcessResult(ReadBuffer&) override {}

private:
    eGameServerAuthenticationType m_type;
    Qo::String m_id;
    bool m_flag;
};

class GameServerGetUserInfoByUniqueID : public GameServerTransaction {
public:
    GameServerGetUserInfoByUniqueID(
        eGameServerAuthenticationType type, const Qo::PureString& id, eUniqueIDListFormat format,
        PPtr<GameServerTransactionManager> manager = GameServerSetUserName::DefaultManager());
    RCOReference<WriteBuffer> CreateRequest() override;
    void ProcessResult(ReadBuffer& buffer) override;

    // The id in the form sent, including the JSON wrapping of UIDF_Common.
    const Qo::String& GetID() const { return m_id; }
    uint64_t GetUserID() const { return m_userId; }
    const Qo::String& GetUserName() const { return m_userName; }

private:
    eGameServerAuthenticationType m_type;
    Qo::String m_id;
    uint64_t m_userId;
    Qo::String m_userName;
};

class GameServerGetUserUniqueIDList : public GameServerTransaction {
public:
    explicit GameServerGetUserUniqueIDList(
        PPtr<GameServerTransactionManager> manager = GameServerSetUserName::DefaultManager());
    RCOReference<WriteBuffer> CreateRequest() override;
    void ProcessResult(ReadBuffer& buffer) override;

    const Qo::DynamicArray<UserUniqueID>& GetList() const { return m_list; }

private:
    // Entries are appended and the list is never cleared, so several results add up.
    Qo::DynamicArray<UserUniqueID> m_list;
};

class GSUpdateFriendsTransaction : public GameServerTransaction {
public:
    // The largest count that fits the request's single count byte.
    static const int MaxFriends = 255;

    // Takes a plain manager pointer and has no default for it, unlike the other transactions with
    // a manager argument.
    GSUpdateFriendsTransaction(GameServerTransactionManager* manager, eGameServerAuthenticationType type,
                               const Qo::DynamicArray<Qo::String>& friendIds);
    RCOReference<WriteBuffer> CreateRequest() override;
    void ProcessResult(ReadBuffer& buffer) override;

    const Qo::DynamicArray<GSFriendID>& GetFriends() const { return m_friends; }

private:
    eGameServerAuthenticationType m_type;
    // Holds all the ids given, even those beyond MaxFriends that are not sent.
    Qo::DynamicArray<Qo::String> m_friendIds;
    Qo::DynamicArray<GSFriendID> m_friends;
};

} // namespace PlatformLib

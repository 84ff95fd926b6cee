#pragma once

#include "Network/PlayerService.h"

// The player service of this platform: one local player, kept on this machine. Its id is
// "G:" and 19 random digits made once and kept as a keychain item, so losing the scores file
// never changes the player; its alias is a setting (never the login name, which would reach
// a server). The file keeps the best score of every board and the achievements held; there
// are no friends.
class LocalPlayerService : public PlayerService {
public:
    static constexpr int kMaxTextBytes = 64; // a board's or an achievement's identifier
    static constexpr int kMaxBoards = 4096;
    static constexpr int kMaxAchievements = 4096;
    static constexpr int kMaxFileBytes = 1 << 20;
    static constexpr int kIdDigits = 19;
    // Where the keychain keeps the id.
    static const char* const kKeychainService;
    static const char* const kKeychainAccount;
    static const char* const kFileName;

    struct Board {
        Qo::String name;
        int64_t best = 0;
    };
    struct Record {
        Qo::DynamicArray<Board> boards;
        Qo::DynamicArray<Qo::String> achievements;
    };
    // The file's bytes: "QOPS", version 1, a 16-bit count of boards (each a length byte, the
    // name, the best as 8 bytes big-endian), a 16-bit count of achievements (each a length
    // byte and the identifier). Parse refuses anything else, to the last byte.
    static void EncodeRecord(const Record& record, Qo::DynamicArray<char>& out);
    static bool ParseRecord(const char* bytes, int n, Record& out);

    // The alias setting: QO_PLAYER_ALIAS when it is UTF-8 of 1 to kMaxAliasBytes bytes without
    // control characters, else the default "Player" (a refused value is logged). Never the
    // login name, which would reach a server with the alias.
    static constexpr int kMaxAliasBytes = 64;
    static const char* const kDefaultAlias;
    static Qo::String AliasSetting();

    // The folder of the data folder the file lives in ("<data folder>/player"); empty when
    // there is no data folder.
    static Qo::String DefaultFolder();

    // Reads the file in folder (made 0700 when missing); an empty alias is the default one. A
    // damaged file is logged once, kept aside as "<file>.damaged", and the boards start empty;
    // the player stays the same.
    LocalPlayerService(const Qo::PureString& folder, const Qo::PureString& alias);
    ~LocalPlayerService() override;

    LocalPlayer GetLocalPlayer() const override;
    void SetAuthenticateHandler(AuthenticateDelegate handler) override;
    void ReportScore(const Qo::PureString& leaderboard, int64_t value, Holder holder,
                     AnswerDelegate answer) override;
    void LoadScores(const Qo::PureString& leaderboard, bool friendsOnly, int count, Holder holder,
                    AnswerDelegate answer) override;
    void LoadPlayers(const Qo::DynamicArray<Qo::String>& playerIDs, Holder holder,
                     AnswerDelegate answer) override;
    void LoadAchievements(Holder holder, AnswerDelegate answer) override;
    void ReportAchievement(const Qo::PureString& achievement, Holder holder, AnswerDelegate answer) override;
    void LoadFriends(Holder holder, AnswerDelegate answer) override;
    void Update() override;

    // Empty when the service keeps no file (no folder, or one too long for a path).
    const char* GetFilePath() const { return m_path; }

private:
    struct Pending {
        Holder holder;
        AnswerDelegate answer;
        PlayerServiceAnswer result;
    };

    bool SignIn();
    void Load();
    bool Save();
    int FindBoard(const Qo::PureString& name) const;
    bool HasAchievement(const Qo::PureString& id) const;
    PlayerServiceAnswer& Queue(Holder& holder, AnswerDelegate answer);

    static constexpr int kMaxPath = 4096;
    char m_folder[kMaxPath];
    char m_path[kMaxPath + 32]; // the folder, "/" and the file's name
    Qo::String m_alias;
    Qo::String m_playerID;
    bool m_authenticated;
    bool m_signInDue;
    AuthenticateDelegate m_authenticate;
    Record m_record;
    Qo::DynamicArray<Pending> m_pending;
};

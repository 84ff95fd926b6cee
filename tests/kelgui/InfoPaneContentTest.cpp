// The content panes of the info-pane layer. The leaderboard pane: what its rows and status text
// show for the friends' view, the top-10 read, offline, tables not available yet and the local
// high scores. The description pane: the table's or its package's texts.

#include "App/TableInfoHolder.h"
#include "App/UserProfile.h"
#include "App/UserProfileSection.h"
#include "GUI/Components/GUIScrollBar.h"
#include "GUI/Components/ScrollableTextComponent.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GUIQOTexture.h"
#include "GUI/RenderableTextObject.h"
#include "KEL_GUI/Events/DownloadEvents.h"
#include "KEL_GUI/Events/TableEvents.h"
#include "KEL_GUI/InfoPane/ChallengePane.h"
#include "KEL_GUI/InfoPane/DescriptionPane.h"
#include "KEL_GUI/InfoPane/LBPane.h"
#include "Qo/BitmapManager.h"
#include "Qo/Texture.h"

#include "kelgui/support/InfoPaneRig.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace qotest;

// Builds one leaderboard entry. Friends' entries leave the rank at 0, yet the tests expect their
// rows to read "1.", "2.", so the pane numbers that list by position. Entries of a top-10 read are
// given a real rank, counted from 1.
sFriendLBEntry Entry(int64_t id, int64_t score, const char* name, int rank = 0) {
    sFriendLBEntry e;
    e.m_OnlineId = id;
    e.m_Score = score;
    e.m_Rank = rank;
    e.m_DisplayName = Qo::EmbeddedUcs2<32>(name);
    return e;
}

// A friends' view whose answers are plain fields. The getters read the fields on each call, so a
// test can change the board between two frames and the pane sees it at its next look. GetEntry
// does not check the index; callers must stay below GetCount.
class TestFriendsNode : public cFriendsLBNode {
public:
    bool HasData() const override { return has; }
    int GetCount() const override { return int(entries.size()); }
    sFriendLBEntry GetEntry(int i) const override { return entries[size_t(i)]; }
    int GetOwnIndex() const override { return own; }
    uint32_t GetTimeStamp() const override { return stamp; }
    bool has = true;
    std::vector<sFriendLBEntry> entries;
    // -1 means the player has no row on this board; otherwise it is the index into entries of the
    // row to highlight or to measure from.
    int own = -1;
    // The pane compares this stamp to notice new data, so a test that changes entries under an
    // open pane has to change the stamp as well.
    uint32_t stamp = 1;
};

// A range read that starts out unanswered: a pane that asks for it stays waiting until the test
// sets finished. The same object can be filled before or after the pane asks.
class TestFetch : public cLBRangeFetch {
public:
    bool IsFinished() const override { return finished; }
    bool HasFailed() const override { return failed; }
    // A failed read reports no entries even when the vector is filled, so a failure can't be
    // mistaken for a short list.
    int GetCount() const override { return failed ? 0 : int(entries.size()); }
    sFriendLBEntry GetEntry(int i) const override { return entries[size_t(i)]; }
    bool finished = false;
    bool failed = false;
    std::vector<sFriendLBEntry> entries;
};

// The boards the pane reads: one friends' node for every leaderboard, reads answered when the
// test says so.
class ScriptedBoards : public cResultServices {
public:
    // Notes the request before answering, so tests can check which board was asked for and with
    // what time-out. The answer is the same node whatever the id, which is why a wrong board shows
    // up in views and not in the rows.
    Qo::SharedPointer<cFriendsLBNode> GetLBData(int leaderboardId, int maxAge) override {
        views.push_back({leaderboardId, maxAge});
        return Qo::SharedPointer<cFriendsLBNode>(node.get());
    }
    Qo::SharedPointer<cLBRangeFetch> FetchRanks(int leaderboardId, int firstRank, int count) override {
        // First rank and count are packed into one number to fit the pair: ranks 1 to 10 become 1
        // * 1000 + 10 = 1010. This stays unambiguous while the count is below 1000.
        fetches.push_back({leaderboardId, firstRank * 1000 + count});
        return Qo::SharedPointer<cLBRangeFetch>(fetch.get());
    }
    bool GetKing(sKingView& view) override {
        // Without a king the caller's view is left untouched and the return value alone tells.
        if (!kingPresent)
            return false;
        view = king;
        return true;
    }
    void UpdateKingIfNeed(float maxAge) override { kingUpdates.push_back(maxAge); }
    // Hands the same texture object to every player and notes the id, so a test checks the right
    // player through avatarsAsked. Whether the picture counts as loaded depends on the object's
    // m_Texture, which the test sets later.
    Qo::SharedPointer<TextureObject> GetFriendAvatarTexture(int64_t onlineId, int) override {
        avatarsAsked.push_back(onlineId);
        return avatar;
    }
    // Separate from services.online, which the tests switch to send the panes offline. This flag
    // decides which offline text appears: the sign-in text while there is internet, the offline
    // text when there is none.
    bool IsInternet() override { return internet; }
    bool IsUserOnline() override { return true; }
    // The name is emptied and the id is userId, 77 by default. Entries made with id 77 are
    // therefore the player's own, and the panes tell them from friends by that number.
    int64_t GetUserOnlineId(Qo::EmbeddedString<64>& name) override {
        name.setLength(0);
        return userId;
    }
    Qo::SharedPointer<TestFriendsNode> node{new TestFriendsNode};
    Qo::SharedPointer<TestFetch> fetch{new TestFetch};
    std::vector<std::pair<int, int>> views;
    std::vector<std::pair<int, int>> fetches;
    bool internet = true;
    int64_t userId = 77;
    bool kingPresent = true;
    sKingView king;
    std::vector<float> kingUpdates;
    Qo::SharedPointer<TextureObject> avatar{new TextureObject};
    std::vector<int64_t> avatarsAsked;
};

// Collects filter events as "table view N" lines. It listens from construction on, so a test that
// wants the event sent while the layer opens must create it before openOn.
class FilterEvents {
public:
    std::vector<std::string> lines;
    FilterEvents() {
        m_Handler.Register(cLeaderboardFilterChangedEvent::s_ClassRTI.GetEvent(),
                           Qo::Delegate<void(cObjectPtr)>::create<FilterEvents, &FilterEvents::On>(*this));
    }

private:
    void On(cObjectPtr object) {
        // The cast is unchecked; it holds because the handler is registered for this one event
        // class.
        auto* e = static_cast<cLeaderboardFilterChangedEvent*>(object.object);
        lines.push_back(std::to_string(e->m_ContextID) + " view " + std::to_string(e->m_View));
    }
    // Declared after lines and so destroyed before it, which keeps the vector alive for as long as
    // the handler exists.
    PlatformLib::EventHandler<void(cObjectPtr)> m_Handler;
};

// The fixture sets up three tables, the scripted boards, the texts and the movies the panes load.
// A test fills boards, opens the layer with a pane configuration, runs some frames and then reads
// the pane's state back as plain strings.
class LBPanes : public InfoPaneRig {
protected:
    // The number of RowN nodes written into the leaderboard movie. Two of them are spares for
    // scrolling, so three rows are in view; changing this changes the rows the loading test
    // expects.
    static constexpr int kRows = 5;
    // Table ids. The leaderboard ids derive from them in table(), so table 1 reads board 1001.
    enum { kInstalled = 1, kComingSoon = 2, kGroup = 3 };
    ScriptedBoards boards;
    // Owns the previews, while the table entries hold raw pointers to them. Keeping them behind
    // unique_ptr means the pointers stay valid when the vector grows. The order matches
    // gTableInfoHolder.entries, so previews[1] belongs to entries[1].
    std::vector<std::unique_ptr<cTableInfoBase::Preview>> previews;

    void SetUp() override {
        InfoPaneRig::SetUp();
        // Each text is "KEY=value" with a value of its own, so comparing the shown text also
        // proves which key the pane picked. Where a value holds several %n, they are filled in
        // order: "Beat %n %n on %n" becomes "Beat Ann 900 on Comet".
        for (const char* e : {"LOADING=LOADING",
                              "LBNOTRANKEDYET=NOBODY",
                              "SR_SIGN_IN_SCOREBOARD=SIGN IN",
                              "SR_OFFLINE_SCOREBOARD=OFFLINE",
                              "COMING_SOON_MESSAGE=SOON",
                              "LBFRIENDS=Friends",
                              "LB_HEAD=Scores",
                              "PACK_NAME=Spring Pack",
                              "PACK_DESC=Three tables of spring",
                              "INFOPANEL_DESCRIPTION=About",
                              "CHALLENGER_NOFRIENDS=ALONE",
                              "CHALLENGER_NEED_SCORE=%n needs %n",
                              "CHALLENGER_NEED_SCORE_01=Beat %n %n on %n",
                              "CHALLENGER_NEED_SCORE_02=Top %n on %n",
                              "CHALLENGER_NOT_RANKED_YET=UNRANKED",
                              "CHALLENGER_LOAD=WAIT",
                              "CHALLENGER_SIGN_IN=CSIGN",
                              "CHALLENGER_OFFLINE=COFF",
                              "KING_NEEDS_FRIENDS=KALONE",
                              "KING_NEED_SCORE_01=%n rules with %n",
                              "KING_NEED_SCORE=%n to go",
                              "KING_NEED_SCORE_02=You rule with %n",
                              "KING_NO_KING_YET=NOKING",
                              "KING_LOAD=KWAIT"})
            addText(e);
        // Sorting comes once, after the last text has gone in; new keys belong in the list above
        // this line.
        host->texts.sort();
        // The panes reach the boards through this global pointer, so it has to be set before a
        // layer opens and cleared before the fixture goes away.
        SetResultServices(&boards);
        services.online = true;
        // The profile and the table holder are globals shared by all tests in the program.
        // Resetting them here and in TearDown keeps high scores and tables of one test out of the
        // next.
        userProfile.setDefaultValues();
        gTableInfoHolder.Reset();
        // The order matters: tests reach the tables by position, entries[0] being the installed
        // one and entries[1] the one coming soon.
        table(kInstalled, cTableInfoBase::kInstalled, false);
        table(kComingSoon, cTableInfoBase::kComingSoon, false);
        table(kGroup, cTableInfoBase::kInstalled, true);
        writeLBMovie();
        writeDescriptionMovie();
        writeChallengeMovie();
    }
    void TearDown() override {
        // The layers go first, because their panes still use the boards and the tables that the
        // next lines take away.
        dropInfoLayers();
        SetResultServices(nullptr);
        gTableInfoHolder.Reset();
        userProfile.setDefaultValues();
        InfoPaneRig::TearDown();
    }

    // Adds one table with its preview. The installed flag follows from the type, so a coming-soon
    // table is also not installed. A group differs from a normal table just by its preview's
    // IsGroup.
    void table(int id, signed char type, bool group) {
        auto entry = Qo::SharedPointer<cTableInfoBase>(new cTableInfoBase(id));
        previews.push_back(std::make_unique<cTableInfoBase::Preview>());
        previews.back()->ContextID = id;
        previews.back()->IsGroup = group;
        entry->preview = previews.back().get();
        entry->installed = type == cTableInfoBase::kInstalled;
        entry->type = type;
        // Distinct offsets show which board a pane chose: table 1 has 1001 as its all-time board
        // and 2001 as its multi board.
        entry->allTimeLeaderboardId = 1000 + id;
        entry->multiLeaderboardId = 2000 + id;
        gTableInfoHolder.entries.add(entry);
    }

    // Rows are models of their own (text nodes take their rectangles from the model above them);
    // they overlap, which these checks do not mind.
    void writeLBMovie() {
        // The names given to planes and rectangles here are the ones the configuration text refers
        // to, so a rename has to be made in both places.
        GuiModelDescription m;
        m.root.children = {guiPlane("PanelPlane", 0.9f, 0.7f), guiTextRectangle("OffRect", 0.8f, 0.15f)};
        m.materials = {flatColourMaterial("LB", 0.2f, 0.3f, 0.5f, 2)};
        write("lb.qom", buildGuiModel(m));
        GuiModelDescription row;
        row.root.children = {guiTextRectangle("RankRect", 0.1f, 0.1f).at(-0.35f, 0, 0),
                             guiPlane("OnPlane", 0.85f, 0.11f).at(0, 0, -0.1f),
                             guiPlane("OffPlane", 0.85f, 0.11f).at(0, 0, -0.1f)};
        row.materials = {flatColourMaterial("RowMat", 0.4f, 0.4f, 0.6f, 2)};
        write("row.qom", buildGuiModel(row));
        // Name and score sit in a model nested inside the row, next to the rank, which belongs to
        // the row's own model. The configuration below repeats this nesting.
        GuiModelDescription nameScore;
        nameScore.root.children = {guiTextRectangle("NameRect", 0.4f, 0.1f).at(-0.05f, 0, 0),
                                   guiTextRectangle("ScoreRect", 0.25f, 0.1f).at(0.3f, 0, 0)};
        nameScore.materials = {movieMaterial("NS")};
        write("ns.qom", buildGuiModel(nameScore));
        // The shared start of a text node, cut off just before the rectangle's name so that each
        // use appends its own.
        const std::string text = "Class = cGUIQODynamicTextNode\n FontSize = 12\n Rectangle = ";
        std::string rows;
        // Rows are named from Row1 up to Row5, counting from 1, while GetRowView in rows() counts
        // from 0.
        for (int r = 1; r <= kRows; ++r)
            rows += "  Row" + std::to_string(r) +
                    " = { Class = cGUIQOModelNode\n File = row.qom\n    Rank = { " + text +
                    "RankRect }\n    NameScore = { Class = cGUIQOModelNode\n File = ns.qom\n      Name = { " +
                    text + "NameRect }\n      Score = { " + text +
                    "ScoreRect } }\n    BackgroundOn = { Class = cGUIQOPlaneNode\n Plane = OnPlane }\n"
                    "    BackgroundOff = { Class = cGUIQOPlaneNode\n Plane = OffPlane } }\n";
        write("lb.cfg",
              "Root = { Class = cGUIQOModelNode\n File = lb.qom\n"
              "  Panel = { Class = cGUIQOPlaneNode\n Plane = PanelPlane }\n"
              "  OfflineText = { Class = cGUIQODynamicTextNode\n FontSize = 12\n Rectangle = OffRect }\n" +
                  rows + "}\n");
    }

    // Writes one model and two configurations for it. In desc.cfg, Description is itself the text
    // node. In descs.cfg it is a group holding a ScrollArea and the Text, beside a
    // ContentClipArea. The pane's Scrollable key has to go with the matching layout, which
    // descriptionPane() takes care of.
    void writeDescriptionMovie() {
        GuiModelDescription m;
        m.root.children = {guiPlane("PanelPlane", 0.9f, 0.7f), guiTextRectangle("DescRect", 0.8f, 0.25f),
                           guiRectangle("ScrollRect", 0.8f, 0.5f)};
        m.materials = {flatColourMaterial("D", 0.3f, 0.3f, 0.3f, 2)};
        write("desc.qom", buildGuiModel(m));
        write("desc.cfg",
              "Root = { Class = cGUIQOModelNode\n File = desc.qom\n"
              "  Panel = { Class = cGUIQOPlaneNode\n Plane = PanelPlane }\n"
              "  Description = { Class = cGUIQODynamicTextNode\n FontSize = 12\n Rectangle = DescRect } }\n");
        write("descs.cfg",
              "Root = { Class = cGUIQOModelNode\n File = desc.qom\n"
              "  Panel = { Class = cGUIQOPlaneNode\n Plane = PanelPlane }\n"
              "  ContentClipArea = { Class = cGUIQORectangleAreaNode\n Rectangle = ScrollRect }\n"
              "  Description = { Class = cGUIQOGroupNode\n"
              "    ScrollArea = { Class = cGUIQORectangleAreaNode\n Rectangle = ScrollRect }\n"
              "    Text = { Class = cGUIQODynamicTextNode\n FontSize = 12\n Rectangle = DescRect } } }\n");
    }
    // One pane entry for the layer's configuration. The class is a parameter because the king pane
    // runs on the same movie as the challenge pane; Movie and MovieP name the same file, so both
    // settings lead to one layout.
    static std::string challengePane(const std::string& name, const std::string& cls = "cChallengePane") {
        return " " + name + " = { Movie = chal.cfg\n MovieP = chal.cfg\n Handler = { Class = " + cls +
               " } }\n";
    }
    // The movie has the three texts, the champion mark and the avatar planes together. Which of
    // them show is up to the pane, so one movie serves all outcomes in the tests.
    void writeChallengeMovie() {
        GuiModelDescription m;
        m.root.children = {
            guiPlane("PanelPlane", 0.9f, 0.7f),          guiTextRectangle("TopRect", 0.8f, 0.15f),
            guiTextRectangle("BottomRect", 0.8f, 0.15f), guiTextRectangle("CentreRect", 0.8f, 0.15f),
            guiPlane("CrownPlane", 0.1f, 0.1f),          guiPlane("AvatarBGPlane", 0.2f, 0.2f),
            guiPlane("AvatarPlane", 0.15f, 0.15f),       guiPlane("AvatarBlackPlane", 0.15f, 0.15f)};
        m.materials = {flatColourMaterial("C", 0.3f, 0.2f, 0.2f, 2)};
        write("chal.qom", buildGuiModel(m));
        const std::string text = "Class = cGUIQODynamicTextNode\n FontSize = 12\n Rectangle = ";
        write("chal.cfg", "Root = { Class = cGUIQOModelNode\n File = chal.qom\n"
                          "  Panel = { Class = cGUIQOPlaneNode\n Plane = PanelPlane }\n"
                          "  TopText = { " +
                              text + "TopRect }\n  BottomText = { " + text +
                              "BottomRect }\n"
                              "  CenterText = { " +
                              text +
                              "CentreRect }\n"
                              "  Champion = { Class = cGUIQOPlaneNode\n Plane = CrownPlane }\n"
                              "  AvatarBG = { Class = cGUIQOPlaneNode\n Plane = AvatarBGPlane }\n"
                              "  AvatarIcon = { Class = cGUIQOPlaneNode\n Plane = AvatarPlane }\n"
                              "  AvatarBlack = { Class = cGUIQOPlaneNode\n Plane = AvatarBlackPlane } }\n");
    }
    static std::string descriptionPane(const std::string& name, bool scrollable) {
        // The movie and the Scrollable key are chosen by the same flag, so a scrollable pane can't
        // be given the layout without a scroll area.
        const std::string movie = scrollable ? "descs.cfg" : "desc.cfg";
        return " " + name + " = { Movie = " + movie + "\n MovieP = " + movie +
               "\n Handler = { Class = cDescriptionPane\n Scrollable = " + (scrollable ? "1" : "0") +
               " } }\n";
    }

    // Writes a leaderboard pane entry. The local variant needs both another row class and Type =
    // 1. Further keys are appended as they are, so each must end with a line break. The name
    // matters too: it decides which view the filter event reports.
    static std::string lbPane(const std::string& name, const std::string& keys, bool local = false) {
        return " " + name +
               " = { Movie = lb.cfg\n MovieP = lb.cfg\n Handler = { Class = cLBPane\n DataRow = " +
               (local ? "cPSLBPaneLocalRow\n Type = 1\n" : "cPSLBPaneOnlineRow\n") + keys + " } }\n";
    }
    // The layer with the panes, opened on the table.
    void openOn(int tableId, const std::string& panes) {
        // The active table is set before the layer is created, so the panes find it from their
        // first frame. Tests assign the same global later to change tables under an open layer.
        gActiveTableID = tableId;
        createInfo(panes);
        open();
    }
    // Key 5 turns the dial to the next pane.
    void switchPane() {
        GUI::sButtonEventData key = press(5);
        // A failed ASSERT in this helper returns from the helper but not from the test; the test
        // goes on and reports the failure at its end.
        ASSERT_TRUE(info->OnKeyEvent(key));
        ASSERT_TRUE(settle());
    }
    // Panes are counted in the order of their configuration. The result is null when the pane at
    // that place is of another class.
    cLBPane* lb(int i = 0) const { return dynamic_cast<cLBPane*>(info->GetPaneHandler(i)); }

    // The rows in view, "rank name score" each, empty rows left out; a highlighted row starts
    // with "*".
    std::vector<std::string> rows(cLBPane* pane) const {
        std::vector<std::string> out;
        for (int r = 0; r < pane->GetData().GetRowCount(); ++r) {
            const LBPaneData::sRowView& v = pane->GetData().GetRowView(r);
            // Skipping empty rows lets a test compare against exactly the list it expects, without
            // knowing how many row nodes the movie has.
            if (v.m_Empty)
                continue;
            // The rank text brings its own dot, and an empty score still leaves the separating
            // space. A loading row therefore reads "1. LOADING " with a blank at the end.
            out.push_back((v.m_Highlighted ? "*" : "") + utf8(v.m_Rank) + " " + utf8(v.m_Name) + " " +
                          utf8(v.m_Score));
        }
        return out;
    }
    std::string status(cLBPane* pane) const { return utf8(pane->GetStatusText()); }
    // Cuts every unit down to one char, so it gives right results for ASCII texts; the texts in
    // these tests must stay within that.
    static std::string utf8(const Qo::PureUcs2& text) {
        std::string s;
        for (int i = 0; i < text.getLength(); ++i)
            s += char(text.getUnits()[i]);
        return s;
    }
    // Fills the pending read and marks it finished. With count 10 and top 90000 the entries run
    // from P0, id 500, 90000, rank 1 to P9, id 509, 81000, rank 10. Entries are appended, so a
    // second call would add to the first.
    void fetchAnswers(int count, int64_t top) {
        for (int i = 0; i < count; ++i)
            boards.fetch->entries.push_back(
                Entry(500 + i, top - i * 1000, ("P" + std::to_string(i)).c_str(), i + 1));
        boards.fetch->finished = true;
    }
};

// A board holding just the player is too thin to show, so the pane asks for ranks 1 to 10. The
// read is left unanswered at first to observe the loading rows, then answered to see them
// replaced.
TEST_F(LBPanes, AThinFriendsViewFallsBackToTheTopTenShowingLoadingRowsMeanwhile) {
    boards.node->entries = {Entry(77, 4000, "Me")};
    boards.node->own = 0;
    openOn(kInstalled, lbPane("LBPane", "Header = LB_HEAD\n"));
    frames(3);
    cLBPane* pane = lb();
    ASSERT_TRUE(pane->IsConfigured());
    ASSERT_EQ(pane->GetData().GetRowCount(), kRows);
    ASSERT_NE(pane->GetListBox(), nullptr);
    EXPECT_TRUE(pane->GetListBox()->IsFlagSet(GUI::ComponentFlag_Active));
    EXPECT_EQ(pane->GetDataState(), cLBPane::State_WaitFetch);
    ASSERT_EQ(boards.fetches.size(), 1u);
    EXPECT_EQ(boards.fetches[0], std::make_pair(1001, 1 * 1000 + 10)) << "ranks 1-10 of the table's board";
    // While loading the visible rows (all but the two spares) read "LOADING".
    EXPECT_EQ(rows(pane), (std::vector<std::string>{"1. LOADING ", "2. LOADING ", "3. LOADING "}));
    EXPECT_EQ(status(pane), "");
    fetchAnswers(10, 90000);
    // Gives the second answer the player's id. The highlight in a top list is found by this id,
    // since the read carries no index of the player's own row.
    boards.fetch->entries[1].m_OnlineId = 77;
    frames(3);
    EXPECT_EQ(pane->GetDataState(), cLBPane::State_Showing);
    EXPECT_EQ(pane->GetData().GetEntryCount(), 10);
    const std::vector<std::string> shown = rows(pane);
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[0], "1. P0 90,000");
    EXPECT_EQ(shown[1], "*2. P1 89,000") << "the player's own row is highlighted";
    EXPECT_EQ(status(pane), "");
    // The friends' view would have added " (Friends)" to the header, as the cases of the next test
    // show.
    EXPECT_EQ(utf8(pane->GetHeaderText()), "Scores") << "the top list is not the friends'";
}

// Covers when the friends' list is good enough. Two entries with a best score above 0 are shown
// directly. A lone player or a best score of 0 leads to the top-10 read, unless
// UseOnlyFriendsScore forbids it; with nothing left to show, the status text says so.
TEST_F(LBPanes, ThinOrEmptyFriendsDataEndsInTheRightListAndText) {
    struct Case {
        const char* what;
        bool onlyFriends;
        std::vector<sFriendLBEntry> friends;
        bool fetchFails;
        int fetches;
        int entries;
        const char* status;
        const char* header;
    } cases[] = {
        {"friends only, the player alone",
         true,
         {Entry(77, 0, "Me")},
         false,
         0,
         0,
         "NOBODY",
         "Scores (Friends)"},
        {"two friends, best 0 counts as empty",
         false,
         {Entry(5, 0, "A"), Entry(6, 0, "B")},
         true,
         1,
         0,
         "NOBODY",
         "Scores"},
        {"a failed top-10 read", false, {}, true, 1, 0, "NOBODY", "Scores"},
        {"two friends with scores",
         false,
         {Entry(5, 900, "A"), Entry(77, 300, "Me")},
         false,
         0,
         2,
         "",
         "Scores (Friends)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied per case so that the size afterwards is the number of reads this case caused.
        boards.fetches.clear();
        boards.node->entries = c.friends;
        // The read is answered before the pane opens, so a fallback completes within the few
        // frames below instead of waiting.
        boards.fetch->finished = true;
        boards.fetch->failed = c.fetchFails;
        openOn(kInstalled, lbPane("LBPane", std::string("Header = LB_HEAD\n") +
                                                (c.onlyFriends ? "UseOnlyFriendsScore = 1\n" : "")));
        frames(4);
        cLBPane* pane = lb();
        EXPECT_EQ(int(boards.fetches.size()), c.fetches);
        EXPECT_EQ(pane->GetData().GetEntryCount(), c.entries);
        EXPECT_EQ(status(pane), c.status);
        EXPECT_EQ(utf8(pane->GetHeaderText()), c.header);
        // The next case needs a newly created pane; an open one would carry over its state.
        dropInfoLayers();
    }
}

TEST_F(LBPanes, OfflineClearsTheListAtOnceAndShowsTheTextByConnectionThenOnlineStartsAgain) {
    boards.node->entries = {Entry(5, 900, "A"), Entry(77, 300, "Me")};
    services.online = true;
    openOn(kInstalled, lbPane("LBPane", ""));
    frames(3);
    cLBPane* pane = lb();
    ASSERT_EQ(pane->GetData().GetEntryCount(), 2);
    services.online = false;
    // Exactly one frame: the state and the entry list change in the frame that sees the connection
    // drop. Rows and status text are checked a frame later.
    frames(1);
    EXPECT_EQ(pane->GetDataState(), cLBPane::State_Offline);
    EXPECT_EQ(pane->GetData().GetEntryCount(), 0) << "cleared at once";
    frames(1);
    EXPECT_TRUE(rows(pane).empty());
    EXPECT_EQ(status(pane), "SIGN IN");
    // Still offline, so just the reason changes, and the text has to follow without any change of
    // state.
    boards.internet = false;
    frames(2);
    EXPECT_EQ(status(pane), "OFFLINE");
    services.online = true;
    // One frame brings the pane back to idle, and the following three let it ask for the board and
    // show it again.
    frames(1);
    EXPECT_EQ(pane->GetDataState(), cLBPane::State_Idle) << "back online: nothing asked yet";
    frames(3);
    EXPECT_EQ(pane->GetData().GetEntryCount(), 2);
    EXPECT_EQ(status(pane), "");
}

TEST_F(LBPanes, ATableNotAvailableYetShowsComingSoonAndFetchesNothing) {
    FilterEvents events;
    openOn(kComingSoon, lbPane("LBPane", ""));
    frames(3);
    cLBPane* pane = lb();
    EXPECT_EQ(pane->GetDataState(), cLBPane::State_NotAvailable);
    EXPECT_EQ(status(pane), "SOON");
    EXPECT_TRUE(boards.views.empty());
    EXPECT_TRUE(boards.fetches.empty());
    // The line reads table 2, view 2: the event is sent even though the table has no board to show
    // yet, and the name LBPane gives view 2.
    EXPECT_EQ(events.lines, (std::vector<std::string>{"2 view 2"}))
        << "the pane's screen name picks the view";
}

TEST_F(LBPanes, SuperscoreShowsMillionthsAndAFixedBoardIgnoresTheTable) {
    // The first score does not fit in 32 bits, so this also checks that scores stay 64 bits wide.
    // Shown in millions, 7000000000 becomes 7,000 and 3000000 becomes 3.
    boards.node->entries = {Entry(5, 7000000000LL, "A"), Entry(77, 3000000, "Me")};
    boards.node->own = 1;
    openOn(kInstalled, lbPane("SuperscorePane", "Superscore = 1\n"));
    frames(3);
    cLBPane* pane = lb();
    ASSERT_FALSE(boards.views.empty());
    // The fixed board id is asked for, not 1001, although table 1 is active.
    EXPECT_EQ(boards.views.back().first, cLBPane::kSuperscoreLB);
    EXPECT_EQ(rows(pane), (std::vector<std::string>{"1. A 7,000", "*2. Me 3"}));
}

TEST_F(LBPanes, OptimizedWaitsUntilShownAndANewStampOnTheBoardIsTakenAgain) {
    boards.node->entries = {Entry(5, 900, "A"), Entry(6, 800, "B")};
    // Two panes are needed: the first one is on screen, so the optimized second one starts out
    // hidden.
    openOn(kInstalled, lbPane("Other", "") + lbPane("Lazy", "Optimized = 1\n"));
    frames(3);
    cLBPane* lazy = lb(1);
    EXPECT_EQ(lazy->GetDataState(), cLBPane::State_Idle) << "not on screen: nothing asked";
    switchPane();
    frames(3);
    EXPECT_EQ(lazy->GetDataState(), cLBPane::State_Showing);
    EXPECT_EQ(lazy->GetData().GetEntryCount(), 2);
    // While shown the view is asked again with the pane's time-out, so the holder refreshes it.
    EXPECT_EQ(boards.views.back(), std::make_pair(1001, 300));
    boards.node->entries.push_back(Entry(7, 700, "C"));
    // The stamp moves from 1 to 2 together with the new entry; the pane takes the change as a new
    // board and shows three entries.
    boards.node->stamp = 2;
    frames(3);
    EXPECT_EQ(lazy->GetData().GetEntryCount(), 3);
}

TEST_F(LBPanes, TheFilterEventComesOncePerSwitchToThePaneWithItsName) {
    FilterEvents events;
    openOn(kInstalled, lbPane("Other", "") + lbPane("LocalLBPane", "", true));
    frames(2);
    // Drops the events sent while the layer opened, so the single line expected below stems from
    // the switch.
    events.lines.clear();
    switchPane();
    frames(2);
    // Table 1, view 1: the name LocalLBPane maps to another view than LBPane does.
    EXPECT_EQ(events.lines, (std::vector<std::string>{"1 view 1"}));
}

TEST_F(LBPanes, TheLocalListFollowsGameEndsOnItsTableAndNeverHighlights) {
    openOn(kInstalled, lbPane("Local", "", true));
    frames(2);
    cLBPane* pane = lb();
    EXPECT_EQ(status(pane), "NOBODY") << "no high scores yet";
    sTableNodeBase* node = userProfile.tableNode(kInstalled);
    ASSERT_NE(node, nullptr);
    // Three units without a terminator; the length is passed along with the pointer.
    const unsigned short ace[3] = {'A', 'C', 'E'};
    node->AddLocalHighScore(Qo::PureUcs2(ace, 3), 5000);
    // The score is already stored at this point, yet the list must stay empty: it is read again on
    // a game end of the shown table, not whenever the profile changes.
    cVudavivSingleGameEndEvent other;
    other.m_ContextID = kComingSoon;
    other.Trigger();
    frames(1);
    EXPECT_EQ(pane->GetData().GetEntryCount(), 0) << "a game on another table changes nothing";
    cVudavivSingleGameEndEvent ended;
    ended.m_ContextID = kInstalled;
    ended.Trigger();
    frames(1);
    EXPECT_EQ(rows(pane), (std::vector<std::string>{"1. ACE 5,000"}));
    EXPECT_EQ(status(pane), "");
    // A group keeps the previous table's entries.
    gActiveTableID = kGroup;
    frames(2);
    EXPECT_EQ(rows(pane), (std::vector<std::string>{"1. ACE 5,000"}));
}

TEST_F(LBPanes, APaneWithoutARowClassOrWithAnUnknownTypeIsRefused) {
    // Each pane has one defect: the first has a proper row class but an unknown Type, the second
    // has no DataRow at all. A refused pane must also ask no board, which the empty views confirm.
    openOn(kInstalled, " Bad = { Movie = lb.cfg\n MovieP = lb.cfg\n Handler = { Class = cLBPane\n Type = 3\n"
                       " DataRow = cPSLBPaneOnlineRow } }\n"
                       " NoRow = { Movie = lb.cfg\n MovieP = lb.cfg\n Handler = { Class = cLBPane } }\n");
    frames(2);
    EXPECT_FALSE(lb(0)->IsConfigured());
    EXPECT_FALSE(lb(1)->IsConfigured());
    EXPECT_TRUE(boards.views.empty());
}

TEST_F(LBPanes, TheDescriptionShowsTheTablesOrItsPackagesTextsWithTheHeaderCut) {
    cTableInfoBase* installed = gTableInfoHolder.entries[0].get();
    // 70 characters, more than the header takes, so the check below sees it cut to 64.
    installed->record.name = Qo::EmbeddedUcs2<80>(std::string(70, 'N').c_str()).getPureUcs2();
    installed->record.description = Qo::EmbeddedUcs2<32>("Bumpers and a long ramp").getPureUcs2();
    cTableInfoBase* packed = gTableInfoHolder.entries[1].get();
    // A purchase group makes the table part of a package. Together with being not startable, this
    // switches the pane to the package's texts, which are given as text keys and looked up.
    packed->purchaseGroupId = 4;
    previews[1]->PackageKey = Qo::String("PACK_NAME");
    previews[1]->PackageDesc = Qo::String("PACK_DESC");
    openOn(kInstalled, descriptionPane("Desc", false));
    frames(2);
    auto* pane = dynamic_cast<cDescriptionPane*>(info->GetPaneHandler(0));
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(utf8(pane->GetDescription()), "Bumpers and a long ramp");
    EXPECT_EQ(utf8(pane->GetHeaderText()), std::string(64, 'N'));
    // The table changes while the layer stays open; the pane must notice this by itself within the
    // next frames.
    gActiveTableID = kComingSoon;
    frames(2);
    EXPECT_EQ(utf8(pane->GetDescription()), "Three tables of spring")
        << "grouped, not startable: the package";
    EXPECT_EQ(utf8(pane->GetHeaderText()), "Spring Pack");
}

TEST_F(LBPanes, TheScrollableDescriptionScrollsInItsScrollArea) {
    gTableInfoHolder.entries[0]->record.description = Qo::EmbeddedUcs2<32>("Spinners").getPureUcs2();
    openOn(kInstalled, descriptionPane("Desc", true));
    frames(3);
    auto* pane = dynamic_cast<cDescriptionPane*>(info->GetPaneHandler(0));
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->GetScrollableText(), nullptr);
    EXPECT_EQ(utf8(pane->GetDescription()), "Spinners");
    EXPECT_TRUE(pane->GetScrollableText()->m_ScrollArea.IsValid()) << "scrolls in the pane's scroll area";
}

// The box's scroll bar follows the shown pane: the description's text, then the list of the
// leaderboard pane the dial turns to.
TEST_F(LBPanes, TheBoxsScrollBarFollowsTheScrollableDescriptionAndTheList) {
    gActiveTableID = kInstalled;
    // createInfo is called directly, because openOn has no way to pass the box's own settings,
    // here its scroll bar.
    createInfo(descriptionPane("Desc", true) + lbPane("LBPane", ""),
               "Movie = ip.cfg\n ScrollBar = cGUIScrollBar\n");
    open();
    frames(3);
    auto* bar = dynamic_cast<cGUIScrollBar*>(info->m_ScrollBar);
    ASSERT_NE(bar, nullptr);
    auto* pane = dynamic_cast<cDescriptionPane*>(info->GetPaneHandler(0));
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->GetScrollableText(), nullptr);
    // Compares addresses: the bar must point at the target inside the shown pane's own component.
    // After the turn of the dial it must point at the list's target instead.
    EXPECT_EQ(bar->m_Target, &pane->GetScrollableText()->m_ScrollBarTarget);
    switchPane();
    ASSERT_NE(lb(1), nullptr);
    ASSERT_NE(lb(1)->GetListBox(), nullptr);
    EXPECT_EQ(bar->m_Target, &lb(1)->GetListBox()->m_ScrollTarget);
}

// "Icon" names a preloaded picture that stands in for the table's icon on the box; a name that
// is not among the loaded pictures leaves the plane's own.
TEST_F(LBPanes, TheIconNamesAPreloadedPictureShownInPlaceOfTheTables) {
    write("crest.tga", buildGuiTexture(1, 1, {{200, 160, 40, 255}}));
    auto* crest = new cGUIQOTexture(); // the library's from here on
    crest->Create(Qo::PureString("crest.tga"), true);
    ASSERT_NE(crest->GetTexture(), nullptr);
    // Has to happen before the layer opens, because the pane looks its icon up by name among these
    // loaded textures.
    lib().m_PreloadedTextures.add(crest);
    openOn(kInstalled, lbPane("Crest", "Icon = crest.tga\n") + lbPane("Missing", "Icon = none.tga\n"));
    frames(3);
    cTableIconComponent* icon = info->m_TableIcon;
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->ChosenTexture(), crest->GetTexture());
    switchPane();
    // Naming an icon takes the table's picture away even if the name isn't found, hence no table
    // id and no chosen texture.
    EXPECT_EQ(icon->GetTableID(), -1);
    EXPECT_EQ(icon->ChosenTexture(), nullptr) << "not among the loaded pictures";
}

// The amount missing is the friend's score minus the player's, but at least 1: 5,000,000 -
// 4,200,000 = 800,000, and 100 - 100 gives 1. A player without a row needs the full 900. A board
// where nobody has scored counts as not ranked, and a leader gets the champion mark.
TEST_F(LBPanes, TheChallengePicksTheFriendToBeatAndHowMuchIsMissing) {
    gTableInfoHolder.entries[0]->record.name = Qo::EmbeddedUcs2<8>("Comet").getPureUcs2();
    struct Case {
        const char* what;
        std::vector<sFriendLBEntry> friends;
        int own;
        int type;
        int64_t needed;
        const char* top;
        const char* bottom;
        const char* centre;
        bool champion;
    } cases[] = {
        {"alone", {Entry(77, 4000, "Me")}, 0, cChallengePane::Type_Alone, 0, "", "", "ALONE", false},
        {"behind a friend",
         {Entry(5, 5000000, "Ann"), Entry(77, 4200000, "Me")},
         1,
         cChallengePane::Type_Beat,
         800000,
         "Beat Ann 5,000,000 on Comet",
         "Ann needs 800,000",
         "",
         false},
        {"level with a friend",
         {Entry(5, 100, "Ann"), Entry(77, 100, "Me")},
         1,
         cChallengePane::Type_Beat,
         1,
         "Beat Ann 100 on Comet",
         "Ann needs 1",
         "",
         false},
        {"not on the board",
         {Entry(5, 900, "Ann"), Entry(6, 0, "Bo")},
         -1,
         cChallengePane::Type_Beat,
         900,
         "Beat Ann 900 on Comet",
         "Ann needs 900",
         "",
         false},
        {"on top of two",
         {Entry(77, 9000, "Me"), Entry(5, 100, "Ann")},
         0,
         cChallengePane::Type_Leader,
         0,
         "Top 9,000 on Comet",
         "",
         "",
         true},
        {"nobody with a score",
         {Entry(5, 0, "Ann")},
         -1,
         cChallengePane::Type_NotRanked,
         0,
         "",
         "",
         "UNRANKED",
         false},
        {"values at the limits",
         {Entry(5, INT64_MAX, "Ann"), Entry(77, INT64_MIN + 5, "Me")},
         1,
         cChallengePane::Type_Beat,
         INT64_MAX,
         nullptr,
         nullptr,
         "",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared so that front() is the first request of this case's pane and not one of an
        // earlier case.
        boards.views.clear();
        boards.node->entries = c.friends;
        boards.node->own = c.own;
        openOn(kInstalled, challengePane("Challenge"));
        frames(3);
        auto* pane = dynamic_cast<cChallengePane*>(info->GetPaneHandler(0));
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->GetPhase(), cChallengePane::Phase_Showing);
        EXPECT_EQ(pane->GetType(), c.type);
        // The missing amount has a meaning only when there is a friend to beat, so other types
        // skip it.
        if (c.type == cChallengePane::Type_Beat) {
            EXPECT_EQ(pane->GetNeeded(), c.needed);
        }
        if (c.top != nullptr) {
            EXPECT_EQ(utf8(pane->GetText(cChallengePane::Text_Top)), c.top);
        }
        if (c.bottom != nullptr) {
            EXPECT_EQ(utf8(pane->GetText(cChallengePane::Text_Bottom)), c.bottom);
        }
        EXPECT_EQ(utf8(pane->GetText(cChallengePane::Text_Centre)), c.centre);
        EXPECT_EQ(pane->IsChampionShown(), c.champion);
        ASSERT_FALSE(boards.views.empty());
        // The first request accepts data up to 300 seconds old; once something is shown, the limit
        // drops to 30.
        EXPECT_EQ(boards.views.front(), std::make_pair(1001, 300));
        EXPECT_EQ(boards.views.back(), std::make_pair(1001, 30)) << "shown data is asked again after 30 s";
        dropInfoLayers();
    }
}

TEST_F(LBPanes, TheChallengeWaitsOffWhenTheBoardCannotHelp) {
    openOn(kComingSoon, challengePane("Challenge"));
    frames(2);
    auto* pane = dynamic_cast<cChallengePane*>(info->GetPaneHandler(0));
    EXPECT_EQ(utf8(pane->GetText(cChallengePane::Text_Centre)), "UNRANKED");
    EXPECT_TRUE(boards.views.empty()) << "a table not available yet asks nothing";
    dropInfoLayers();

    boards.node->entries = {Entry(5, 900, "Ann")};
    openOn(kInstalled, challengePane("Challenge"));
    pane = dynamic_cast<cChallengePane*>(info->GetPaneHandler(0));
    // The connection goes before the pane has run a frame. Internet is still there, so the sign-in
    // text is the right one.
    services.online = false;
    frames(2);
    EXPECT_EQ(utf8(pane->GetText(cChallengePane::Text_Centre)), "CSIGN");
    // Internet goes away while the service comes back. The pane must show loading and not an
    // offline text, because the internet flag matters just for choosing the text while offline.
    // The flag stays false for the last check, which then expects COFF.
    boards.internet = false;
    services.online = true;
    boards.node->has = false;
    frames(1);
    EXPECT_EQ(utf8(pane->GetText(cChallengePane::Text_Centre)), "WAIT") << "back online: loading";
    boards.node->has = true;
    frames(3);
    EXPECT_EQ(pane->GetType(), cChallengePane::Type_Beat);
    services.online = false;
    frames(2);
    EXPECT_EQ(utf8(pane->GetText(cChallengePane::Text_Centre)), "COFF");
}

// The king pane takes its type from the holder's m_State: 4 alone, 6 the player rules, 5 a friend
// rules, 3 no king, 2 loading. For a friend the rest is the king's score minus the player's own,
// 9,000 - 2,500 = 6,500.
TEST_F(LBPanes, TheKingPaneFollowsTheHoldersStateAndCounter) {
    struct Case {
        const char* what;
        int state;
        bool hasData;
        int64_t kingScore, own;
        int type;
        const char* top;
        const char* bottom;
        const char* centre;
        bool champion;
    } cases[] = {
        {"alone", 4, true, 0, 0, cVudavivKingPane::Type_Alone, "", "", "KALONE", false},
        {"the player is king", 6, true, 8000, 8000, cVudavivKingPane::Type_PlayerIsKing,
         "You rule with 8,000", "", "", true},
        {"a friend is king", 5, true, 9000, 2500, cVudavivKingPane::Type_FriendIsKing, "Ann rules with 9,000",
         "6,500 to go", "", false},
        {"no king yet", 3, true, 0, 0, cVudavivKingPane::Type_NoKing, "", "", "NOKING", false},
        {"loading", 2, false, 0, 0, cVudavivKingPane::Type_Loading, "", "", "KWAIT", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from a default view keeps scores and the change counter of the previous case
        // out of this one.
        boards.king = sKingView();
        boards.king.m_State = c.state;
        boards.king.m_HasData = c.hasData;
        boards.king.m_KingScore = c.kingScore;
        boards.king.m_OwnScore = c.own;
        boards.king.m_KingName = Qo::EmbeddedUcs2<32>("Ann");
        openOn(kInstalled, challengePane("King", "cVudavivKingPane"));
        frames(3);
        auto* pane = dynamic_cast<cVudavivKingPane*>(info->GetPaneHandler(0));
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->GetType(), c.type);
        EXPECT_EQ(utf8(pane->GetText(cScoreGoalPane::Text_Top)), c.top);
        EXPECT_EQ(utf8(pane->GetText(cScoreGoalPane::Text_Bottom)), c.bottom);
        EXPECT_EQ(utf8(pane->GetText(cScoreGoalPane::Text_Centre)), c.centre);
        EXPECT_EQ(pane->IsChampionShown(), c.champion);
        dropInfoLayers();
    }
    // Shown, the holder is asked to refresh an old board; a counter change evaluates again.
    boards.king = sKingView();
    boards.king.m_State = 4;
    openOn(kInstalled, challengePane("King", "cVudavivKingPane"));
    frames(3);
    auto* pane = dynamic_cast<cVudavivKingPane*>(info->GetPaneHandler(0));
    ASSERT_FALSE(boards.kingUpdates.empty());
    EXPECT_EQ(boards.kingUpdates.back(), 300.0f);
    boards.king.m_State = 5;
    boards.king.m_HasData = true;
    boards.king.m_KingScore = 100;
    boards.king.m_OwnScore = 100;
    boards.king.m_KingName = Qo::EmbeddedUcs2<32>("Bo");
    // The counter is what tells the open pane to evaluate again; the other fields have to be
    // filled in before the next frame runs.
    boards.king.m_ChangeCounter = 1;
    frames(3);
    EXPECT_EQ(pane->GetType(), cVudavivKingPane::Type_FriendIsKing);
    EXPECT_EQ(pane->GetNeeded(), 1) << "level with the king: 1 to go";
}

} // namespace

// The player beside the challenge and the king appears once the picture has loaded; until then
// the icon keeps its default picture and the pane shows its loading mark. Panes without anyone to
// show keep the avatar hidden.
TEST_F(LBPanes, TheAvatarAppearsOnceItsPictureHasLoaded) {
    boards.node->entries = {Entry(5, 5000000, "Ann"), Entry(77, 4200000, "Me")};
    // Both sources are filled at once with different players: the challenge must take friend 5
    // from the board and the king pane player 6 from the king's view. A pane that read the wrong
    // source would ask for the wrong avatar.
    boards.node->own = 1;
    boards.king.m_State = 5;
    boards.king.m_HasData = true;
    boards.king.m_KingScore = 9000;
    boards.king.m_KingId = 6;
    boards.king.m_KingName = Qo::EmbeddedUcs2<32>("Bo");
    struct Case {
        const char* what;
        const char* cls;
        int64_t player;
    } cases[] = {{"the challenge", "cChallengePane", 5}, {"the king", "cVudavivKingPane", 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new texture object without a picture, so each case starts unloaded; keeping the old
        // one would hand the second pane the picture of the first.
        boards.avatar = Qo::SharedPointer<TextureObject>(new TextureObject);
        boards.avatarsAsked.clear();
        openOn(kInstalled, challengePane("Goal", c.cls));
        frames(3);
        auto* pane = dynamic_cast<cScoreGoalPane*>(info->GetPaneHandler(0));
        ASSERT_NE(pane, nullptr);
        cGUIQOPlaneNode* plane = pane->GetAvatarNode(1).AsPlane();
        ASSERT_NE(plane, nullptr);
        ASSERT_FALSE(boards.avatarsAsked.empty());
        // The last id asked for is compared, so repeated requests while the picture is pending are
        // allowed.
        EXPECT_EQ(boards.avatarsAsked.back(), c.player);
        EXPECT_TRUE(pane->IsAvatarPending());
        EXPECT_TRUE(pane->IsLoading()) << "the loading mark until the picture is there";
        EXPECT_TRUE(plane->IsVisible());
        EXPECT_NE(plane->m_TextureState, cGUIQOPlaneNode::State_Custom) << "the default picture meanwhile";

        auto* picture = new Qo::PlaneTexture();
        picture->createPixels(2, 2, Qo::PixelFormat_RGBA8888, 1);
        Qo::bitmapRepository.add(*picture, true);
        // Setting m_Texture stands for the end of the download. The pane holds the same texture
        // object and finds the picture there by itself, with no event needed.
        boards.avatar->m_Texture = picture;
        frames(2);
        EXPECT_FALSE(pane->IsAvatarPending());
        EXPECT_FALSE(pane->IsLoading());
        EXPECT_TRUE(plane->IsVisible());
        ASSERT_NE(pane->GetAvatarNode(0).AsPlane(), nullptr);
        EXPECT_TRUE(pane->GetAvatarNode(0).AsPlane()->IsVisible());
        EXPECT_EQ(plane->m_TextureState, cGUIQOPlaneNode::State_Custom);
        ASSERT_NE(plane->m_CustomTexture, nullptr);
        // The plane must show this very picture, so the pointers are compared.
        EXPECT_EQ(plane->m_CustomTexture->GetTexture(), picture);
        dropInfoLayers();
    }
    // Alone: no one to show.
    boards.node->entries = {Entry(77, 4000, "Me")};
    boards.node->own = 0;
    openOn(kInstalled, challengePane("Challenge"));
    frames(3);
    auto* pane = dynamic_cast<cScoreGoalPane*>(info->GetPaneHandler(0));
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->GetAvatarNode(1).AsPlane(), nullptr);
    EXPECT_FALSE(pane->GetAvatarNode(1).AsPlane()->IsVisible());
    EXPECT_FALSE(pane->IsAvatarPending());
}

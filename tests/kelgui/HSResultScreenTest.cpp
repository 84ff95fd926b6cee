// The hot-seat result screen on the product's GUI packages ("hs_result_screen_handler.cfg" on
// "hs_result_screen.cfg") inside a "Screens" layer, filled through the game GUI frame as the table
// runtime's hot-seat end does (last player first): ranking and medals, the places by count and
// orientation, the panel colours, the panels' way out, and what leaving keeps.

#include "KEL_GUI/Screens/HSResultScreen.h"
#include "App/UserProfile.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GUIQOTextNodes.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "GUI/RenderableTextObject.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/KELGuiFrame.h"
#include "Qo/EffectMaterial.h"

#include "kelgui/support/GUISoundDouble.h"
#include "kelgui/support/ProductGuiFixture.h"
#include "kelgui/support/ResultDoubles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qotest;

// Each test drives one real screen in its own layer: finish() hands the results to kelGuiFrame and
// opens the screen by name, frames() steps layer and screen by hand, and leave() runs the way out
// until the screen is idle. The handler that SetUp() loads from the package is the object whose
// ranking, places and panels the tests read, so a change of m_Color1 or m_Color2 has to come
// before finish().
class HSResultScreenTest : public ProductGuiFixture {
protected:
    GUISoundDouble sounds;
    Qo::SharedPointer<GUI::cGUIScreenCollection> layer;
    GUI::cGUIScreen* screen = nullptr;
    cHSResultScreen* result = nullptr;

    void SetUp() override {
        ProductGuiFixture::SetUp();
        preInitProduct();
        // The double is a member of the fixture, so TearDown() has to unregister it before the
        // fixture dies.
        SetGUISFX(&sounds);
        result =
            dynamic_cast<cHSResultScreen*>(handlerFrom("hs_result_screen_handler.cfg", "HSResultScreen"));
        ASSERT_NE(result, nullptr);
        layer = new ScreensLayer;
        screen = new GUI::cGUIScreen(result, Qo::PureString("HSResultScreen"),
                                     Qo::PureString("hs_result_screen.cfg"), layer.get());
        ASSERT_TRUE(layer->AddScreen(screen));
        bringUp(*screen);
        ASSERT_TRUE(host->loadTexts(std::string(QO_GUI_PACKAGES) + "/txt.qop"));
        // Registering the layer with gGUI lets finish() reach it through the frame by the name
        // "Screens" instead of by pointer.
        GUI::gGUI.AddGUILayer(layer.get());
    }
    // Orientation lives in gGUI and the host, outside this fixture, so it goes back to 0 for the
    // next test. The layer leaves gGUI before it is destroyed, so gGUI never holds a destroyed
    // layer.
    void TearDown() override {
        GUI::gGUI.m_Orientation = 0;
        host->orientation = 0;
        GUI::gGUI.RemoveGUILayer(layer.get());
        layer->Destroy();
        layer = Qo::SharedPointer<GUI::cGUIScreenCollection>();
        SetGUISFX(nullptr);
        ProductGuiFixture::TearDown();
    }
    // The table runtime's end of a game of n players with scores of players 1..n.
    void finish(std::vector<unsigned long long> scores, int orientation = 0) {
        const int n = int(scores.size());
        std::vector<int> numbers;
        std::vector<unsigned long long> lastFirst;
        // Scores {10, 20, 30} become numbers {3, 2, 1} with lastFirst {30, 20, 10}: both lists are
        // reversed together, so each score stays with its player.
        for (int i = 0; i < n; ++i) {
            numbers.push_back(n - i);
            lastFirst.push_back(scores[size_t(n - 1 - i)]);
        }
        // Both copies of the orientation are set before activation, because the panels get their
        // places as the screen comes up.
        GUI::gGUI.m_Orientation = orientation;
        host->orientation = orientation;
        kelGuiFrame.setHotseatResults(numbers.data(), lastFirst.data(), n);
        kelGuiFrame.activateScreen(Qo::PureString("Screens"), Qo::PureString("HSResultScreen"), 0);
        // Twenty steps of 0.1 make 2 seconds, well past the longest entry delay of 0.2 seconds for
        // the fourth panel.
        frames(20);
        ASSERT_EQ(screen->GetState(), GUI::cGUIScreen::State_Active);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            // The global frame time and the Process() argument carry the same step, so code
            // reading either one sees the same clock.
            GUI::gGUI.m_FrameTime = 0.1f;
            layer->Process(0.1f);
            screen->PreRender();
        }
    }
    void leave(int flags) {
        layer->Deactivate(unsigned(flags));
        // The limit of 40 frames, 4 seconds, turns a panel that never finishes leaving into a
        // failed test instead of an endless loop.
        for (int i = 0; i < 40 && screen->GetState() != GUI::cGUIScreen::State_Idle; ++i)
            frames(1);
        ASSERT_EQ(screen->GetState(), GUI::cGUIScreen::State_Idle);
    }
    static std::string textOf(const cGUIQOMovieNodeOwner& owner) {
        cGUIQOTextNode* node = KELWidgets::TextNodeOf(owner);
        // "?" stands for a missing node or text object, which keeps it distinct from a text that
        // is present but empty.
        if (node == nullptr || node->m_TextObject == nullptr)
            return "?";
        const Qo::PureUcs2 t = node->m_TextObject->m_Content.GetText();
        std::string s;
        for (int i = 0; i < t.getLength(); ++i)
            s += char(t[i]);
        return s;
    }
    static std::vector<float> colourOf(cHSPlayerResultComponent& panel) {
        auto* material = dynamic_cast<Qo::EffectMaterial*>(panel.m_Material.AsMaterial(0));
        const int index =
            material != nullptr ? material->findParameterIndexByName(Qo::PureString("color")) : -1;
        // A missing material and a missing parameter both end here with an empty vector, so
        // callers check the size before indexing.
        if (index < 0)
            return {};
        const float* f = reinterpret_cast<const float*>(material->parameters[index].words);
        return {f[0], f[1], f[2]};
    }
};

TEST_F(HSResultScreenTest, PlayersRankByScoreWithTheLastPlayerFirstAmongEqualsAndTheFirstThreeGetMedals) {
    // Players 1 and 2 have 100, players 3 and 4 have 50. They are handed over as 4, 3, 2, 1, and
    // keeping that order among equals gives 2, 1, 4, 3.
    finish({100, 100, 50, 50});
    ASSERT_EQ(result->GetPlayerCount(), 4);
    const int order[4] = {2, 1, 4, 3};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(result->GetPlayer(i).m_Player, order[i]) << i;
        cHSPlayerResultComponent* panel = result->GetPanel(i);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(textOf(panel->m_Name), "Player " + std::to_string(order[i]));
        EXPECT_EQ(panel->m_RankIcon.m_Node->IsVisible(), i < 3) << i;
    }
    EXPECT_EQ(textOf(result->GetPanel(0)->m_Score), "100");
    EXPECT_EQ(sounds.plays.back(), KELGUI::SFX_PageTurn);
}

TEST_F(HSResultScreenTest, PanelsStandAtTheirPlacesByPlayerCountAndOrientation) {
    struct Case {
        int players, orientation;
        std::vector<int> places;
    };
    // Orientations 0 and 2 share one row of places, 1 and 3 another. Three players stand at 2, 4,
    // 6 in the first and at 1, 2, 6 in the second, while two players keep 3 and 5 in both.
    const std::vector<Case> cases = {{2, 0, {3, 5}},       {3, 0, {2, 4, 6}}, {4, 0, {1, 3, 5, 7}},
                                     {4, 2, {1, 3, 5, 7}}, {2, 1, {3, 5}},    {3, 1, {1, 2, 6}},
                                     {4, 3, {1, 2, 6, 7}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.players) + " players, orientation " + std::to_string(c.orientation));
        // Equal scores for all players leave only the count and the orientation to decide the
        // places.
        finish(std::vector<unsigned long long>(size_t(c.players), 10), c.orientation);
        for (int i = 0; i < c.players; ++i) {
            EXPECT_EQ(result->GetPlace(i), c.places[size_t(i)]) << i;
            auto* root = dynamic_cast<cGUIQOModelNode*>(result->GetPanel(i)->m_NodeOwner.m_Node);
            ASSERT_NE(root, nullptr);
            EXPECT_NE(root->m_PosSpace, nullptr) << i;
            // The delays run 0.05, 0.10, 0.15, 0.20, so the panels come in from the first rank
            // down.
            EXPECT_FLOAT_EQ(result->GetPanel(i)->m_DelayIn, 0.05f * float(i + 1));
        }
        // Cases with fewer players follow cases with four on the same screen, so panels left over
        // from the earlier game must have been switched off.
        for (int i = c.players; i < 4; ++i)
            EXPECT_EQ(result->GetPanel(i)->m_Flags & GUI::ComponentFlag_Active, 0u) << i;
        // The screen has to be idle again before the next case activates it.
        leave(0);
    }
}

TEST_F(HSResultScreenTest, AColourOfZeroKeepsThePanelsOwnAndRedIsPureRed) {
    result->m_Color1 = 0;
    // 0xFF0000 has a red byte of 255 and no green or blue, which the material holds as 1, 0, 0.
    result->m_Color2 = 0xFF0000;
    finish({100, 50});
    // player 1 ranks first (100), player 2 second
    const std::vector<float> own = colourOf(*result->GetPanel(0));
    ASSERT_EQ(own.size(), 3u);
    EXPECT_FLOAT_EQ(own[0], 0.5f);
    EXPECT_FLOAT_EQ(own[2], 0.55f);
    EXPECT_EQ(colourOf(*result->GetPanel(1)), (std::vector<float>{1.0f, 0.0f, 0.0f}));
}

TEST_F(HSResultScreenTest, TheLastPanelLeavesFirstATurnKeepsThePlayersAndHomeClearsThem) {
    finish({10, 20, 30, 40});
    // Deactivate() is called directly instead of through leave(), because the countdowns must be
    // read before any frame runs them down.
    layer->Deactivate(255);
    // Each panel's countdown must be strictly longer than that of the next rank, so the fourth
    // panel starts to leave first and the winner's last.
    for (int i = 0; i + 1 < 4; ++i)
        EXPECT_GT(result->GetPanel(i)->m_Countdown, result->GetPanel(i + 1)->m_Countdown) << i;
    for (int i = 0; i < 40 && screen->GetState() != GUI::cGUIScreen::State_Idle; ++i)
        frames(1);
    EXPECT_EQ(result->GetPlayerCount(), 4);

    // No results are handed over this time: player 4, with 40 points, can only be first again if
    // the earlier list survived the turn.
    kelGuiFrame.activateScreen(Qo::PureString("Screens"), Qo::PureString("HSResultScreen"), 255);
    frames(20);
    EXPECT_EQ(result->GetPlayer(0).m_Player, 4);
    GUI::sButtonEventData home;
    home.button = 1;
    home.flags = GUI::ButtonFlag_Press;
    // True means the handler took the press. The list is checked after leave(), once the screen
    // has gone idle.
    EXPECT_TRUE(result->OnButtonEvent(home));
    leave(0);
    EXPECT_EQ(result->GetPlayerCount(), 0);
    GUI::sButtonEventData other;
    other.button = 2;
    other.flags = GUI::ButtonFlag_Press;
    EXPECT_FALSE(result->OnButtonEvent(other));
}

} // namespace

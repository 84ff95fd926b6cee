// The book screen and the tutorial layer on the product's GUI packages: "book_screen_handler.cfg" makes the
// book screen, "book_screen.cfg" holds every node it binds, and the general how-to-play book ("HTP_GENERAL")
// has its pages in the string table and a picture per chapter in the graphics package, as has the shipped
// table's rule sheet (without pictures: the table guide shows the table). The help and legal
// menus ("menu_screen_handlers.cfg" on "menu_screen.cfg") place their three buttons.

#include "App/StringTable.h"
#include "GUI/GUIScreen.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "KEL_GUI/Components/BookImageHolder.h"
#include "KEL_GUI/Layers/TutorialLayer.h"
#include "KEL_GUI/Screens/BookScreen.h"
#include "KEL_GUI/Screens/MenuScreen.h"
#include "Qo/Config.h"
#include "Qo/Graphics.h"
#include "kelgui/support/ProductGuiFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class BookGuiData : public qotest::ProductGuiFixture {};

TEST_F(BookGuiData, TheBookScreenFindsEveryNodeAndTheHowToPlayBookItsPagesAndPictures) {
    cConfigSerializer file;
    ASSERT_TRUE(createFrom("book_screen_handler.cfg", file));
    ASSERT_EQ(file.m_CreatedObjects.getCount(), 1);
    ASSERT_TRUE(file.m_CreatedObjects[0].IsInstanceOf(&cBookScreen::s_ClassRTI));
    auto* book =
        static_cast<cBookScreen*>(static_cast<GUI::cGUIScreenHandler*>(file.m_CreatedObjects[0].object));
    EXPECT_STREQ(std::string(book->GetTitleKey().getText(), size_t(book->GetTitleKey().getLength())).c_str(),
                 "HOWTOPLAY");

    GUI::cGUIScreen screen(book, Qo::PureString("BookScreen"), Qo::PureString("book_screen.cfg"), nullptr);
    screen.Initialize(host->loadRepository, &lib(), &scene);
    lib().Initialize(false);
    Qo::bitmapRepository.loadTextures_(nullptr, false);
    lib().Upload();
    screen.PostInitialize();

    const struct {
        const cGUIQOMovieNodeOwner& owner;
        const char* name;
    } nodes[] = {{book->m_Area, "Area"},
                 {book->m_LeftTouchArea, "LeftTouchArea"},
                 {book->m_RightTouchArea, "RightTouchArea"},
                 {book->m_ClipArea, "ClipArea"},
                 {book->m_BookPanel, "BookPanel"},
                 {book->m_Anim, "Anim"},
                 {book->m_Selection, "Selection"},
                 {book->m_Slots[0].m_Node, "Page1"},
                 {book->m_Slots[1].m_TextText, "Page2.Text.Text"},
                 {book->m_Slots[2].m_ContentClipArea, "Page3.ContentClipArea"}};
    for (const auto& n : nodes)
        EXPECT_TRUE(n.owner.IsValid()) << n.name;
    EXPECT_EQ(book->m_BackgroundPages.getCount(), 2);
    EXPECT_NE(book->m_Dial, nullptr);
    EXPECT_NE(book->m_Header, nullptr);
    for (GUI::cGUIComponent* arrow : book->m_Arrows)
        EXPECT_NE(arrow, nullptr);
    for (const cBookScreen::sBookPage& slot : book->m_Slots)
        EXPECT_TRUE(slot.m_Placement.m_Owner.IsValid());
    ASSERT_NE(book->m_Picture, nullptr);
    for (const cGUIQOMovieNodeOwner* part :
         {&book->m_Picture->m_Window, &book->m_Picture->m_WindowAnim, &book->m_Picture->m_Anim,
          &book->m_Picture->m_Panel, &book->m_Picture->m_ViewPanel})
        EXPECT_TRUE(part->IsValid());

    // One plain picture per chapter (read before the texts: their reading resets the packages).
    for (const char* picture : {"htp_general_01.qot", "htp_general_02.qot", "htp_general_03.qot"}) {
        cGUIQOTexture texture;
        texture.Create(Qo::PureString((host->gfxPath + picture).c_str()), true);
        EXPECT_NE(texture.m_Texture.get(), nullptr) << picture;
    }

    // The scripted how-to-play command's book: four pages, the chapters' pictures.
    ASSERT_TRUE(host->loadTexts(std::string(QO_GUI_PACKAGES) + "/txt.qop"));
    book->SetInfo(Qo::PureString(host->gfxPath.c_str()), Qo::PureString("HTP_GENERAL"), &host->texts,
                  Qo::PureString("HOWTOPLAY"), 2, 2);
    ASSERT_EQ(book->GetBookPageCount(), 4);
    const char* const pictures[4] = {"htp_general_01.qot", "htp_general_01.qot", "htp_general_02.qot",
                                     "htp_general_03.qot"};
    for (int i = 0; i < 4; ++i) {
        const BookInfo::sPage& page = book->m_Info.m_Pages[i];
        EXPECT_EQ(std::string(page.m_Picture.getText(), size_t(page.m_Picture.getLength())), pictures[i]);
    }

    // The shipped table's rule sheet (the pause menu's book, keyed by the short name "GULLWICK" of its
    // table.cfg): five chapters, seven pages, so its Rule sheet button opens a book.
    book->SetInfo(Qo::PureString(), Qo::PureString("HTP_GULLWICK"), &host->texts, Qo::PureString("RULESHEET"),
                  2, 2);
    EXPECT_EQ(book->GetBookPageCount(), 7);
}

TEST_F(BookGuiData, TheTutorialLayerFindsEveryNodeAndItsPictures) {
    Qo::Config config;
    Qo::TextFileMessages messages;
    const std::string name = host->configPath + "tutorial_layer.cfg";
    ASSERT_TRUE(config.loadFromFile(Qo::PureString(name.c_str()), messages, nullptr));
    Qo::DynamicArray<Qo::SharedPointer<GUI::cGUILayer>> layers;
    GUI::cGUILayer::CreateLayersFrom(config, layers);
    ASSERT_EQ(layers.getCount(), 1);
    auto* tutorial = dynamic_cast<cTutorialLayer*>(layers[0].get());
    ASSERT_NE(tutorial, nullptr);
    EXPECT_EQ(std::string(tutorial->GetName().getText(), size_t(tutorial->GetName().getLength())),
              "Tutorial");
    tutorial->SetScene(&scene);
    tutorial->Initialize(host->loadRepository, &lib());
    lib().Initialize(false);
    Qo::bitmapRepository.loadTextures_(nullptr, false);
    lib().Upload();
    tutorial->PostInitialize();
    for (int i = 0; i < cTutorialLayerHandler::NodeCount; ++i)
        EXPECT_TRUE(tutorial->m_Handler.m_Nodes[i].IsValid()) << cTutorialLayerHandler::s_NodeNames[i];
    for (const char* picture :
         {"tutorial.qot", "tutorial_p.qot", "tutorial_plunger.qot", "tutorial_plunger_p.qot"}) {
        cGUIQOTexture texture;
        texture.Create(Qo::PureString((host->gfxPath + picture).c_str()), true);
        EXPECT_NE(texture.m_Texture.get(), nullptr) << picture;
    }
    tutorial->Destroy();
}

TEST_F(BookGuiData, TheHelpAndLegalMenusMakeAButtonPerMenuPlace) {
    cConfigSerializer file;
    ASSERT_TRUE(createFrom("menu_screen_handlers.cfg", file));
    ASSERT_EQ(file.m_CreatedObjects.getCount(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(file.m_CreatedObjects[i].IsInstanceOf(&cMenuScreen::s_ClassRTI));
        auto* menu =
            static_cast<cMenuScreen*>(static_cast<GUI::cGUIScreenHandler*>(file.m_CreatedObjects[i].object));
        ASSERT_NE(menu->m_MenuSet, nullptr);
        GUI::cGUIScreen screen(menu, Qo::PureString(i == 0 ? "HelpScreen" : "LegalResourcesScreen"),
                               Qo::PureString("menu_screen.cfg"), nullptr);
        screen.Initialize(host->loadRepository, &lib(), &scene);
        lib().Initialize(false);
        lib().Upload();
        screen.PostInitialize();
        EXPECT_EQ(menu->GetMenuComponents().count, 3);
    }
}

} // namespace

// The table as host of its display objects: its DotMatrix, the dot-matrix language by the
// localisation rule, and the platform (with the test override) reaching the animations.

#include "ZIvozo/MOK/DotMatrix/DMAnimation.h"
#include "ZIvozo/MOK/DotMatrix/DotMatrix.h"
#include "mok/HostFixture.h"

namespace moktest {
namespace {

class DisplayHostTest : public HostTest {};

TEST_F(DisplayHostTest, TheTableHostsItsDisplayObjects) {
    gltest::Snippet s({"DotmatrixAnimation"}, "T1");
    s.Object("anim", "DotmatrixAnimation").Property("anim", "fps", "30").Property("anim", "apple_fps", "15");
    WriteLogic("game/GL/1", s);
    Build();
    DotMatrixHost* dmHost = DotMatrixHost::Of(table.get());
    ASSERT_EQ(dmHost, static_cast<DotMatrixHost*>(table.get()));
    EXPECT_EQ(dmHost->GetDotMatrix(), gltest::Find<DotMatrix>(*table, "DotMatrix"));
    EXPECT_EQ(dmHost->GetPlatform(), Qo::Constants::linuxPlatform);

    host.english["LANG_LANG"] = u"lang_ENG";
    host.localized["LANG_LANG"] = u"lang_GER";
    table->SetLocalizedTexts(true);
    EXPECT_EQ(gltest::ToU16(table->GetDMLanguage()), u"lang_GER");
    table->SetLocalizedTexts(false);
    EXPECT_EQ(gltest::ToU16(table->GetDMLanguage()), u"lang_ENG");
    table->SetLocalizedTexts(true);
    host.localizationEnabled = false;
    EXPECT_EQ(gltest::ToU16(table->GetDMLanguage()), u"lang_ENG");

    table->TestSetPlatform(Qo::Constants::phonePlatform);
    auto* anim = gltest::Find<DotmatrixAnimation>(*table, "anim");
    anim->AddToLoadRepository();
    EXPECT_EQ(anim->Getfps(), 15.0f) << "the phone speed";
}

} // namespace
} // namespace moktest

// The audio tab: its two titled panes, laid out anew at every activation and twice as wide in a draggable
// area on the mobile idiom.

#include <tarvoui/container.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/label.h>
#include <tarvoui/scrollarea.h>
#include <uiplugins/listbox.h>
#include <vorn/debug/DebugTabAudio.h>
#include <vorn/testing/debugtesting.h>

using namespace vorn;

namespace {

using vorn::testing::DebugPanelTest;
using vorn::testing::KeyF1;
using vorn::testing::overlay;
using vorn::testing::tap;
using vorn::testing::uiObject;

// These tests open the debug panel, switch the interface idiom through Lua and check the layout
// the audio tab builds on each activation. Set-up opens the panel and deactivates tab 1, so the
// test decides when the audio tab is built. Each round looks its objects up by name again, because
// deactivating the tab takes them away.
class AudioTabTest : public DebugPanelTest {
protected:
    void SetUp() override
    {
        DebugPanelTest::SetUp();
        tap(KeyF1);
        overlay().tabs[1]->deactivate();
    }
    DebugTab* audio() { return overlay().tabs[3]; }
    void setIdiom(const char* idiom)
    {
        yarray<ystr> results;
        // The override stays in force until the next call replaces it. The idiom is pasted between
        // single quotes, so it must not contain one itself.
        LuaInterface::executeWithResults(ystr("ui.getUIIdiomOverride = function() return '") + idiom + "' end", "",
                                         results, "");
        // The idiom is asked once per drawn frame.
        frames(1);
    }
};

TEST_F(AudioTabTest, TheAudioTabIsBuiltAnewAtEveryActivationInBothIdioms)
{
    for (const char* idiom : {"pc", "mobile"}) {
        setIdiom(idiom);
        const bool mobile = ystr(idiom) == "mobile";
        // Checked before any layout, so a failed override is not mistaken for a wrong rectangle.
        ASSERT_EQ(ui()->getUIIdiom(), mobile ? UIIdiomMobile : UIIdiomPc);
        // Rounds two and three show that a deactivated tab can be built again with the same
        // result.
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(ystr(idiom) + " round " + ystr(round));
            audio()->activate();
            ASSERT_TRUE(audio()->isActive());
            tarvoui::Object* root = audio()->contentRoot;
            ASSERT_NE(root, nullptr);
            EXPECT_EQ(root->getName(), "debugui_audio_root");
            const float W = overlay().panelRoot->getWidth();
            const float H = overlay().panelRoot->getHeight();
            EXPECT_EQ(root->getRect(), vtypes::Rectangle(0, 50, W, H - 50));

            // The cast passes a null lookup through as null, which is the result expected on the
            // pc idiom.
            auto* area = dynamic_cast<tarvoui::ScrollArea*>(uiObject("debugui_audio_scrollarea"));
            tarvoui::Object* work = root;
            if (mobile) {
                ASSERT_NE(area, nullptr);
                EXPECT_EQ(area->getRect(), vtypes::Rectangle(0, 0, 2 * W, H - 50));
                EXPECT_EQ(area->getProperty("allow_drag"), "1");
                // From here the sizes come from the area, so on mobile the panes are thirds of the
                // doubled width.
                work = area;
            } else {
                EXPECT_EQ(area, nullptr);
            }
            const float Gw = work->getWidth();
            const float Gh = work->getHeight();
            auto* title = dynamic_cast<tarvoui::Label*>(uiObject("debugui_audio_label"));
            ASSERT_NE(title, nullptr);
            EXPECT_EQ(title->getParent(), work);
            EXPECT_EQ(title->getText(), "Sounds:");
            // For a work area of 600 x 400 this is (5, 40, 195, 355), and the statistics pane
            // below is (400, 40, 195, 355), ending 5 short of the right edge.
            EXPECT_EQ(uiObject("debugui_sounds_bg")->getRect(), vtypes::Rectangle(5, 40, Gw / 3 - 5, Gh - 45));
            auto* list = dynamic_cast<uiplugins::ListBox*>(uiObject("debugui_sounds_listbox"));
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->getItemCount(), 0);
            EXPECT_EQ(dynamic_cast<tarvoui::Label*>(uiObject("debugui_audio_stats_label"))->getText(), "Stats:");
            EXPECT_EQ(uiObject("debugui_audio_stats")->getRect(),
                      vtypes::Rectangle(2 * Gw / 3, 40, Gw / 3 - 5, Gh - 45));
            frames(1);
            audio()->deactivate();
            // The pointers taken above must not be used after the deactivation; a lookup by name
            // finds nothing until the next activation.
            EXPECT_EQ(uiObject("debugui_audio_root"), nullptr);
            EXPECT_EQ(uiObject("debugui_sounds_listbox"), nullptr);
        }
    }
}

}  // namespace

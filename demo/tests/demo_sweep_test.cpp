// The sweep: no script can leave the engine holding a freed object. The demo and the example game are
// played to moments of their play; at each, every UI object of every dataset is destroyed in turn through
// the script API (object.destroy, then object.destroyChildren of each object that has children), each in
// an engine of its own, and the game plays on for about a hundred frames of pointer moves, clicks, a drag
// along the inventory pane and the wheel. A case ends refused (the call raised a Lua error) or destroyed
// with the game going on (the game's own scripts may stop on the error screen over an object they miss);
// never in a sanitizer report, a crash, a fatal stop, a hang or an error the engine's own code raised on
// the error screen (a look-up of the destroyed object that threw). The plays, their moments and cases
// run on the machinery of sweepplay.h.
//
// VORN_SWEEP=full runs the whole sweep (label sweep-full); without it the fixed part that reaches every
// holder runs (label sweep). sweepplay.h names the variables that pick moments and keep the run's files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <tarvoui/dataset.h>
#include <tarvoui/object.h>
#include <tarvoui/tarvoui.h>
#include <vorn/core/LuaInterpreter.h>

#include "sweepplay.h"

namespace {

using vorn_sweep::Case;
using vorn_sweep::Moment;
using vorn_sweep::Play;

// ---- the moments ----

// From the landing page to the main menu, and to the hall of a new profile.
const std::string toMenu = "frame 120\nclick 512 700\nframe 240\n";
const std::string newProfile = "click 512 320\nframe 2\ntext Ada\nframe 2\nclick 512 398\nframe 180\n";
// In the hall: the letter read from the pane, in a message box.
const std::string readLetter = "move 458 690\nframe 10\nclick 458 690\nframe 40\n";
// The box closed; the key, the hook and the rope found.
const std::string firstFinds = "click 512 466\nframe 40\nmove 448 590\nframe 4\nclick 448 590\nframe 20\n"
                               "click 665 200\nframe 20\nclick 746 534\nframe 40\n";
// The rope, on the pane's second page, taken in hand by a long press and held over the first page.
const std::string ropeInHand = "down 432 712\nframe 40\nmove 400 712\nframe 2\nmove 356 712\nframe 50\n"
                               "move 420 712\nframe 10\n";
// ... and let go on the hook.
const std::string grapple = "frame 20\nmove 520 712\nframe 2\nmove 592 712\nframe 4\nup 592 712\nframe 30\n";
// On to the study: the locked door, the portrait's dialog.
const std::string toDialog = "click 180 300\nframe 40\nclick 512 466\nframe 40\nclick 860 240\nframe 30\n";
// The dialog's replies, the desk, and the door that plays the clip.
const std::string toClip = "click 512 516\nframe 150\nclick 512 570\nframe 10\nclick 580 410\nframe 40\n"
                           "click 512 466\nframe 40\nclick 180 300\nframe 30\n";

// The moments, in the order of their play. The fixed part's names reach every holder: the More-Games
// screen's container, the message boxes, the inventory pane's parts and the game's bindings (its label
// and pager) with the cursor, the transition overlay, the match-three board, the upsell screen's sliders,
// the error screen, the debug panel's tabs (the buttons and the panel's root once) with their lists, and
// the Lua console.
std::vector<Play> plays()
{
    const std::string demo = VORN_DEMO_DIR;
    std::vector<Play> list{
        {"demo", demo, "Vorn Demo", "audio_mute: 1\ndemo_match3_quick: 1\n",
         {
             {"landing", {{"frame 120\n"}}, "more_games|kudrel_mgs"},
             {"letter", {{toMenu + newProfile + readLetter}}, "messagebox"},
             {"hall", {{firstFinds}}},
             {"hall-in-hand", {{ropeInHand}}, "^ui\\.(inventory|pager)|vorn_cursor"},
             {"fade-out", {{grapple + "click 916 404\nframe 8\n"}}, "transition", false},
             {"fade-in", {{"frame 14\n"}}},
             {"study-dialog", {{"frame 120\n" + toDialog}}},
             {"clip", {{toClip}}},
             {"board", {{"frame 30\n", "scene.switch('arena.Fight')"}, {"frame 60\n"}}, "^arena\\."},
             {"store", {{"", "scene.switch('menu.StoreMenu')"}, {"frame 120\n"}}, "^upsell\\.|kudrel_us"},
             {"error-screen", {{"", "error('The sweep puts the error screen up.')"}, {"frame 10\n"}}, "vorn_ui_error"},
         }},
        {"debug", demo, "Vorn Demo", "audio_mute: 1\ndemo_match3_quick: 1\nlanding_page: 0\ndebug_mode: 1\n", {}},
        {"hello", VORN_EXAMPLES_DIR "/hello", "Hello Vorn", "audio_mute: 1\n",
         {{"hello-house", {{"frame 30\nclick 180 370\nframe 10\nclick 592 502\nframe 30\nclick 180 370\nframe 90\n"}}}}},
    };
    // The debug panel (F1) over the hall, on each of its tabs: Dashboard, Scene, Texture, Audio, Video;
    // then the panel closed and the Lua console (Tab) open.
    std::vector<Moment>& debug = list[1].moments;
    // The fixed part takes the whole panel on the first tab, then each tab's own parts and button.
    const char* const tabs[] = {"Dashboard", "Scene", "Texture", "Audio", "Video"};
    for (int tab = 0; tab < 5; ++tab) {
        std::string name = std::string("debug-") + tabs[tab];
        std::transform(name.begin(), name.end(), name.begin(), [](char c) { return char(std::tolower(c)); });
        debug.push_back({name,
                         {{(tab == 0 ? "frame 120\n" + newProfile + "key 0x70\nframe 30\n" : std::string()) +
                           "click " + std::to_string(62 + 124 * tab) + " 22\nframe 30\n"}},
                         tab == 0 ? "debugui" : std::string("debugui_(?!btn_|line|root$)|debugui_btn_") + tabs[tab]});
    }
    debug.push_back({"console", {{"key 0x70\nframe 30\nkey 0x09\nframe 60\n"}}, "console"});
    return list;
}

// What the game plays after each case: about a hundred frames of pointer moves, clicks (the pane's slots
// and arrows, the debug panel's tabs, the middle of the scene), a drag along the pane and the wheel.
const char* const playOn = "move 100 100\nframe 4\nmove 512 384\nframe 4\nclick 512 384\nframe 6\n"
                           "click 458 690\nframe 6\nwheel 0 2\nframe 4\nwheel 0 -3\nframe 4\n"
                           "down 432 712\nframe 24\nmove 400 712\nframe 2\nmove 356 712\nframe 8\n"
                           "move 520 712\nframe 2\nmove 592 712\nframe 4\nup 592 712\nframe 4\n"
                           "click 668 712\nframe 4\nclick 356 712\nframe 4\nclick 167 22\nframe 4\n"
                           "click 57 22\nframe 4\nclick 200 300\nframe 4\nmove 900 100\nframe 6\n";

// The whole sweep: every object of every dataset. The fixed part: those the moment names, and of objects
// whose names differ only in their numbers (the board's gems, a list's rows, the pager's bullets) the
// first, as they have the same holders. Each is destroyed, then each that has children loses them.
std::vector<Case> listCases(const Moment& held, bool whole)
{
    const std::regex part(held.part.empty() ? "$^" : held.part);
    const std::regex number("[0-9]+");
    std::set<std::string> kinds;
    std::vector<Case> cases, parents;
    const auto add = [](std::vector<Case>& list, const std::string& object, const char* mode) {
        list.push_back({object, mode,
                        "local ok, failure = pcall(object." + std::string(mode) + ", " +
                            vorn::LuaInterface::stringLiteral(object.c_str()).c_str() +
                            ") if ok then return 'destroyed' end return 'refused: ' .. tostring(failure)",
                        ""});
    };
    for (const auto& entry : tarvoui::datasets)
        for (const auto& named : entry.second->getObjects()) {
            const std::string full = named.second->getFullName().c_str();
            if (!whole && (!std::regex_search(full, part) || !kinds.insert(std::regex_replace(full, number, "#")).second))
                continue;
            add(cases, full, "destroy");
            if (!named.second->getChildren().empty())
                add(parents, full, "destroyChildren");
        }
    cases.insert(cases.end(), parents.begin(), parents.end());
    return cases;
}

} // namespace

TEST(Sweep, NoObjectAScriptDestroysIsReachedAgain)
{
    const char* which = std::getenv("VORN_SWEEP");
    std::vector<Play> list = plays();
    for (Play& play : list) {
        play.playOn = playOn;
        play.cases = listCases;
    }
    const vorn_sweep::Results results =
        vorn_sweep::run(list, vorn_sweep::Options::fromEnvironment(which && std::string(which) == "full"));
    for (const std::string& failure : results.failures)
        ADD_FAILURE() << failure;
    EXPECT_EQ(results.faulty, 0) << results.faults;
}

// The hostile game (demo/tests/hostile): at each place where the engine calls the game's Lua, the game's
// hook or handler destroys the object it was called for, its parent, the inventory pane or the children
// of the scene's root; switches or resets through the queued functions and through those that act at
// once; adds and removes items; shows its own loading screen; changes, removes, creates and resets
// profiles; then raises. The game lists its call sites at each moment of its play (a scene's input, the
// inventory, the wrapper it puts around the functions that carry out the queued switch and reset, a
// switch, a dialog, a message box, the match-three board); each site and act is one case, played on the
// sweep's machinery (sweepplay.h): a fork of the moment arms the site, the moment's input reaches it, and
// the game plays on, its error screens dismissed. A case must reach its site ("hostile: <act> at <site>"
// in its log) and end without a sanitizer report, a crash, a fatal stop, a hang or an error the engine's
// own code raised on the error screen, with every switch finished (its scene shown, no black fade left)
// and nothing the game checks contradicting itself (hostile.check: a switch or reset done at once inside
// a hook, the current profile's folder, an achievement's unlock); a Lua error of the game's raise or of a
// call the engine refused is as it should be.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <vorn/core/LuaInterpreter.h>
#include <yktypes/testing/tempdir.h>

#include "sweepplay.h"

namespace {

using vorn_sweep::Case;
using vorn_sweep::Moment;

// The game's input at each moment (a 640 x 480 window). The hall: a click on the button, on the button
// run by Lua text, on the regions of the two action maps, a key, and the hidden object, whose find resets
// the scene.
const char* const kHallInput = "click 80 80\nframe 3\nclick 200 80\nframe 3\nclick 320 80\nframe 3\n"
                               "click 560 80\nframe 3\nkey 0x41\nframe 3\nclick 440 80\nframe 10\n";
// The inventory's slots a and b at (256, 440) and (320, 440): a taken, used, taken and combined with b,
// taken and dropped on the hidden object.
const char* const kPaneInput = "click 256 440\nframe 4\nclick 256 440\nframe 4\nclick 256 440\nframe 4\n"
                               "click 320 440\nframe 4\nclick 256 440\nframe 4\nclick 440 80\nframe 6\n";
// The message box's button.
const char* const kBoxInput = "frame 5\nclick 320 280\nframe 10\n";

// The cases of a moment, as the game lists them: "<site's index> <act> <site>" a line.
std::vector<Case> listCases(const Moment& held, bool)
{
    const std::string moment = vorn::LuaInterface::stringLiteral(held.part.c_str()).c_str();
    yarray<ystr> answer;
    vorn::LuaInterface::executeWithResults(("return hostile.cases(" + moment + ")").c_str(), "", answer, "hostile");
    std::vector<Case> cases;
    std::istringstream lines(answer.empty() ? "" : answer[0].c_str());
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string index, act, site;
        fields >> index >> act;
        std::getline(fields >> std::ws, site);
        cases.push_back({site + " #" + index, act,
                         "local ok, failure = pcall(hostile.arm, " + moment + ", " + index + ", '" + act +
                             "') if ok then return 'armed' end return 'refused: ' .. tostring(failure)",
                         "hostile: " + act + " at " + site});
    }
    return cases;
}

} // namespace

TEST(HostileGame, NoHookTurnsTheEngineOnItself)
{
    // The game with the font it registers.
    yktypes::testing::TempDir folder;
    const std::string game = folder.path + "/hostile";
    std::filesystem::copy(VORN_HOSTILE_GAME, game, std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(game + "/data/ui/fonts");
    std::filesystem::copy_file(VORN_HOSTILE_FONT, game + "/data/ui/fonts/DejaVuSans.ttf");

    vorn_sweep::Play play{"hostile", game, "Vorn Hostile", "audio_mute: 1\n",
                          {
                              // The error screen once on the way, so that its font is there before the cases.
                              {"hall",
                               {{"frame 30\n", "error('hostile: the error screen before the cases')"},
                                {"frame 2\n", "object.destroy('ui.vorn_ui_error_bg')"},
                                {"frame 2\n"}},
                               "hall", true, kHallInput},
                              {"pane", {{""}}, "pane", true, kPaneInput},
                              {"wrapped", {{""}}, "wrapped"},
                              {"switch", {{""}}, "switch"},
                              {"dialog", {{""}}, "dialog"},
                              {"box", {{""}}, "box", true, kBoxInput},
                              {"board", {{"", "scene.switch('b.Board')"}, {"frame 150\n"}}, "board"},
                          }};
    play.playOn = "frame 10\n";
    play.playOnFrames = 60;
    play.dismissErrors = true;
    play.switchesFinish = true;
    play.check = "return hostile.check()";
    play.cases = listCases;
    const vorn_sweep::Results results = vorn_sweep::run({play}, vorn_sweep::Options::fromEnvironment(false));
    for (const std::string& failure : results.failures)
        ADD_FAILURE() << failure;
    EXPECT_EQ(results.faulty, 0) << results.faults;
}

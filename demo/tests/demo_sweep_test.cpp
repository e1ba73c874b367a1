// The sweep: no script can leave the engine holding a freed object. The demo and the example game are
// played to moments of their play; at each, every UI object of every dataset is destroyed in turn through
// the script API (object.destroy, then object.destroyChildren of each object that has children), each in
// an engine of its own, and the game plays on for about a hundred frames of pointer moves, clicks, a drag
// along the inventory pane and the wheel. A case ends refused (the call raised a Lua error) or destroyed
// with the game going on (the game's own scripts may stop on the error screen over an object they miss);
// never in a sanitizer report, a crash, a fatal stop, a hang or an error the engine's own code raised on
// the error screen (a look-up of the destroyed object that threw).
//
// A game is played once, in a process of its own. At each moment a fork of it holds the moment while the
// play goes on, and each case is a fork of that holder: a fault is the case's alone, and the play is
// shared. A fork keeps only the thread that forked, so the run mutes the audio (no mixer threads), has
// llvmpipe draw in the calling thread, has no display connection (SDL's offscreen driver) and forks only
// while the texture loader is idle (its reader starts again on demand). The player's data folder is
// reached through a descriptor, and each case gets a copy of it, so that cases saving the profile at the
// same time never meet. A case that hangs is tried once more in a fresh fork before it counts as a hang.
//
// VORN_SWEEP=full runs the whole sweep (label sweep-full); without it the fixed part that reaches every
// holder runs (label sweep). VORN_SWEEP_MOMENTS (a regular expression) picks moments, VORN_SWEEP_JOBS the
// processes at work at once (2 by default), VORN_SWEEP_REPORT names a file that gets every case's outcome
// and the faults, VORN_SWEEP_KEEP a folder that keeps the run's files (the output of each faulty case),
// VORN_SWEEP_SHOTS a folder that gets a screenshot of each moment.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gamerun.h>
#include <demowindow.h>
#include <inputscript.h>
#include <tarvo/delegates.h>
#include <tarvo/tarvo.h>
#include <tarvo/textureloader.h>
#include <tarvo/window.h>
#include <tarvoui/dataset.h>
#include <tarvoui/object.h>
#include <tarvoui/tarvoui.h>
#include <vorn/core/LuaInterpreter.h>
#include <vorn/ui/UI.h>
#include <vornplayer/PlayerGame.h>
#include <yktypes/testing/tempdir.h>

namespace {

// ---- the moments ----

// A part of the way to a moment: input played until its list ends (held while a scene loads), then a
// script statement, as a game's own script would run it.
struct Stage {
    Stage(std::string events, std::string lua = "") : events(std::move(events)), lua(std::move(lua)) {}
    std::string events;
    std::string lua;
};

struct Moment {
    Moment(std::string name, std::vector<Stage> way, std::string fixedPart = "", bool waitForLoading = true)
        : name(std::move(name)), way(std::move(way)), fixedPart(std::move(fixedPart)), waitForLoading(waitForLoading)
    {
    }
    std::string name;
    std::vector<Stage> way; // from the moment before
    // The sweep's fixed part destroys the objects whose full names match, and the children of those of
    // them that have some; "" leaves the moment to the whole sweep.
    std::string fixedPart;
    bool waitForLoading; // the moment is not in the middle of a scene switch
};

// A game played through its moments in one process; each moment's cases are forks of it taken there.
struct Play {
    std::string name;
    std::string game;     // the game's folder
    std::string title;    // the game's title: its folder under the player's data folder
    std::string settings; // the player's settings (vorn.cfg in its data folder)
    std::vector<Moment> moments;
};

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
constexpr int kPlayOnFrames = 100;
constexpr int kPlayOnFrameLimit = 900;   // a scene loading holds the list; the case ends at this at the latest
constexpr int kWayFrameLimit = 20000;    // the way to a moment
constexpr int kCaseSeconds = 90;         // a case still running after this hangs

// ---- a play and its cases ----

struct Case {
    std::string object;
    bool children = false; // object.destroyChildren, else object.destroy
    const char* mode() const { return children ? "destroyChildren" : "destroy"; }
};


// Writes a whole file; its folder exists.
void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string readFile(const std::string& path)
{
    return yktypes::testing::slurp(path);
}

// The line at `at` without its end, at most `limit` characters.
std::string lineAt(const std::string& text, size_t at, size_t limit = 400)
{
    const size_t end = text.find('\n', at);
    return text.substr(at, std::min(limit, (end == std::string::npos ? text.size() : end) - at));
}

// The first lines of a sanitizer's report in a case's output: its message and the first frames of its
// stack; "" when there is none.
std::string sanitizerReport(const std::string& output)
{
    size_t at = std::string::npos;
    for (const char* mark : {"ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer"})
        at = std::min(at, output.find(mark));
    if (at == std::string::npos)
        return "";
    at = output.rfind('\n', at);
    at = at == std::string::npos ? 0 : at + 1;
    std::string excerpt = lineAt(output, at) + "\n";
    at += excerpt.size();
    for (int frames = 0; frames < 8 && at < output.size();) {
        const std::string line = lineAt(output, at);
        at += line.size() + 1;
        if (line.rfind("READ of size", 0) == 0 || line.rfind("WRITE of size", 0) == 0) {
            excerpt += line + "\n";
        } else if (line.find("    #") == 0) {
            excerpt += line + "\n";
            ++frames;
        } else if (frames > 0) {
            break; // the first stack ended
        }
    }
    return excerpt;
}

// The first error the game reported after the case's call, "" for none.
std::string firstError(const std::string& output)
{
    size_t from = output.find("sweep: the call returned");
    from = from == std::string::npos ? 0 : from;
    for (const char* mark : {"Stopped on an error", "Scripting Error: ", "EXCEPTION: "}) {
        const size_t found = output.find(mark, from);
        if (found != std::string::npos)
            return lineAt(output, found);
    }
    return "";
}

double seconds(const rusage& usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A fork that ends with the process that made it (which waits for it before it ends itself).
pid_t forkChild()
{
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0 && (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent))
        _exit(1);
    return pid;
}

// The player's data folder (profiles, settings) is reached through this descriptor: the play's own, and a
// copy of it in each case, so that a case saving its profile never meets another's files.
constexpr int kDataDescriptor = 77;
const char* const kDataHome = "/proc/self/fd/77";

// Puts the folder behind the data descriptor; false when it cannot be opened.
bool useDataFolder(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_PATH | O_DIRECTORY);
    if (fd < 0)
        return false;
    const bool moved = dup2(fd, kDataDescriptor) == kDataDescriptor;
    close(fd);
    return moved;
}

// Copies the data folder in use, its logs left out (a log is written where it was opened), and uses the
// copy from now on.
bool copyDataFolder(const std::string& to)
{
    std::error_code error;
    std::filesystem::create_directories(to, error);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kDataHome, error)) {
        const std::filesystem::path target = to / std::filesystem::relative(entry.path(), kDataHome);
        if (entry.is_directory())
            std::filesystem::create_directories(target, error);
        else if (entry.path().extension() != ".log")
            std::filesystem::copy_file(entry.path(), target, error);
    }
    return useDataFolder(to);
}

// The job tokens: a pipe holding one byte for each process that may be at work. A play holds one while it
// plays; a case while it runs.
struct Tokens {
    int read = -1, write = -1;
    void take() const
    {
        char byte;
        while (::read(read, &byte, 1) != 1) {
        }
    }
    bool tryTake(int milliseconds) const
    {
        pollfd token{read, POLLIN, 0};
        char byte;
        return poll(&token, 1, milliseconds) > 0 && ::read(read, &byte, 1) == 1;
    }
    void give() const
    {
        while (::write(write, "t", 1) != 1) {
        }
    }
};

struct PlayRun;
PlayRun* current = nullptr;

struct PlayRun : tarvo::UpdateDelegate {
    const Play& play;
    std::string folder; // the play's files: a folder a moment with its results and the outputs of faults
    Tokens tokens;
    std::regex chosen;
    bool whole;
    size_t lastChosen = 0;

    tarvo::UpdateDelegate* game = nullptr;
    size_t moment = 0, stage = 0;
    vorn_tools::InputScript script;
    int feedsLeft = 0; // the frames the list still plays, its waits included
    int frame = 0;
    std::string failure;
    std::vector<pid_t> holders; // the processes that hold a moment for its cases

    // In a holder: the moment; in a case: the case and where its outcome goes.
    const Moment* held = nullptr;
    bool inCase = false;
    std::string resultFile;
    int caseFrames = 0;
    bool errorShownBefore = false;
    double caseSeconds = 0; // the processor time of the cases of the moment held

    PlayRun(const Play& play, std::string folder, Tokens tokens, const std::regex& chosen, bool whole)
        : play(play), folder(std::move(folder)), tokens(tokens), chosen(chosen), whole(whole)
    {
        for (size_t i = 0; i < play.moments.size(); ++i)
            if (isChosen(play.moments[i]))
                lastChosen = i;
    }

    bool isChosen(const Moment& m) const
    {
        return (whole || !m.fixedPart.empty()) && std::regex_search(m.name, chosen);
    }

    void attach()
    {
        game = tarvo::window->updateDelegate;
        tarvo::window->updateDelegate = this;
        tarvo::window->setScriptedPointer(true);
        loadScript(play.moments[0].way[0].events);
    }

    void loadScript(const std::string& events)
    {
        script = vorn_tools::InputScript();
        ystr error;
        if (!script.parse(events.c_str(), error))
            failure = "the input list does not read: " + std::string(error.c_str());
        // The list is fed once a frame; a frame step of N holds it for N frames.
        const std::vector<vorn_tools::InputScript::Step>& steps = script.getSteps();
        feedsLeft = steps.empty() || steps.back().kind != vorn_tools::InputScript::Step::Frame ? 1 : 0;
        for (const vorn_tools::InputScript::Step& step : steps)
            if (step.kind == vorn_tools::InputScript::Step::Frame)
                feedsLeft += step.code;
    }

    // Plays the list's next frame; false once it has played all of them.
    bool feed()
    {
        if (feedsLeft == 0)
            return false;
        --feedsLeft;
        script.feed(*tarvo::window, "sweep");
        return true;
    }

    static bool busy() { return !vorn_tools::gameBusy().empty(); }

    bool onUpdate(float) override
    {
        const bool keepGoing = game->onUpdate(1.0f / 60.0f);
        ++frame;
        if (inCase)
            return caseFrame(keepGoing);
        if (!keepGoing || !tarvo::window->isRunning())
            failure = "the game ended on the way to " + play.moments[moment].name + ", after " +
                      std::to_string(frame) + " frames";
        else if (frame > kWayFrameLimit)
            failure = play.moments[moment].name + " was not reached in " + std::to_string(kWayFrameLimit) + " frames";
        if (!failure.empty())
            return false;
        const Moment& m = play.moments[moment];
        if (stage < m.way.size()) {
            if (busy())
                return true;
            if (feed())
                return true;
            if (!m.way[stage].lua.empty())
                vorn::ui()->runLua(m.way[stage].lua.c_str());
            if (++stage < m.way.size())
                loadScript(m.way[stage].events);
            return true;
        }
        if (m.waitForLoading && busy())
            return true;
        if (isChosen(m) && holdMoment(m))
            return true; // a case, forked from the holder
        if (moment == lastChosen)
            return false;
        ++moment;
        stage = 0;
        loadScript(play.moments[moment].way[0].events);
        return true;
    }

    // At a chosen moment: a fork of this process holds it and runs its cases, each a fork of its own,
    // while this one plays on. True in a case, which goes on with its frames.
    bool holdMoment(const Moment& m)
    {
        if (const char* shots = std::getenv("VORN_SWEEP_SHOTS"))
            vorn_tools::saveScreenshot(std::string(shots) + "/" + m.name + ".png", "sweep");
        // A fork has no threads but its own: the texture loader's threads must have ended (they do
        // once nothing is queued: the play sets no idle time); a fork starts them again when it queues.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while ((tarvo::AsyncTextureLoader::isRunning() || tarvo::AsyncTextureLoader::hasThreads()) &&
               std::chrono::steady_clock::now() < until) {
            tarvo::AsyncTextureLoader::update();
            usleep(2000);
        }
        if (tarvo::AsyncTextureLoader::hasThreads()) {
            writeFile(momentFolder(m) + "/failure.txt", "the texture loader's threads were still alive at the moment");
            return false;
        }
        // Each holder keeps a copy of the game as it was: no more of them than jobs at once.
        if (holders.size() >= 2) {
            tokens.give(); // the play only waits meanwhile
            while (holders.size() >= 2) {
                int status;
                const pid_t done = wait(&status);
                holders.erase(std::remove(holders.begin(), holders.end(), done), holders.end());
            }
            tokens.take();
        }
        std::fflush(nullptr);
        const pid_t pid = forkChild();
        if (pid != 0) {
            if (pid > 0)
                holders.push_back(pid);
            else
                writeFile(momentFolder(m) + "/failure.txt", "the moment could not be held: fork failed");
            return false;
        }
        held = &m;
        // The player's files as they were at the moment, for the cases to copy.
        if (!copyDataFolder(momentFolder(m) + "/data"))
            writeFile(momentFolder(m) + "/failure.txt", "the moment's data folder could not be copied");
        // The holder only waits: the play's token stays with the play.
        runCases(listCases());
        return true;
    }

    std::string momentFolder(const Moment& m) const { return folder + "/" + m.name; }

    // The whole sweep: every object of every dataset. The fixed part: those the moment names, and of
    // objects whose names differ only in their numbers (the board's gems, a list's rows, the pager's
    // bullets) the first, as they have the same holders.
    std::vector<Case> listCases() const
    {
        const std::regex part(held->fixedPart.empty() ? "$^" : held->fixedPart);
        const std::regex number("[0-9]+");
        std::set<std::string> kinds;
        std::vector<Case> cases, parents;
        for (const auto& entry : tarvoui::datasets)
            for (const auto& named : entry.second->getObjects()) {
                const std::string full = named.second->getFullName().c_str();
                if (!whole && (!std::regex_search(full, part) || !kinds.insert(std::regex_replace(full, number, "#")).second))
                    continue;
                cases.push_back({full, false});
                if (!named.second->getChildren().empty())
                    parents.push_back({full, true});
            }
        cases.insert(cases.end(), parents.begin(), parents.end());
        return cases;
    }

    struct Running {
        size_t index;
        int attempt;
        std::chrono::steady_clock::time_point started;
    };

    // In the holder: every case in a fork, as tokens allow. Returns in a case; the holder ends here.
    void runCases(const std::vector<Case>& cases)
    {
        std::map<pid_t, Running> running;
        std::vector<std::pair<size_t, int>> waiting; // case, attempt
        for (size_t i = cases.size(); i-- > 0;)
            waiting.push_back({i, 1});
        std::vector<std::string> results(cases.size());
        while (!waiting.empty() || !running.empty()) {
            reap(cases, running, waiting, results);
            if (waiting.empty() || !tokens.tryTake(20)) {
                if (waiting.empty())
                    usleep(20000);
                continue;
            }
            const auto [index, attempt] = waiting.back();
            waiting.pop_back();
            std::fflush(nullptr);
            const pid_t pid = forkChild();
            if (pid == 0) {
                startCase(cases[index], index);
                return;
            }
            if (pid < 0) {
                tokens.give();
                results[index] = line(cases[index], "FAULT", "not run", "fork failed");
                continue;
            }
            running[pid] = {index, attempt, std::chrono::steady_clock::now()};
        }
        std::string all;
        for (const std::string& result : results)
            all += result;
        writeFile(momentFolder(*held) + "/results.txt", all);
        writeFile(momentFolder(*held) + "/cpu.txt", std::to_string(caseSeconds));
        std::fflush(nullptr);
        _exit(0);
    }

    std::string caseFile(size_t index, const char* suffix) const
    {
        return momentFolder(*held) + "/case-" + std::to_string(index) + suffix;
    }

    static std::string line(const Case& c, const char* verdict, const std::string& outcome, const std::string& detail)
    {
        std::string flat = detail;
        for (char& ch : flat)
            if (ch == '\n')
                ch = '\v';
        return c.object + "\t" + c.mode() + "\t" + verdict + "\t" + outcome + "\t" + flat + "\n";
    }

    void reap(const std::vector<Case>& cases, std::map<pid_t, Running>& running,
              std::vector<std::pair<size_t, int>>& waiting, std::vector<std::string>& results)
    {
        for (auto it = running.begin(); it != running.end();) {
            int status = 0;
            const Running r = it->second;
            rusage usage{};
            const pid_t done = wait4(it->first, &status, WNOHANG, &usage);
            caseSeconds += seconds(usage);
            if (done == 0) {
                if (std::chrono::steady_clock::now() - r.started < std::chrono::seconds(kCaseSeconds)) {
                    ++it;
                    continue;
                }
                // Hung: tried once more in a fresh fork before it counts.
                kill(it->first, SIGKILL);
                wait4(it->first, &status, 0, &usage);
                caseSeconds += seconds(usage);
                tokens.give();
                it = running.erase(it);
                if (r.attempt == 1)
                    waiting.push_back({r.index, 2});
                else
                    results[r.index] = judge(cases[r.index], r.index, -1);
                continue;
            }
            tokens.give();
            it = running.erase(it);
            results[r.index] = judge(cases[r.index], r.index, status);
        }
    }

    // The verdict of a finished case: status -1 for one that hung twice.
    std::string judge(const Case& c, size_t index, int status) const
    {
        const std::string output = readFile(caseFile(index, ".out"));
        std::string call, after;
        std::istringstream lines(readFile(caseFile(index, ".result")));
        for (std::string entry; std::getline(lines, entry);) {
            if (entry.rfind("call\t", 0) == 0)
                call = entry.substr(5);
            else if (entry.rfind("after\t", 0) == 0)
                after = entry.substr(6);
        }
        const std::string report = sanitizerReport(output);
        const std::string error = firstError(output);
        // An error the engine's own code raised on the error screen, with no script's place in it: a
        // look-up of a destroyed object that threw.
        static const std::regex engineError("^Scripting Error: \\[[^\\]]*\\.cpp:[0-9]+\\]");
        std::string verdict;
        if (status == -1)
            verdict = line(c, "FAULT", "hang",
                           "no end in " + std::to_string(kCaseSeconds) + " s, twice; the call: " + call + "\n" + error);
        else if (!report.empty())
            verdict = line(c, "FAULT", "sanitizer", report);
        else if (WIFSIGNALED(status))
            verdict = line(c, "FAULT", "crash", std::string("signal ") + strsignal(WTERMSIG(status)) + "; the call: " + call);
        else if (WEXITSTATUS(status) != 0 || after.empty())
            verdict = line(c, "FAULT", "stopped",
                           "status " + std::to_string(WEXITSTATUS(status)) + "; the call: " + call + "\n" + error);
        else if (after == "error screen" && std::regex_search(error, engineError))
            verdict = line(c, "FAULT", "engine error", "the call: " + call + "\n" + error);
        else if (call.rfind("refused: ", 0) == 0)
            verdict = line(c, "ok", "refused", call.substr(9) + "\n" + after + (error.empty() ? "" : ": " + error));
        else
            verdict = line(c, "ok", "destroyed", after + (error.empty() ? "" : ": " + error));
        if (verdict.find("\tFAULT\t") != std::string::npos)
            std::rename(caseFile(index, ".out").c_str(), caseFile(index, ".fault").c_str());
        else
            std::remove(caseFile(index, ".out").c_str());
        std::remove(caseFile(index, ".result").c_str());
        std::error_code ignored;
        std::filesystem::remove_all(caseFile(index, ".data"), ignored);
        return verdict;
    }

    // ---- in a case ----

    void startCase(const Case& c, size_t index)
    {
        close(tokens.read);
        close(tokens.write);
        const int out = open(caseFile(index, ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
            close(out);
        }
        inCase = true;
        resultFile = caseFile(index, ".result");
        if (!copyDataFolder(caseFile(index, ".data")))
            std::printf("sweep: the case has no data folder of its own\n");
        errorShownBefore = vorn::ui()->isErrorShown();
        loadScript(playOn);
        std::printf("sweep: object.%s('%s')\n", c.mode(), c.object.c_str());
        const std::string call = "local ok, failure = pcall(object." + std::string(c.mode()) + ", " +
                                 vorn::LuaInterface::stringLiteral(c.object.c_str()).c_str() +
                                 ") if ok then return 'destroyed' end return 'refused: ' .. tostring(failure)";
        std::string answer;
        try {
            yarray<ystr> results;
            vorn::LuaInterface::executeWithResults(call.c_str(), "", results, "sweep");
            answer = results.empty() ? "no answer" : results[0].c_str();
        } catch (const yktypes::exception& e) {
            answer = std::string("the call failed: ") + e.getMessage().c_str();
        }
        for (char& ch : answer)
            if (ch == '\n')
                ch = ' ';
        std::printf("sweep: the call returned %s\n", answer.c_str());
        std::fflush(nullptr);
        writeFile(resultFile, "call\t" + answer + "\n");
    }

    bool caseFrame(bool keepGoing)
    {
        ++caseFrames;
        std::string after;
        if (!keepGoing || !tarvo::window->isRunning())
            after = "the game ended";
        else if ((feedsLeft == 0 && caseFrames >= kPlayOnFrames) || caseFrames >= kPlayOnFrameLimit)
            after = !errorShownBefore && vorn::ui()->isErrorShown() ? "error screen" : "going on";
        else if (!busy())
            feed();
        if (after.empty())
            return true;
        std::ofstream(resultFile, std::ios::app) << "after\t" << after << "\n";
        std::fflush(nullptr);
        _exit(0);
    }
};

} // namespace

// The player's start-up on the play's game (vorn-player's own, without its scripted run).
void appInit(const yarray<ystr>&)
{
    if (!current || chdir(current->play.game.c_str()) != 0)
        return;
    tarvo::AsyncTextureLoader::setIdleTime(0.0f);
    vornplayer::startGame();
    if (tarvo::window && tarvo::window->updateDelegate)
        current->attach();
}

void appDestroy()
{
    vornplayer::stopGame();
}

namespace {

// One play, in the process this forked: plays its moments, holding each chosen one for its cases. Ends the
// process.
[[noreturn]] void runPlay(const Play& play, const std::string& folder, Tokens tokens, const std::regex& chosen,
                          bool whole)
{
    tokens.take();
    const std::string data = folder + "/data";
    const std::string user = data + "/Belmir Games/" + play.title;
    std::filesystem::create_directories(user);
    writeFile(user + "/vorn.cfg", play.settings);
    mkdir((folder + "/run").c_str(), 0700);
    if (!useDataFolder(data))
        _exit(3);
    for (const Moment& m : play.moments)
        std::filesystem::create_directories(folder + "/" + m.name);
    for (const auto& [name, value] :
         std::vector<std::pair<const char*, std::string>>{{"SDL_VIDEODRIVER", "offscreen"},
                                                          {"ALSOFT_DRIVERS", "null"},
                                                          {"LP_NUM_THREADS", "0"},
                                                          {"MESA_SHADER_CACHE_DISABLE", "true"},
                                                          {"XDG_DATA_HOME", kDataHome},
                                                          {"XDG_RUNTIME_DIR", folder + "/run"}})
        setenv(name, value.c_str(), 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    const int log = open((folder + "/play.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (log >= 0) {
        dup2(log, 1);
        dup2(log, 2);
        close(log);
    }
    PlayRun run(play, folder, tokens, chosen, whole);
    current = &run;
    const char* const argv[] = {"vorn-sweep"};
    const int status = tarvo::runStandardMain(1, argv);
    std::fflush(nullptr);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    writeFile(folder + "/cpu.txt", std::to_string(seconds(usage)));
    if (!run.failure.empty())
        writeFile(folder + "/failure.txt", run.failure);
    else if (status != 0)
        writeFile(folder + "/failure.txt", "the play ended with status " + std::to_string(status));
    tokens.give();
    for (int status; wait(&status) > 0;) {
    }
    _exit(0);
}

struct Outcome {
    std::string object, mode, verdict, outcome, detail;
};

std::vector<Outcome> readResults(const std::string& file)
{
    std::vector<Outcome> outcomes;
    std::istringstream lines(readFile(file));
    for (std::string entry; std::getline(lines, entry);) {
        std::vector<std::string> fields;
        size_t at = 0;
        for (size_t tab; fields.size() < 4 && (tab = entry.find('\t', at)) != std::string::npos; at = tab + 1)
            fields.push_back(entry.substr(at, tab - at));
        fields.push_back(entry.substr(at));
        if (fields.size() < 5)
            continue;
        for (char& ch : fields[4])
            if (ch == '\v')
                ch = '\n';
        outcomes.push_back({fields[0], fields[1], fields[2], fields[3], fields[4]});
    }
    return outcomes;
}

TEST(Sweep, NoObjectAScriptDestroysIsReachedAgain)
{
    const char* which = std::getenv("VORN_SWEEP");
    const bool whole = which && std::string(which) == "full";
    const char* pick = std::getenv("VORN_SWEEP_MOMENTS");
    const std::regex chosen(pick && *pick ? pick : ".");
    const char* jobsText = std::getenv("VORN_SWEEP_JOBS");
    const int jobs = jobsText && std::atoi(jobsText) > 0 ? std::atoi(jobsText) : 2;
    const char* keep = std::getenv("VORN_SWEEP_KEEP");

    std::vector<Play> chosenPlays;
    for (const Play& play : plays())
        for (const Moment& m : play.moments)
            if ((whole || !m.fixedPart.empty()) && std::regex_search(m.name, chosen)) {
                chosenPlays.push_back(play);
                break;
            }
    ASSERT_FALSE(chosenPlays.empty());

    yktypes::testing::TempDir temporary;
    const std::string folder = keep && *keep ? keep : temporary.path;
    Tokens tokens;
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    tokens.read = ends[0];
    tokens.write = ends[1];
    for (int i = 0; i < jobs; ++i)
        tokens.give();

    const auto start = std::chrono::steady_clock::now();
    std::map<pid_t, const Play*> running;
    std::fflush(nullptr);
    for (const Play& play : chosenPlays) {
        const pid_t pid = forkChild();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            runPlay(play, folder + "/" + play.name, tokens, chosen, whole);
        running[pid] = &play;
    }
    while (!running.empty()) {
        int status = 0;
        const pid_t done = wait(&status);
        if (done < 0)
            break;
        const auto it = running.find(done);
        if (it == running.end())
            continue;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            writeFile(folder + "/" + it->second->name + "/failure.txt",
                      "the play's process ended with " +
                          (WIFSIGNALED(status) ? std::string("signal ") + strsignal(WTERMSIG(status))
                                               : "status " + std::to_string(WEXITSTATUS(status))));
            tokens.give(); // its token, lost with it
        }
        running.erase(it);
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::ostringstream report, faults;
    int total = 0, faulty = 0;
    double processorSeconds = 0;
    for (const Play& play : chosenPlays) {
        const std::string dir = folder + "/" + play.name;
        const double waySeconds = std::atof(readFile(dir + "/cpu.txt").c_str());
        processorSeconds += waySeconds;
        std::printf("%s: the way played in %.0f processor seconds\n", play.name.c_str(), waySeconds);
        EXPECT_EQ(readFile(dir + "/failure.txt"), "") << play.name << "\n" << readFile(dir + "/play.out").substr(0, 20000);
        for (const Moment& m : play.moments) {
            if (!(whole || !m.fixedPart.empty()) || !std::regex_search(m.name, chosen))
                continue;
            EXPECT_EQ(readFile(dir + "/" + m.name + "/failure.txt"), "") << m.name;
            const std::vector<Outcome> outcomes = readResults(dir + "/" + m.name + "/results.txt");
            EXPECT_FALSE(outcomes.empty()) << m.name << ": no cases";
            std::map<std::string, int> counts;
            for (const Outcome& o : outcomes) {
                ++counts[o.verdict == "ok" ? o.outcome : "FAULT " + o.outcome];
                report << m.name << "\t" << o.object << "\t" << o.mode << "\t" << o.outcome << "\t"
                       << o.detail.substr(0, o.detail.find('\n')) << "\n";
                if (o.verdict == "ok")
                    continue;
                ++faulty;
                faults << m.name << "  " << o.object << "  " << o.mode << ": " << o.outcome << "\n";
                std::istringstream detail(o.detail);
                for (std::string text; std::getline(detail, text);)
                    if (!text.empty())
                        faults << "    " << text << "\n";
            }
            total += int(outcomes.size());
            const double cpu = std::atof(readFile(dir + "/" + m.name + "/cpu.txt").c_str());
            processorSeconds += cpu;
            std::printf("  %-16s %4zu cases, %5.0f s:", m.name.c_str(), outcomes.size(), cpu);
            for (const auto& [kind, count] : counts)
                std::printf("  %s %d", kind.c_str(), count);
            std::printf("\n");
        }
    }
    std::printf("%d cases in %.0f s with %d jobs, %.0f processor seconds (%s)\n", total, wall, jobs,
                processorSeconds, whole ? "the whole sweep" : "the fixed part");
    std::printf("\nEvery case: moment, object, mode, outcome and its first line\n%s", report.str().c_str());
    if (const char* file = std::getenv("VORN_SWEEP_REPORT"))
        writeFile(file, report.str() + "\nFaults:\n" + faults.str());
    EXPECT_EQ(faulty, 0) << faults.str();
}

} // namespace

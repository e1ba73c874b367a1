#include "sweepplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <gamerun.h>
#include <demowindow.h>
#include <inputscript.h>
#include <tarvo/delegates.h>
#include <tarvo/tarvo.h>
#include <tarvo/textureloader.h>
#include <tarvo/window.h>
#include <tarvoui/dataset.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/object.h>
#include <tarvovideo/tarvovideo.h>
#include <videoplayer/TheoraVideoManager.h>
#include <vorn/core/Chapter.h>
#include <vorn/core/LuaInterpreter.h>
#include <vorn/core/Scene.h>
#include <vorn/core/Session.h>
#include <vorn/core/Transitions.h>
#include <vorn/ui/UI.h>
#include <vornplayer/PlayerGame.h>
#include <yktypes/testing/tempdir.h>

namespace vorn_sweep {

namespace {

constexpr int kPlayOnFrameLimit = 900;   // a scene loading holds the list; the case ends at this at the latest
constexpr int kWayFrameLimit = 20000;    // the way to a moment
constexpr int kCaseSeconds = 90;         // a case still running after this hangs
constexpr int kDismissals = 8;           // error screens a case dismisses at most
// The error screen's button that takes it away.
const char* const kContinueButton = "vorn_ui_error_bg/continue";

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

const char* const kCallReturned = "sweep: the call returned";

// The first error the game reported after the case's call, "" for none.
std::string firstError(const std::string& output)
{
    size_t from = output.find(kCallReturned);
    from = from == std::string::npos ? 0 : from;
    for (const char* mark : {"Stopped on an error", "Scripting Error: ", "EXCEPTION: "}) {
        const size_t found = output.find(mark, from);
        if (found != std::string::npos)
            return lineAt(output, found);
    }
    return "";
}

// The first error after the case's call that the engine's own code raised, with no script's place in it
// (a look-up of a destroyed object that threw); "" for none. Every error counts, not only the first: a
// game's error shown first hides none that follows.
std::string engineError(const std::string& output)
{
    static const std::regex raisedByEngine("^Scripting Error: \\[[^\\]]*\\.(cpp|h):[0-9]+\\]");
    const char* const mark = "Scripting Error: ";
    const size_t from = output.find(kCallReturned);
    for (size_t at = output.find(mark, from == std::string::npos ? 0 : from); at != std::string::npos;
         at = output.find(mark, at + 1)) {
        const std::string line = lineAt(output, at);
        if (std::regex_search(line, raisedByEngine))
            return line;
    }
    return "";
}

double seconds(const rusage& usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The process's threads other than the calling one, each as its name and id.
std::vector<std::string> otherThreads()
{
    std::vector<std::string> threads;
    const std::string self = std::to_string(gettid());
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        const std::string id = task.path().filename().string();
        if (id == self)
            continue;
        std::string name = readFile(task.path().string() + "/comm");
        if (!name.empty() && name.back() == '\n')
            name.pop_back();
        threads.push_back(name + " (" + id + ")");
    }
    return threads;
}

// Starts the video manager's workers a moment's fork was made without (nothing when none were stopped).
void restartVideoWorkers()
{
    if (tarvovideo::videoManager)
        tarvovideo::videoManager->restartWorkerThreads();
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

bool isChosen(const Moment& m, const Options& options)
{
    return (options.whole || !m.part.empty()) && std::regex_search(m.name, options.chosen);
}

struct PlayRun;
PlayRun* current = nullptr;

struct PlayRun : tarvo::UpdateDelegate {
    const Play& play;
    std::string folder; // the play's files: a folder a moment with its results and the outputs of faults
    Tokens tokens;
    const Options& options;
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
    vorn_tools::InputScript dismissal; // the click on the error screen's Continue
    int dismissals = 0;
    double caseSeconds = 0; // the processor time of the cases of the moment held

    PlayRun(const Play& play, std::string folder, Tokens tokens, const Options& options)
        : play(play), folder(std::move(folder)), tokens(tokens), options(options)
    {
        for (size_t i = 0; i < play.moments.size(); ++i)
            if (isChosen(play.moments[i], options))
                lastChosen = i;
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
        if (isChosen(m, options) && holdMoment(m))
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
        // The video manager's workers end too, until the fork is made: then the play starts them again,
        // and so does each case (the holder, which only forks the cases, stays without them). No other
        // thread may be left: one copied in the middle of a lock or a wait would leave it held or awaited
        // for good in every fork.
        if (tarvovideo::videoManager)
            tarvovideo::videoManager->stopWorkerThreads();
        if (const std::vector<std::string> others = otherThreads(); !others.empty()) {
            std::string names;
            for (const std::string& thread : others)
                names += (names.empty() ? "" : ", ") + thread;
            writeFile(momentFolder(m) + "/failure.txt", "other threads were alive at the moment: " + names);
            restartVideoWorkers();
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
            restartVideoWorkers();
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
        runCases(play.cases(m, options.whole));
        return true;
    }

    std::string momentFolder(const Moment& m) const { return folder + "/" + m.name; }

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
        return c.subject + "\t" + c.mode + "\t" + verdict + "\t" + outcome + "\t" + flat + "\n";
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
        std::string call, after, stalled, contradiction;
        std::istringstream lines(readFile(caseFile(index, ".result")));
        for (std::string entry; std::getline(lines, entry);) {
            if (entry.rfind("call\t", 0) == 0)
                call = entry.substr(5);
            else if (entry.rfind("after\t", 0) == 0)
                after = entry.substr(6);
            else if (entry.rfind("stalled\t", 0) == 0)
                stalled = entry.substr(8);
            else if (entry.rfind("check\t", 0) == 0)
                contradiction = entry.substr(6);
        }
        const std::string report = sanitizerReport(output);
        const std::string error = firstError(output);
        const std::string fromEngine = engineError(output);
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
        else if (!fromEngine.empty())
            verdict = line(c, "FAULT", "engine error", "the call: " + call + "\n" + fromEngine);
        else if (!c.reached.empty() && output.find(c.reached) == std::string::npos)
            verdict = line(c, "FAULT", "not reached", "no line '" + c.reached + "'; the call: " + call);
        else if (!stalled.empty())
            verdict = line(c, "FAULT", "stalled",
                           stalled + " after " + std::to_string(kPlayOnFrameLimit) + " frames; the call: " + call +
                               "\n" + error);
        else if (!contradiction.empty())
            verdict = line(c, "FAULT", "inconsistent", contradiction + "; the call: " + call + "\n" + error);
        else if (call.rfind("refused: ", 0) == 0)
            verdict = line(c, "ok", "refused", call.substr(9) + "\n" + after + (error.empty() ? "" : ": " + error));
        else if (call.empty() || call.find(' ') != std::string::npos)
            verdict = line(c, "FAULT", "no answer", "the call: " + call);
        else
            verdict = line(c, "ok", call, after + (error.empty() ? "" : ": " + error));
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
        restartVideoWorkers();
        inCase = true;
        resultFile = caseFile(index, ".result");
        if (!copyDataFolder(caseFile(index, ".data")))
            std::printf("sweep: the case has no data folder of its own\n");
        errorShownBefore = vorn::ui()->isErrorShown();
        loadScript(held->playOn.empty() ? play.playOn : held->playOn);
        std::printf("sweep: %s %s\n", c.mode.c_str(), c.subject.c_str());
        std::string answer;
        try {
            yarray<ystr> results;
            vorn::LuaInterface::executeWithResults(c.lua.c_str(), "", results, "sweep");
            answer = results.empty() ? "no answer" : results[0].c_str();
        } catch (const yktypes::exception& e) {
            answer = std::string("the call failed: ") + e.getMessage().c_str();
        }
        for (char& ch : answer)
            if (ch == '\n')
                ch = ' ';
        std::printf("%s %s\n", kCallReturned, answer.c_str());
        std::fflush(nullptr);
        writeFile(resultFile, "call\t" + answer + "\n");
    }

    // Clicks the error screen's Continue when the play dismisses errors; true while a click is under way.
    bool dismissError()
    {
        if (!dismissal.finished()) {
            dismissal.feed(*tarvo::window, "sweep");
            return true;
        }
        if (!play.dismissErrors || dismissals == kDismissals || !vorn::ui()->isErrorShown())
            return false;
        tarvoui::Dataset* dataset = vorn::ui()->getDataset();
        tarvoui::Object* button = dataset ? dataset->tryGetObject(kContinueButton) : nullptr;
        if (!button)
            return false;
        const vtypes::Rectangle box = button->getBoundingRect(nullptr);
        ++dismissals;
        dismissal = vorn_tools::InputScript();
        ystr error;
        dismissal.parse(ystr::format("click %d %d\nframe 2\n", int(box.x + box.w / 2), int(box.y + box.h / 2)), error);
        dismissal.feed(*tarvo::window, "sweep");
        return true;
    }

    // The switch the game has not finished: a scene still loading, a transition under way, no scene
    // active or the active one still hidden; "" when there is none, or when the error screen stopped the
    // game or a pause holds it (a message box waits for the player).
    static std::string unfinishedSwitch()
    {
        vorn::UI* ui = vorn::ui();
        if (!ui || ui->isErrorShown() || vorn::session().paused)
            return "";
        if (ui->isLoading())
            return "a scene is still loading";
        if (const vorn::TransitionManager* transition = vorn::session().pendingTransition)
            return "the transition to " + std::string(transition->getTargetScene().c_str()) + " is still under way";
        const vorn::Scene* scene = vorn::activeScene();
        if (!scene)
            return "no scene is active";
        const tarvoui::Object* root = scene->getRootObject();
        if (root && !root->isVisible())
            return "the active scene " + std::string(scene->getFullName().c_str()) + " is still hidden";
        return "";
    }

    // The play's check of the game's state at the case's end: "" when it holds together.
    std::string checkState() const
    {
        if (play.check.empty())
            return "";
        try {
            yarray<ystr> results;
            vorn::LuaInterface::executeWithResults(play.check.c_str(), "", results, "sweep");
            std::string answer = results.empty() ? "" : results[0].c_str();
            std::replace(answer.begin(), answer.end(), '\n', ' ');
            return answer;
        } catch (const yktypes::exception& e) {
            return std::string("the check failed: ") + e.getMessage().c_str();
        }
    }

    bool caseFrame(bool keepGoing)
    {
        ++caseFrames;
        std::string after;
        if (!keepGoing || !tarvo::window->isRunning())
            after = "the game ended";
        else if (caseFrames >= kPlayOnFrameLimit ||
                 (feedsLeft == 0 && caseFrames >= play.playOnFrames &&
                  (!play.switchesFinish || unfinishedSwitch().empty())))
            after = !errorShownBefore && vorn::ui()->isErrorShown() ? "error screen" : "going on";
        else if (!dismissError() && !busy())
            feed();
        if (after.empty())
            return true;
        std::ofstream result(resultFile, std::ios::app);
        if (after != "the game ended") {
            if (play.switchesFinish)
                result << "stalled\t" << unfinishedSwitch() << "\n";
            result << "check\t" << checkState() << "\n";
        }
        result << "after\t" << after << "\n";
        result.close();
        std::fflush(nullptr);
        _exit(0);
    }
};

// One play, in the process this forked: plays its moments, holding each chosen one for its cases. Ends the
// process.
[[noreturn]] void runPlay(const Play& play, const std::string& folder, Tokens tokens, const Options& options)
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
    PlayRun run(play, folder, tokens, options);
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

std::vector<Outcome> readResults(const std::string& moment, const std::string& file)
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
        outcomes.push_back({moment, fields[0], fields[1], fields[2], fields[3], fields[4]});
    }
    return outcomes;
}

} // namespace

Options Options::fromEnvironment(bool whole)
{
    Options options;
    options.whole = whole;
    const char* pick = std::getenv("VORN_SWEEP_MOMENTS");
    options.chosen = std::regex(pick && *pick ? pick : ".");
    const char* jobs = std::getenv("VORN_SWEEP_JOBS");
    options.jobs = jobs && std::atoi(jobs) > 0 ? std::atoi(jobs) : 2;
    const char* keep = std::getenv("VORN_SWEEP_KEEP");
    options.keep = keep ? keep : "";
    return options;
}

Results run(const std::vector<Play>& plays, const Options& options)
{
    Results results;
    std::vector<const Play*> chosenPlays;
    for (const Play& play : plays)
        if (std::any_of(play.moments.begin(), play.moments.end(), [&](const Moment& m) { return isChosen(m, options); }))
            chosenPlays.push_back(&play);
    if (chosenPlays.empty()) {
        results.failures.push_back("no moment is chosen");
        return results;
    }

    yktypes::testing::TempDir temporary;
    const std::string folder = options.keep.empty() ? temporary.path : options.keep;
    Tokens tokens;
    int ends[2];
    if (pipe(ends) != 0) {
        results.failures.push_back("no pipe for the job tokens");
        return results;
    }
    tokens.read = ends[0];
    tokens.write = ends[1];
    for (int i = 0; i < options.jobs; ++i)
        tokens.give();

    const auto start = std::chrono::steady_clock::now();
    std::map<pid_t, const Play*> running;
    std::fflush(nullptr);
    for (const Play* play : chosenPlays) {
        const pid_t pid = forkChild();
        if (pid == 0)
            runPlay(*play, folder + "/" + play->name, tokens, options);
        if (pid < 0)
            writeFile(folder + "/" + play->name + "/failure.txt", "the play could not be started: fork failed");
        else
            running[pid] = play;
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
    close(ends[0]);
    close(ends[1]);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::ostringstream report, faults;
    int total = 0;
    double processorSeconds = 0;
    for (const Play* play : chosenPlays) {
        const std::string dir = folder + "/" + play->name;
        const double waySeconds = std::atof(readFile(dir + "/cpu.txt").c_str());
        processorSeconds += waySeconds;
        std::printf("%s: the way played in %.0f processor seconds\n", play->name.c_str(), waySeconds);
        if (const std::string failure = readFile(dir + "/failure.txt"); !failure.empty())
            results.failures.push_back(play->name + ": " + failure + "\n" + readFile(dir + "/play.out").substr(0, 20000));
        for (const Moment& m : play->moments) {
            if (!isChosen(m, options))
                continue;
            if (const std::string failure = readFile(dir + "/" + m.name + "/failure.txt"); !failure.empty())
                results.failures.push_back(m.name + ": " + failure);
            const std::vector<Outcome> outcomes = readResults(m.name, dir + "/" + m.name + "/results.txt");
            if (outcomes.empty())
                results.failures.push_back(m.name + ": no cases");
            std::map<std::string, int> counts;
            for (const Outcome& o : outcomes) {
                ++counts[o.verdict == "ok" ? o.outcome : "FAULT " + o.outcome];
                report << m.name << "\t" << o.subject << "\t" << o.mode << "\t" << o.outcome << "\t"
                       << o.detail.substr(0, o.detail.find('\n')) << "\n";
                results.outcomes.push_back(o);
                if (o.verdict == "ok")
                    continue;
                ++results.faulty;
                faults << m.name << "  " << o.subject << "  " << o.mode << ": " << o.outcome << "\n";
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
    std::printf("%d cases in %.0f s with %d jobs, %.0f processor seconds (%s)\n", total, wall, options.jobs,
                processorSeconds, options.whole ? "the whole run" : "the fixed part");
    std::printf("\nEvery case: moment, subject, mode, outcome and its first line\n%s", report.str().c_str());
    results.report = report.str();
    results.faults = faults.str();
    if (const char* file = std::getenv("VORN_SWEEP_REPORT"))
        writeFile(file, results.report + "\nFaults:\n" + results.faults);
    return results;
}

} // namespace vorn_sweep

// The player's start-up on the play's game (vorn-player's own, without its scripted run).
void appInit(const yarray<ystr>&)
{
    using vorn_sweep::current;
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

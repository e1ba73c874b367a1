// State variables and the variables diff file.

#include <vorn/core/Config.h>
#include <vorn/core/CoreState.h>
#include <vorn/core/Vars.h>
#include <vorn/ui/UI.h>

#include <yktypes/numeric.h>
#include <yktypes/testing/logcapture.h>
#include <yktypes/testing/tempdir.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace vorn;

namespace {

// Every fixture file sits in the vars folder under VORN_FIXTURES. An empty name gives the folder
// itself with a trailing slash, which the tests pass to WorkingDir.
std::string fixture(const std::string& name)
{
    return std::string(VORN_FIXTURES) + "/vars/" + name;
}

// Reads in binary mode so that line endings reach the comparison unchanged. A file that can't be
// opened yields an empty string, not an error.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

// Builds the header line that a checked diff file starts with. The checksum covers only the body
// after that line, its newlines included, and is printed in upper-case hex without padding, so an
// empty body gives "crc: 0".
std::string crcLine(const std::string& body)
{
    // The longest text is "crc: ", eight hex digits, a newline and the terminator, 15 bytes in
    // all, so 32 are enough.
    char text[32];
    std::snprintf(text, sizeof text, "crc: %X\n", unsigned(yktypes::crc32(body.data(), body.size())));
    return text;
}

// Runs the body and turns a yktypes::exception into its text. Without an exception the marker text
// comes back, so a comparison with an expected message fails readably. Exceptions of other types
// pass through to the test framework.
std::string messageOf(const std::function<void()>& body)
{
    try {
        body();
    } catch (const yktypes::exception& e) {
        return e.getMessage();
    }
    return "(nothing raised)";
}

// Copies just names and values into an ordered map, so that whole dictionaries can be compared, or
// kept as a snapshot from before an operation. Defaults, listeners and the lock are not part of
// the comparison.
std::map<std::string, std::string> valuesOf(const VariableDictionary& dictionary)
{
    std::map<std::string, std::string> values;
    for (const auto& entry : dictionary.variables)
        values[entry.first] = entry.second.value;
    return values;
}

// Gives each test a fresh dictionary with three variables whose defaults are "0", "" and "g". The
// log capture is a member and thus already running during SetUp. The variables are created with
// the silent flag set, because several tests compare the whole log or expect it to be empty.
class VarsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // State left from earlier would make the calls below raise, since creating a name that
        // already exists is an error.
        destroyCoreState();
        VariableDictionary::createVariable("alpha", "0", true);
        VariableDictionary::createVariable("beta", "", true);
        VariableDictionary::createVariable("gamma", "g", true);
    }
    void TearDown() override { destroyCoreState(); }

    yktypes::testing::LogCapture log{"vorn"};
    yktypes::testing::TempDir temp;
};

// The listeners are free functions, so they record into this shared list. It outlives a single
// test, which is why tests clear it before the change they watch.
std::vector<std::string> listenerCalls;
bool recordAndAccept(Variable& variable, const ystr& newValue, const ystr& currentValue)
{
    listenerCalls.push_back("accept " + variable.name + " " + newValue + " " + currentValue);
    return true;
}
// Leaves out the old value, so its entries are one word shorter than those of the accepting
// listener.
bool recordAndRefuse(Variable& variable, const ystr& newValue, const ystr&)
{
    listenerCalls.push_back("refuse " + variable.name + " " + newValue);
    return false;
}

// Setting "5" over "0" logs first, then asks the listeners in the order they were added. The
// second one refuses, so the third is not asked and the value is "0" again. The log line remains
// although the change did not stand.
TEST_F(VarsTest, SetLogsBeforeListenersAndTheFirstRefusalKeepsTheOldValue)
{
    Variable& alpha = globalVariables().getVariable("alpha");
    alpha.addListener(recordAndAccept);
    alpha.addListener(recordAndRefuse);
    alpha.addListener(recordAndAccept);
    // Cleared after the listeners are added, so the list compared below holds only the calls made
    // by set.
    listenerCalls.clear();

    alpha.set("5", false);
    EXPECT_EQ(alpha.getValue(), "0");
    EXPECT_EQ(listenerCalls, (std::vector<std::string>{"accept alpha 5 0", "refuse alpha 5"}));
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"$alpha: '5' (was '0')"}));

    // The current value neither logs nor asks anyone.
    listenerCalls.clear();
    log.clear();
    alpha.set("0", false);
    EXPECT_TRUE(listenerCalls.empty());
    EXPECT_TRUE(log.empty());

    Variable& beta = globalVariables().getVariable("beta");
    // The second argument silences the log line. The default of beta stays "", so holding "x"
    // makes isDefault false.
    beta.set("x", true);
    EXPECT_EQ(beta.getValue(), "x");
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(beta.isDefault());
    EXPECT_TRUE(beta.differsFrom(""));
    EXPECT_FALSE(beta.differsFrom("x"));
}

// A listener that, the first time it is called, sets its variable again: game code it runs adds to the
// value it reads.
bool addedTwo = false;
bool addTwoOnce(Variable& variable, const ystr& newValue, const ystr& oldValue)
{
    // Records getValue next to the new value, which shows that the variable already holds the new
    // value while its listeners are being asked.
    listenerCalls.push_back("add " + newValue + " " + oldValue + " holding " + variable.getValue());
    if (!addedTwo) {
        // The flag has to be set before the inner set, because that set calls this listener again
        // and would otherwise nest once more.
        addedTwo = true;
        variable.set(variable.getValue() + ",2", true);
    }
    return true;
}

// Setting "1" calls addTwoOnce, which sets "1,2" from inside. That inner change runs through both
// listeners with "1" as its old value. Back in the outer change, the variable no longer holds "1",
// so recordAndAccept is not called for it. Three calls are recorded in all.
TEST_F(VarsTest, AChangeMadeFromInsideAListenerStandsAndEveryListenerHearsIt)
{
    Variable& alpha = globalVariables().getVariable("alpha");
    alpha.addListener(addTwoOnce);
    alpha.addListener(recordAndAccept);
    listenerCalls.clear();
    addedTwo = false;

    alpha.set("1", true);
    // The listeners hear of a value the variable holds; the outer change's second listener is not told
    // of "1", which the variable no longer holds.
    EXPECT_EQ(alpha.getValue(), "1,2");
    EXPECT_EQ(listenerCalls,
              (std::vector<std::string>{"add 1 0 holding 1", "add 1,2 1 holding 1,2", "accept alpha 1,2 1"}));
}

// Each call makes a longer value, "1+", then "1++" and so on. The shortcut for setting the current
// value therefore never applies, and only the nesting limit ends the recursion.
bool appendEveryTime(Variable& variable, const ystr&, const ystr&)
{
    variable.set(variable.getValue() + "+", true);
    return true;
}

// The error from the innermost set travels out through every waiting listener. Each level puts
// back the value it had replaced, so the chain unwinds from the longest value through "1" to "0".
TEST_F(VarsTest, AListenerThatChangesItsVariableEveryTimeIsStoppedWithAnError)
{
    Variable& alpha = globalVariables().getVariable("alpha");
    alpha.addListener(appendEveryTime);
    EXPECT_NE(messageOf([&] { alpha.set("1", true); })
                  .find("Unable to set variable 'alpha', it is already being changed 16 times over from inside its "
                        "own listeners"),
              std::string::npos);
    // Each change was told of the error its listener raised: none of them stands.
    EXPECT_EQ(alpha.getValue(), "0");
    // The variable takes changes again.
    alpha.listeners.clear();
    alpha.set("2", true);
    EXPECT_EQ(alpha.getValue(), "2");
}

// What the scripted listener does on hearing of each value: "raise"; "refuse"; "set X" sets the variable
// to X from inside and accepts; "set X raise" raises after that; "try X" sets X and goes on past its error.
std::map<std::string, std::string> listenerActions;
// Looks up its action by the value it hears, so one listener can behave differently in the outer
// and the inner change. A value without an entry gives empty words and is accepted.
bool scriptedListener(Variable& variable, const ystr& newValue, const ystr&)
{
    listenerCalls.push_back("hear " + newValue);
    const auto found = listenerActions.find(newValue);
    // Words are split at whitespace, so "set 1,2 raise" becomes the verb "set", the value "1,2"
    // and the ending "raise". A value in a script can't contain a space.
    std::istringstream action(found == listenerActions.end() ? std::string() : found->second);
    std::string verb, value, after;
    action >> verb >> value >> after;
    if (verb == "raise")
        throw yktypes::exception("listener error", "test", 1);
    if (verb == "refuse")
        return false;
    if (verb == "try") {
        try {
            variable.set(value, true);
        } catch (const yktypes::exception&) {
        }
    } else if (verb == "set") {
        // An error from this inner set is not caught here. It leaves the listener and becomes the
        // outer change's error as well.
        variable.set(value, true);
    }
    if (after == "raise")
        throw yktypes::exception("listener error", "test", 1);
    return true;
}

// Each case sets "1" over "0" and lists the scripted actions, the value left and whether an error
// gets out. In the case "set no raise", the inner "no" is refused and "1" comes back without an
// error, then the listener raises and the outer change returns to "0". With "set bad", the inner
// error itself undoes both levels.
TEST_F(VarsTest, AListenersErrorPutsTheOldValueBackUnlessAChangeFromInsideStands)
{
    struct Case {
        std::map<std::string, std::string> actions;
        std::string value;
        bool raised;
    };
    const Case cases[] = {
        {{{"1", "raise"}}, "0", true},
        // The change from inside was heard by every listener: it stands through the outer error.
        {{{"1", "set 1,2 raise"}}, "1,2", true},
        // The change from inside failed and put the outer value back: the outer change goes on.
        {{{"1", "try bad"}, {"bad", "raise"}}, "1", false},
        {{{"1", "set no raise"}, {"no", "refuse"}}, "0", true},
        {{{"1", "set bad"}, {"bad", "raise"}}, "0", true},
    };
    for (const Case& c : cases) {
        // The key "1" sorts before "bad" and "no", so the trace names the action of the outer
        // change.
        SCOPED_TRACE(c.actions.begin()->second);
        Variable& alpha = globalVariables().getVariable("alpha");
        // From the second case on, alpha holds "7" and still has the previous listeners. They
        // accept "0" because the actions were cleared at the end of the previous round.
        alpha.set("0", true);
        alpha.listeners.clear();
        alpha.addListener(scriptedListener);
        alpha.addListener(recordAndAccept);
        // Installed only after alpha is back at "0", so the script can't act on the preparing set.
        listenerActions = c.actions;
        bool raised = false;
        try {
            alpha.set("1", true);
        } catch (const yktypes::exception& e) {
            raised = true;
            // The prefix is built from the second and third constructor arguments of the exception
            // thrown by the listener.
            EXPECT_EQ(e.getMessage(), "[test:1] listener error");
        }
        EXPECT_EQ(alpha.getValue(), c.value);
        EXPECT_EQ(raised, c.raised);
        // The variable takes changes afterwards.
        listenerActions.clear();
        alpha.set("7", true);
        EXPECT_EQ(alpha.getValue(), "7");
    }
}

// Each body must raise with a message that contains the given text. Strings with a NUL are built
// with an explicit length, since a plain literal would end at the NUL. For the name with a NUL,
// the expected text stops just before that byte.
TEST_F(VarsTest, RefusalsCarryTheirTextsAndChangeNothing)
{
    struct Case {
        std::function<void()> body;
        std::string message;
    };
    const Case cases[] = {
        {[] { VariableDictionary::createVariable("alpha", "1", true); },
         "[Vars:290] VariableDictionary: Unable to create var 'alpha', var already exists."},
        {[] { globalVariables().getVariable("missing"); }, "[Vars:265] State variable 'missing' does not exist"},
        {[] { globalVariables().getVariable("alpha").set("a\nb", true); },
         "Unable to set variable 'alpha', a value cannot hold a line break or NUL"},
        {[] { globalVariables().getVariable("alpha").set("a\rb", false); },
         "Unable to set variable 'alpha', a value cannot hold a line break or NUL"},
        {[] { globalVariables().getVariable("alpha").set(ystr(std::string("nul\0byte", 8)), true); },
         "Unable to set variable 'alpha', a value cannot hold a line break or NUL"},
        {[] { VariableDictionary::createVariable(ystr(std::string("n\0m", 3)), "", true); },
         "Unable to create var 'n"},
        {[] { VariableDictionary::createVariable("delta", ystr(std::string("\0", 1)), true); },
         "Unable to create var 'delta', a value cannot hold a line break or NUL."},
        {[] { VariableDictionary::createVariable("key: value", "", true); },
         "Unable to create var 'key: value', a name cannot hold ': ', a line break or NUL or begin with '#'."},
        {[] { VariableDictionary::createVariable("#hidden", "", true); },
         "Unable to create var '#hidden', a name cannot hold"},
        {[] { VariableDictionary::createVariable("delta", "two\nlines", true); },
         "Unable to create var 'delta', a value cannot hold a line break or NUL."},
    };
    for (const Case& c : cases) {
        EXPECT_NE(messageOf(c.body).find(c.message), std::string::npos) << messageOf(c.body);
    }
    // None of the refused calls may have left a trace: alpha and the others keep their values, and
    // no "delta" was half created.
    EXPECT_EQ(valuesOf(globalVariables()),
              (std::map<std::string, std::string>{{"alpha", "0"}, {"beta", ""}, {"gamma", "g"}}));

    // The lock is set last, because creation under a lock raises its own message and would hide
    // the reasons checked above.
    globalVariables().locked = true;
    EXPECT_EQ(messageOf([] { VariableDictionary::createVariable("late", "", true); }),
              "[Vars:289] Unable to create new variable, dictionary locked. You can only create variables on system "
              "init.");
    EXPECT_FALSE(globalVariables().hasVariable("late"));
}

TEST_F(VarsTest, CreateResetCommitAndCopy)
{
    // With false as the last argument, creation is logged, unlike the silent calls in SetUp.
    VariableDictionary::createVariable("delta", "d", false);
    EXPECT_TRUE(log.hasLine("Created user variable 'delta'"));

    globalVariables().getVariable("alpha").set("7", true);
    globalVariables().reset(false);
    EXPECT_TRUE(log.hasLine("resetting vars"));
    EXPECT_EQ(globalVariables().getVariable("alpha").getValue(), "0");

    globalVariables().getVariable("alpha").set("7", true);
    // Makes the current values the new defaults, so from here on "7" is what alpha counts as
    // unchanged.
    VariableDictionary::commitDefaults();
    EXPECT_EQ(globalVariables().getVariable("alpha").defaultValue, "7");

    VariableDictionary snapshot;
    // The lock and the extra entry are put in before the copy to show what it does to existing
    // content: the lock is gone afterwards, while an entry that the global dictionary lacks is
    // kept. Values and names come across, but the listener on beta does not.
    snapshot.locked = true;
    snapshot.variables["extra"].value = "kept";
    globalVariables().getVariable("beta").addListener(recordAndRefuse);
    snapshot.copyGlobalVariables();
    EXPECT_FALSE(snapshot.locked);
    EXPECT_EQ(snapshot.getVariable("alpha").value, "7");
    EXPECT_EQ(snapshot.getVariable("alpha").name, "alpha");
    EXPECT_EQ(snapshot.getVariable("extra").value, "kept");
    EXPECT_TRUE(snapshot.getVariable("beta").listeners.empty());
}

TEST_F(VarsTest, SystemVariablesAreCreatedInOrderAndLogged)
{
    // Starts from an empty dictionary. Otherwise alpha and gamma, whose defaults are not empty,
    // would fail the loop at the end.
    globalVariables() = VariableDictionary();
    createSystemVariables();
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{"Created user variable 'items'", "Created user variable 'active_scene'",
                                        "Created user variable 'prev_scene'", "Created user variable 'profile_name'",
                                        "Created user variable 'profile_dir'"}));
    for (const auto& entry : globalVariables().variables)
        EXPECT_EQ(entry.second.defaultValue, "");
}

// A variable is written only when it differs from its default, so an untouched dictionary gives
// just the checksum line of an empty body. The changes are made in the order alpha, gamma, beta,
// yet beta is written before gamma. A value may contain ": " because loading splits a line at the
// first one.
TEST_F(VarsTest, SerializeWritesOnlyChangedVariablesInNameOrder)
{
    EXPECT_EQ(globalVariables().serializeDiff(), "crc: 0\n");

    globalVariables().getVariable("alpha").set("1", true);
    EXPECT_EQ(globalVariables().serializeDiff(), crcLine("alpha: 1\n") + "alpha: 1\n");

    globalVariables().getVariable("gamma").set("x: y", true);
    globalVariables().getVariable("beta").set("b", true);
    const std::string body = "alpha: 1\nbeta: b\ngamma: x: y\n";
    EXPECT_EQ(globalVariables().serializeDiff(), crcLine(body) + body);
}

// One load and its outcome. The values are compared only when the load should succeed. For a
// refused file they stay empty, and the test compares with the state before the load instead.
struct LoadCase {
    const char* file;
    bool checkCrc;
    bool fromResource;
    bool result;
    std::map<std::string, std::string> values;
};

const std::map<std::string, std::string> untouched{{"alpha", "0"}, {"beta", ""}, {"gamma", "g"}};

class VarsLoadTest : public VarsTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(VarsLoadTest, AppliesWhatTheFileAllows)
{
    const LoadCase& c = GetParam();
    // Moves gamma off its default so that both outcomes are visible. A successful load must bring
    // back "g", which proves the reset, and a refused one must leave "changed" in place.
    globalVariables().getVariable("gamma").set("changed", true);
    std::map<std::string, std::string> before = valuesOf(globalVariables());

    // Resource cases pass a bare file name, which is found through the working directory. The
    // other cases pass the fixture path.
    yktypes::testing::WorkingDir folder(fixture(""));
    const std::string path = c.fromResource ? c.file : fixture(c.file);
    EXPECT_EQ(globalVariables().loadDiff(path, true, false, c.checkCrc, c.fromResource), c.result);
    if (c.result) {
        EXPECT_EQ(valuesOf(globalVariables()), c.values);
        EXPECT_TRUE(log.hasLine("loading variables diff from " + path));
    } else {
        EXPECT_EQ(valuesOf(globalVariables()), before);
    }
}

// With checking on, a wrong or absent checksum refuses the file, while the file without one loads
// when checking is off. The CRLF case expects "two words" exactly, so the carriage return must not
// end up in the value.
INSTANTIATE_TEST_SUITE_P(
    DiffFiles, VarsLoadTest,
    ::testing::Values(
        LoadCase{"good.diff", true, false, true, {{"alpha", "1"}, {"beta", "two words"}, {"gamma", "g"}}},
        LoadCase{"good.diff", true, true, true, {{"alpha", "1"}, {"beta", "two words"}, {"gamma", "g"}}},
        LoadCase{"crlf.diff", true, false, true, {{"alpha", "1"}, {"beta", "two words"}, {"gamma", "g"}}},
        LoadCase{"bad_crc.diff", true, false, false, {}},
        LoadCase{"no_crc.diff", true, false, false, {}},
        LoadCase{"no_crc.diff", false, false, true, {{"alpha", "1"}, {"beta", "two words"}, {"gamma", "g"}}},
        // "ignore" passes for the game's own files only (no UI in debug mode here).
        LoadCase{"ignore.diff", true, true, true, {{"alpha", "edited"}, {"beta", ""}, {"gamma", "g"}}},
        LoadCase{"ignore.diff", true, false, false, {}},
        // "#" lines and lines without ": " are skipped; a value keeps what follows the first ": ";
        // an unknown name joins the dictionary.
        LoadCase{"mixed.diff",
                 true,
                 false,
                 true,
                 {{"alpha", "0"}, {"beta", "a: b: c"}, {"gamma", "g"}, {"newcomer", "hello"}}},
        // Read unchecked, the CRC line is an ordinary line.
        LoadCase{"good.diff",
                 false,
                 false,
                 true,
                 {{"alpha", "1"}, {"beta", "two words"}, {"gamma", "g"}, {"crc", "5D4A8AA2"}}}));

// Only beta and newcomer are applied from this file, hence the count of 2. The unknown variable
// gets the name "unnamed" and an empty default. Its value "hello" thus differs from the default
// and is saved, under its dictionary key and not under that name.
TEST_F(VarsTest, CountsAppliedLinesAndUnknownNamesAreSavedAgain)
{
    ASSERT_TRUE(globalVariables().loadDiff(fixture("mixed.diff"), false, false, true, false));
    EXPECT_TRUE(log.hasLine("loaded 2 variables from diff file"));
    EXPECT_EQ(globalVariables().getVariable("newcomer").name, "unnamed");
    EXPECT_EQ(globalVariables().getVariable("newcomer").defaultValue, "");
    EXPECT_NE(globalVariables().serializeDiff().find("newcomer: hello\n"), std::string::npos);
}

TEST_F(VarsTest, IgnoreWordPassesForAProfileFileOnlyInDebugOrDeveloperMode)
{
    for (const char* key : {"debug_mode", "developer_mode"}) {
        // The previous round left alpha at "edited". Without the reset, the last check of the
        // second round would pass even if the load had changed nothing.
        globalVariables().reset(true);
        cfgMap().clear();
        {
            // The block ends the life of this UI before the config key is set and the second UI is
            // built, so the two never exist together.
            UI plain;
            EXPECT_FALSE(globalVariables().loadDiff(fixture("ignore.diff"), true, true, true, false));
        }
        cfgMap()[key] = "1";
        UI root;
        EXPECT_TRUE(globalVariables().loadDiff(fixture("ignore.diff"), true, true, true, false)) << key;
        EXPECT_EQ(globalVariables().getVariable("alpha").getValue(), "edited");
    }
    // The config map is shared, so the mode key must not stay behind for other tests.
    cfgMap().clear();
}

// The third argument of loadDiff silences the usual loading messages. The log is expected to be
// completely empty, which also relies on the silent creation in SetUp.
TEST_F(VarsTest, SilentLoadLogsNothing)
{
    ASSERT_TRUE(globalVariables().loadDiff(fixture("good.diff"), true, true, true, false));
    EXPECT_TRUE(log.empty());
}

// A missing file raises, while a file with unacceptable content makes loadDiff return false.
// Resource and ordinary paths are reported from separate places, hence the two position prefixes.
TEST_F(VarsTest, MissingFileRaisesNamingIt)
{
    yktypes::testing::WorkingDir folder(fixture(""));
    EXPECT_EQ(messageOf([] { globalVariables().loadDiff("absent.diff", true, true, true, true); }),
              "[Vars:336] Unable to load variable diff, file 'absent.diff' not found!");
    EXPECT_EQ(messageOf([&] { globalVariables().loadDiff(temp / "absent.diff", true, true, true, false); }),
              "[Vars:340] Unable to load variable diff, file '" + (temp / "absent.diff") + "' not found!");
}

TEST_F(VarsTest, OversizedFileIsRefusedWithOneWarningAndChangesNothing)
{
    // The filler alone is one byte over the limit, and the valid line in front makes the file
    // larger still. That line must not be applied. Checksum checking is off, so the size is the
    // only ground for refusal, and the warning appears even in a silent load.
    std::string big(VariableDictionary::maxDiffFileSize + 1, 'x');
    const std::string path = temp.write("big.diff", "alpha: 5\n" + big);
    EXPECT_FALSE(globalVariables().loadDiff(path, true, true, false, false));
    EXPECT_EQ(globalVariables().getVariable("alpha").getValue(), "0");
    EXPECT_EQ(log.countContaining("big.diff"), 1);
}

TEST_F(VarsTest, LinesAfterTheLimitAreSkippedWithOneWarning)
{
    std::string body;
    body.reserve(VariableDictionary::maxDiffLines * 2 + 64);
    body += "alpha: early\n";
    for (int i = 1; i < VariableDictionary::maxDiffLines; ++i)
        body += "#\n";
    body += "beta: late\nbeta: later\n";
    const std::string path = temp.write("long.diff", body);
    EXPECT_TRUE(globalVariables().loadDiff(path, true, true, false, false));
    EXPECT_EQ(globalVariables().getVariable("alpha").getValue(), "early");
    EXPECT_EQ(globalVariables().getVariable("beta").getValue(), "");
    EXPECT_EQ(log.countContaining("long.diff"), 1);
}

TEST_F(VarsTest, ALineNoVariableCanTakeRefusesTheWholeFileBeforeAnythingChanges)
{
    using namespace std::string_literals;
    // A NUL byte in a name or a value of a line that would be applied; the lines after it would have
    // been set after the reset, leaving the variables half loaded.
    struct Case {
        std::string body;
        bool checkCrc;
        int line; // the file's line named in the warning; 0 when the file loads
    } cases[] = {
        {"alpha: 1\nbeta: a\0b\ngamma: 3\n"s, true, 3},
        {"alpha: 1\nbe\0ta: b\n"s, true, 3},
        {"alpha: 1\nbeta: a\0b\n"s, false, 2},
        // Skipped lines may hold one.
        {"# a\0b: c\nno separator \0\nalpha: 1\n"s, true, 0},
    };
    for (const Case& c : cases) {
        globalVariables().reset(true);
        globalVariables().getVariable("gamma").set("changed", true);
        const std::map<std::string, std::string> before = valuesOf(globalVariables());
        log.clear();
        // The checksum is computed over the body with its NUL, so it matches and can't be the
        // cause of a refusal.
        const std::string path = temp.write("nul.diff", c.checkCrc ? crcLine(c.body) + c.body : c.body);
        EXPECT_EQ(globalVariables().loadDiff(path, true, true, c.checkCrc, false), c.line == 0) << c.line;
        if (c.line == 0) {
            EXPECT_EQ(globalVariables().getVariable("alpha").getValue(), "1");
            continue;
        }
        EXPECT_EQ(valuesOf(globalVariables()), before) << c.line;
        EXPECT_TRUE(log.hasLine("WARNING: Refusing variables diff '" + path + "': line " + std::to_string(c.line) +
                                " holds a NUL byte, which no variable can take"))
            << c.line;
        // Runs the two checks one after the other on the same content to show which one refuses:
        // the checksum is accepted, the lines are not.
        if (c.checkCrc) {
            std::string content = crcLine(c.body) + c.body;
            EXPECT_TRUE(VariableDictionary::diffCrcAccepted(content, false));
            EXPECT_FALSE(VariableDictionary::diffLinesAccepted(content, path));
        }
    }
}

// The values are picked to strain the format: one contains the separator, one is 40000 characters
// long, and one starts with a tab and "#" and ends in non-ASCII bytes. All must come back
// unchanged, so loading may not trim them or take that "#" for a comment.
TEST_F(VarsTest, SaveReplacesTheFileAndLoadsBackTheSameValues)
{
    const std::string path = temp / "vars.diff";
    temp.write("vars.diff", "old content that must go");
    globalVariables().getVariable("alpha").set("a: b", true);
    globalVariables().getVariable("beta").set(std::string(40000, 'v'), true);
    globalVariables().getVariable("gamma").set("\t#not a comment \xC3\xA9", true);
    globalVariables().saveDiff(path);
    EXPECT_EQ(readAll(path), std::string(globalVariables().serializeDiff()));
    // Exactly one entry in the folder means that saving left no helper file beside the result.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path), std::filesystem::directory_iterator()),
              1);

    std::map<std::string, std::string> saved = valuesOf(globalVariables());
    // Back to the defaults first, so the equality below can only come from the load.
    globalVariables().reset(true);
    ASSERT_TRUE(globalVariables().loadDiff(path, true, true, true, false));
    EXPECT_EQ(valuesOf(globalVariables()), saved);
}

// Saving doesn't create the parent folder. It raises, and the folder is still absent afterwards.
TEST_F(VarsTest, SaveIntoAMissingFolderRaisesAndLeavesNothing)
{
    EXPECT_THROW(globalVariables().saveDiff(temp / "absent/vars.diff"), yktypes::exception);
    EXPECT_FALSE(std::filesystem::exists(temp / "absent"));
}

} // namespace

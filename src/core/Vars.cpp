#include <vorn/core/ScriptHost.h>
#include <vorn/core/Vars.h>

#include <vorn/core/ErrorLine.h>

#include <yktypes/atomicfile.h>
#include <yktypes/log.h>
#include <yktypes/numeric.h>
#include <yktypes/stream.h>

#include <algorithm>
#include <string_view>
namespace vorn {
namespace {

// Byte-wise equality: ystr's own comparison stops at the first NUL.
bool sameText(const ystr& a, const ystr& b)
{
    return static_cast<const std::string&>(a) == static_cast<const std::string&>(b);
}

// Line breaks end a line of the diff file and the text reader stops at NUL: neither can be stored.
bool holdsLineBreak(const ystr& text)
{
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

void logVars(const ystr& message)
{
    yktypes::Log::write("vorn", message, yktypes::Log::INFO);
}

ystr crcText(const char* bytes, std::size_t count)
{
    return ystr::format("%X", unsigned(yktypes::crc32(bytes, count)));
}

// Calls visit(line number in the body, name, value) for every line of a diff body that sets a variable:
// lines beginning with "#" and lines without ": " are skipped. False when the body has more than
// maxDiffLines lines; the lines after that are not visited.
template <class Visit>
bool visitDiffLines(const std::string& content, std::size_t bodyStart, Visit&& visit)
{
    int lineCount = 0;
    std::size_t position = bodyStart;
    while (position < content.size()) {
        std::size_t lineEnd = content.find('\n', position);
        if (lineEnd == std::string::npos)
            lineEnd = content.size();
        if (++lineCount > VariableDictionary::maxDiffLines)
            return false;
        const std::string_view line(content.data() + position, lineEnd - position);
        position = lineEnd + 1;
        if (!line.empty() && line[0] == '#')
            continue;
        const std::size_t separator = line.find(": ");
        if (separator == std::string_view::npos)
            continue;
        visit(lineCount, line.substr(0, separator), line.substr(separator + 2));
    }
    return true;
}

// A diff is taken whole or not at all: a line no variable can take (a NUL byte, which a value cannot
// hold) refuses the file before anything changes, with a warning naming the file and the line.
bool bodyLinesAccepted(const std::string& content, std::size_t bodyStart, const ystr& path)
{
    int refused = 0;
    visitDiffLines(content, bodyStart, [&refused](int line, std::string_view name, std::string_view value) {
        if (!refused && (name.find('\0') != std::string_view::npos || value.find('\0') != std::string_view::npos))
            refused = line;
    });
    if (refused == 0)
        return true;
    const int fileLine = refused + (bodyStart > 0 ? 1 : 0);
    yktypes::Log::warn("vorn", "Refusing variables diff '" + path + "': line " + ystr(fileLine) +
                                   " holds a NUL byte, which no variable can take");
    return false;
}

// The CRC word "ignore" lets anyone edit a save; it is for the game's own files and for developers.
bool uncheckedDiffAllowed(bool fromResource)
{
    return fromResource || (scriptHost() && (scriptHost()->isDebugMode() || scriptHost()->isDeveloperMode()));
}

} // namespace

bool diffCrcMatches(const std::string& content, bool acceptIgnore, std::size_t* bodyStart)
{
    std::size_t lineEnd = content.find('\n');
    std::size_t firstLineSize = lineEnd == std::string::npos ? content.size() : lineEnd;
    if (content.compare(0, 5, "crc: ") != 0 || firstLineSize < 5)
        return false;
    const std::string stored = content.substr(5, firstLineSize - 5);
    const std::size_t start = lineEnd == std::string::npos ? content.size() : lineEnd + 1;
    const std::string computed = crcText(content.data() + start, content.size() - start);
    if (stored != computed && !(stored == "ignore" && acceptIgnore))
        return false;
    if (bodyStart)
        *bodyStart = start;
    return true;
}

_UnknownVariableException::_UnknownVariableException(const ystr& name)
    : tarvoui::_GenericException("State variable '" + name + "' does not exist", "Vars", gameErrorLine(265))
{
}

void Variable::set(const ystr& newValue, bool silent)
{
    if (sameText(newValue, value))
        return;
    if (holdsLineBreak(newValue))
        throw yktypes::exception("Unable to set variable '" + name + "', a value cannot hold a line break or NUL", "Vars",
                                 __LINE__);
    // Game code that changes the variable every time it hears of a change would never end.
    if (nestedChanges >= maxNestedChanges)
        throw yktypes::exception("Unable to set variable '" + name + "', it is already being changed " +
                                     ystr(maxNestedChanges) + " times over from inside its own listeners",
                                 "Vars", __LINE__);
    if (!silent)
        logVars("$" + name + ": '" + newValue + "' (was '" + value + "')");
    // Stored before the listeners hear of it: a listener may run game code (the inventory pane runs the
    // items' count hooks) that reads the variable or changes it again. A change made from inside a
    // listener is stored and heard by every listener in its turn; the listeners this change has not
    // reached yet are then not told of a value the variable no longer holds.
    const ystr oldValue = value;
    const unsigned previous = storedChange;
    value = newValue;
    const unsigned change = ++changeCount;
    storedChange = change;
    struct Nesting {
        int& depth;
        explicit Nesting(int& d) : depth(d) { ++depth; }
        ~Nesting() { --depth; }
    } nesting(nestedChanges);
    // A refusal or a listener's error puts the old value back, unless a change made from inside the
    // listeners stands: that one every listener has heard. A change from inside that was itself refused
    // or failed has put this one's value back, and this change goes on.
    auto takeBack = [&] {
        if (storedChange != change)
            return;
        value = oldValue;
        storedChange = previous;
    };
    // By index: a listener may add another.
    for (std::size_t i = 0; i < listeners.size(); ++i) {
        bool accepted = false;
        try {
            accepted = listeners[i](*this, newValue, oldValue);
        } catch (...) {
            takeBack();
            throw;
        }
        if (storedChange != change)
            return;
        if (!accepted) {
            takeBack();
            return;
        }
    }
}

bool Variable::isDefault() const
{
    return sameText(value, defaultValue);
}

bool Variable::differsFrom(const ystr& text) const
{
    return !sameText(value, text);
}

void VariableDictionary::createVariable(const ystr& name, const ystr& defaultValue, bool silent)
{
    VariableDictionary& dictionary = globalVariables();
    if (dictionary.locked)
        throw yktypes::exception(
            "Unable to create new variable, dictionary locked. You can only create variables on system init.", "Vars",
            gameErrorLine(289));
    if (dictionary.hasVariable(name))
        throw yktypes::exception("VariableDictionary: Unable to create var '" + name + "', var already exists.", "Vars",
                                 gameErrorLine(290));
    if (name.find(": ") != std::string::npos || name.startsWith("#") || holdsLineBreak(name))
        throw yktypes::exception("VariableDictionary: Unable to create var '" + name +
                                     "', a name cannot hold ': ', a line break or NUL or begin with '#'.",
                                 "Vars", __LINE__);
    if (holdsLineBreak(defaultValue))
        throw yktypes::exception("VariableDictionary: Unable to create var '" + name +
                                     "', a value cannot hold a line break or NUL.",
                                 "Vars", __LINE__);
    Variable& variable = dictionary.variables[name];
    variable.name = name;
    variable.value = defaultValue;
    variable.defaultValue = defaultValue;
    if (!silent)
        logVars("Created user variable '" + name + "'");
}

void VariableDictionary::commitDefaults()
{
    for (auto& entry : globalVariables().variables)
        entry.second.defaultValue = entry.second.value;
}

bool VariableDictionary::hasVariable(const ystr& name) const
{
    return variables.find(name) != variables.end();
}

Variable& VariableDictionary::getVariable(const ystr& name)
{
    auto found = variables.find(name);
    if (found == variables.end())
        throw _UnknownVariableException(name);
    return found->second;
}

void VariableDictionary::reset(bool silent)
{
    if (!silent)
        logVars("resetting vars");
    for (auto& entry : variables)
        entry.second.set(entry.second.defaultValue, true);
}

void VariableDictionary::copyGlobalVariables()
{
    locked = false;
    if (this == &globalVariables())
        return;
    for (const auto& entry : globalVariables().variables) {
        Variable& copy = variables[entry.first];
        copy.name = entry.second.name;
        copy.value = entry.second.value;
        copy.defaultValue = entry.second.defaultValue;
    }
}

bool VariableDictionary::readDiffFile(const ystr& path, bool fromResource, std::string& content)
{
    content.clear();
    bool fits;
    if (fromResource) {
        if (!yktypes::Resource::exists(path))
            throw yktypes::exception("Unable to load variable diff, file '" + path + "' not found!", "Vars",
                                     gameErrorLine(336));
        yktypes::Resource file(path);
        fits = file.readToEnd(content, std::size_t(maxDiffFileSize));
    } else {
        if (!yktypes::File::exists(path))
            throw yktypes::exception("Unable to load variable diff, file '" + path + "' not found!", "Vars",
                                     gameErrorLine(340));
        // Plain diffs lie in the player's folder: a FIFO or a device in a diff's place is refused like a
        // damaged diff, never waited on.
        try {
            yktypes::File file(path, yktypes::FileBase::READ, yktypes::FileBase::REGULAR_FILE);
            fits = file.readToEnd(content, std::size_t(maxDiffFileSize));
        } catch (const yktypes::_file_not_regular&) {
            yktypes::Log::warn("vorn", "Refusing variables diff '" + path + "': it is not a regular file");
            return false;
        }
    }
    if (!fits) {
        content.clear();
        yktypes::Log::warn("vorn", "Refusing variables diff '" + path + "': the file is larger than " +
                                       ystr(maxDiffFileSize) + " bytes");
        return false;
    }
    // Carriage returns go before anything else, the CRC line's included.
    content.erase(std::remove(content.begin(), content.end(), '\r'), content.end());
    return true;
}

bool VariableDictionary::diffCrcAccepted(const std::string& content, bool fromResource)
{
    return diffCrcMatches(content, uncheckedDiffAllowed(fromResource));
}

bool VariableDictionary::diffLinesAccepted(const std::string& content, const ystr& path)
{
    const std::size_t lineEnd = content.find('\n');
    return bodyLinesAccepted(content, lineEnd == std::string::npos ? content.size() : lineEnd + 1, path);
}

bool VariableDictionary::loadDiff(const ystr& path, bool reset, bool silent, bool checkCrc, bool fromResource,
                                  const SavedValue& savedValue)
{
    if (!silent)
        logVars("loading variables diff from " + path);
    std::string content;
    if (!readDiffFile(path, fromResource, content))
        return false;
    return applyDiff(content, path, reset, silent, checkCrc, fromResource, savedValue);
}

bool VariableDictionary::applyDiff(const std::string& content, const ystr& path, bool reset, bool silent,
                                   bool checkCrc, bool fromResource, const SavedValue& savedValue)
{
    std::size_t bodyStart = 0;
    if (checkCrc && !diffCrcMatches(content, uncheckedDiffAllowed(fromResource), &bodyStart))
        return false;
    if (!bodyLinesAccepted(content, bodyStart, path))
        return false;

    if (reset)
        this->reset(silent);

    int applied = 0;
    const bool whole = visitDiffLines(content, bodyStart, [&](int, std::string_view name, std::string_view saved) {
        const ystr key(name);
        const ystr value = savedValue ? savedValue(key, ystr(saved)) : ystr(saved);
        auto found = variables.find(key);
        if (found == variables.end())
            found = variables.emplace(key, Variable()).first;
        // A value a listener fails (saved items whose image a game update removed) is not taken: the
        // variable keeps what it holds and the rest of the file is applied, so that no load ends
        // half done.
        try {
            found->second.set(value, true);
        } catch (const yktypes::exception& e) {
            yktypes::Log::warn("vorn", "Variables diff '" + path + "': '" + key + "' keeps '" +
                                           found->second.getValue() + "', the saved value '" + value +
                                           "' failed: " + e.getMessage());
            return;
        }
        ++applied;
    });
    if (!whole)
        yktypes::Log::warn("vorn", "Variables diff '" + path + "': the lines after line " + ystr(maxDiffLines) +
                                       " are ignored");

    if (!silent)
        logVars("loaded " + ystr(applied) + " variables from diff file");
    return true;
}

ystr VariableDictionary::serializeDiff() const
{
    // Joined by hand: a formatted line would lose a value of 32 KB or more.
    std::string body;
    for (const auto& entry : variables) {
        if (entry.second.isDefault())
            continue;
        body += entry.first;
        body += ": ";
        body += entry.second.value;
        body += '\n';
    }
    return "crc: " + crcText(body.data(), body.size()) + "\n" + body;
}

void VariableDictionary::saveDiff(const ystr& path) const
{
    const ystr text = serializeDiff();
    yktypes::replaceFile(path, text.data(), text.size());
}


void createSystemVariables()
{
    for (const char* name : {"items", "active_scene", "prev_scene", "profile_name", "profile_dir"})
        VariableDictionary::createVariable(name, "", false);
}

} // namespace vorn

#pragma once
// The game's state variables: named text values with a default, created at start-up and changed by
// scripts and engine objects while the game runs. A profile keeps them as a variables diff file: a
// "crc: <CRC-32 in %X>" line, then "name: value" for every variable away from its default, in name
// order.

#include <tarvoui/exceptions.h>
#include <yktypes/containers.h>
#include <yktypes/ystr.h>

#include <cstddef>
#include <functional>
#include <string>

namespace vorn {

class Variable;

// Hears of a change once the variable holds it: (the variable, the new value, the old value). False
// refuses it, and so does an error the listener raises: the variable takes the old value back.
using VariableListener = bool (*)(Variable& variable, const ystr& newValue, const ystr& oldValue);

// A name that is not in the dictionary.
class _UnknownVariableException : public tarvoui::_GenericException {
public:
    explicit _UnknownVariableException(const ystr& name);
};

class Variable {
public:
    // Logs "$name: 'new' (was 'old')" unless silent, stores the value, then tells the listeners in
    // order; the first refusal puts the old value back, and so does a listener's error before it leaves
    // set. A listener that sets the variable again (from game code it runs) makes a change of its own,
    // which every listener hears; when it stands, the outer change's remaining listeners are not
    // called and a refusal or an error of the outer change leaves it standing. One that was refused or
    // failed put the outer change's value back, and the outer change goes on. Setting the current value
    // does nothing. A value holding a line break cannot be saved and read back: it is refused with an
    // engine error naming the variable, and so is a change nested more than maxNestedChanges deep in
    // changes of the same variable (a listener's game code that changes it each time it hears of a
    // change).
    void set(const ystr& newValue, bool silent);
    const ystr& getValue() const { return value; }
    bool isDefault() const;
    bool differsFrom(const ystr& text) const;
    void addListener(VariableListener listener) { listeners.push_back(listener); }

    ystr name = "unnamed";
    ystr value;
    ystr defaultValue;
    yarray<VariableListener> listeners;

    static constexpr int maxNestedChanges = 16;

private:
    // Counts the changes stored, so that a change can see that a listener made another.
    unsigned changeCount = 0;
    // The change whose value the variable holds (0: none made by set).
    unsigned storedChange = 0;
    // The changes of this variable under way, each made from inside the listeners of the one before.
    int nestedChanges = 0;
};

class VariableDictionary {
public:
    // Creates a variable in the global dictionary, at its default. Refused (engine error) while the
    // dictionary is locked, for an existing name, for a name holding ": " or beginning with "#" and
    // for a default holding a line break.
    static void createVariable(const ystr& name, const ystr& defaultValue, bool silent);
    // Every variable of the global dictionary takes its value as its default.
    static void commitDefaults();

    bool hasVariable(const ystr& name) const;
    // Raises _UnknownVariableException for a missing name.
    Variable& getVariable(const ystr& name);
    // Every variable back to its default, silently and in name order (listeners run); the line
    // "resetting vars" unless silent.
    void reset(bool silent);
    // Unlocks this dictionary and copies every global variable's name, value and default into it.
    void copyGlobalVariables();

    // Applies a variables diff file (a resource or a plain file). Raises when the file is missing.
    // With checkCrc, a missing or wrong CRC line returns false and changes nothing; the CRC word
    // "ignore" passes only for a resource or while the UI is in debug or developer mode. A file above
    // maxDiffFileSize is refused (false, one warning), and so is a file with a line no variable can
    // take (diffLinesAccepted), before anything changes; lines after the maxDiffLines-th are skipped
    // with one warning. A value that a listener fails with an error (saved items naming an image the
    // game no longer has) is not taken: that variable keeps its value, with a warning naming the file,
    // the variable and the error, and the other lines are applied. A caller's savedValue gives the value
    // each line sets, from the variable's name and the saved value.
    using SavedValue = std::function<ystr(const ystr& name, const ystr& value)>;
    bool loadDiff(const ystr& path, bool reset, bool silent, bool checkCrc, bool fromResource,
                  const SavedValue& savedValue = nullptr);
    // loadDiff's two halves, for a caller that checks the file before it changes anything. readDiffFile
    // reads the file (raising when it is missing; false with the warning when it is too large) and
    // removes its carriage returns. applyDiff applies such text; path only names it in messages.
    static bool readDiffFile(const ystr& path, bool fromResource, std::string& content);
    bool applyDiff(const std::string& content, const ystr& path, bool reset, bool silent, bool checkCrc,
                   bool fromResource, const SavedValue& savedValue = nullptr);
    // The text read by readDiffFile has a CRC line that loadDiff's check accepts.
    static bool diffCrcAccepted(const std::string& content, bool fromResource);
    // Every line after the CRC line of such text can be applied: none holds a NUL byte, which no
    // variable can take. A diff is applied whole or not at all: applyDiff refuses (false, nothing
    // changed, a warning naming the file and the line) what this refuses.
    static bool diffLinesAccepted(const std::string& content, const ystr& path);
    // The diff of every variable whose value differs from its default, with its CRC line.
    ystr serializeDiff() const;
    // Writes serializeDiff to the file, replacing it atomically.
    void saveDiff(const ystr& path) const;

    bool locked = false;
    ymap<ystr, Variable> variables;

    static constexpr int maxDiffFileSize = 16 * 1024 * 1024;
    static constexpr int maxDiffLines = 1000000;
};

// The game's variables.
VariableDictionary& globalVariables();


// Whether a diff file's text (carriage returns already removed) begins with the right CRC line; with
// acceptIgnore the CRC word "ignore" passes too. bodyStart, when given, receives where the variable
// lines begin.
bool diffCrcMatches(const std::string& content, bool acceptIgnore, std::size_t* bodyStart = nullptr);

// The variables the engine itself keeps: "items", "active_scene", "prev_scene", "profile_name" and
// "profile_dir", all empty by default.
void createSystemVariables();

} // namespace vorn

/*
 * Runs an on-screen Lua console that shows the engine's log and executes typed commands. Log
 * messages from any thread enter a bounded ring guarded by pendingMutex; while the panel is open,
 * the frame update moves them into the kept log and gives each line its own label. A submitted
 * command waits for the next update, and its results or errors go back through the same ring, so
 * they show up one update later. The panel's objects are looked up by name when needed, and the
 * root object's existence is what counts as open. Kept log, history and waiting lines belong to
 * the console rather than the panel, so they outlast closing it.
 */
#include <vorn/debug/DebugUIConsole.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include <lauxlib.h>
#include <merok/renderer.h>
#include <tarvoui/container.h>
#include <tarvoui/dataset.h>
#include <tarvoui/editbox.h>
#include <tarvoui/event.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/label.h>
#include <tarvoui/scrollarea.h>
#include <tarvoui/scrollbar.h>
#include <tarvoui/tarvoui.h>
#include <tarvoui/togglebutton.h>
#include <yktypes/exceptions.h>
#include <yktypes/log.h>
#include <yktypes/stream.h>

#include <vorn/core/Chapter.h>
#include <vorn/core/Engine.h>
#include <vorn/core/LuaInterpreter.h>
#include <vorn/core/Scene.h>
#include <vorn/debug/DebugTab.h>
#include <vorn/debug/DebugUI.h>
#include <vorn/objects/VornObject.h>
#include <vorn/ui/UI.h>

namespace vorn {

namespace {

const char* const kLogTag = "DebugUI";
// In the player's folder: read and appended only as a regular file, never through a link.
const char* const kHistoryFileName = "console.txt";

// Indexed by the hash in categoryColor(), which takes it modulo 10: the number of entries and that
// modulus have to change together.
const char* const kCategoryColors[10] = {"FF0000", "FF7F00", "FFFF00", "7FFF00", "00FF00",
                                         "00FF7F", "00FFFF", "00AAFF", "00CCFF", "CCAA00"};

// The console the log listener writes to.
std::atomic<DebugUI_Console*> consoleInstance{nullptr};

// A panel's animations run at this speed (a third of a second).
constexpr float kAnimationSpeed = 3.0f;
// How long the log stays pinned to its end after the panel stopped moving.
constexpr float kScrollPinSeconds = 0.5f;

// Text shown in the log as it was typed: square brackets would read as markup.
ystr escapeMarkup(const ystr& text)
{
    ystr escaped = text;
    std::replace(escaped.begin(), escaped.end(), '[', '<');
    std::replace(escaped.begin(), escaped.end(), ']', '>');
    return escaped;
}

} // namespace

// Prefix of every object name in the panel. findObject() appends a suffix such as "/input" to it,
// so names given in openConsole() and suffixes looked up elsewhere must match.
const char* const DebugUI_Console::kRootName = "vorn_debug_console";

DebugUI_Console::DebugUI_Console()
{
    // The console constructed last receives the log lines.
    consoleInstance.store(this);
}

DebugUI_Console::~DebugUI_Console()
{
    DebugUI_Console* self = this;
    // Clears the pointer only if it still refers to this console, so destroying an older one does
    // not disconnect a newer one.
    consoleInstance.compare_exchange_strong(self, nullptr);
}

DebugUI_Console* DebugUI_Console::getInstance()
{
    return consoleInstance.load();
}

// ---- the log listener (any thread) ----

void DebugUI_Console::onLog(const ystr& category, const ystr& message)
{
    // Warnings and debug messages are dropped unless they come from scripting; messages without
    // these two prefixes pass whatever their category.
    if (category != "scripting" &&
        (yktypes::startsWith(message, "WARNING: ") || yktypes::startsWith(message, "DEBUG: ")))
        return;
    DebugUI_Console* console = consoleInstance.load();
    if (!console)
        return;
    console->queueLine(category, message);
}

// Hands out the slot for the next line; the caller must hold pendingMutex until it has filled it.
// The slot may still contain an old line, so it has to be overwritten, not appended to.
ystr& DebugUI_Console::nextPendingSlot()
{
    if (pendingCount == kMaxLogLines) {
        // Only the newest lines can ever reach the log: the oldest one's slot takes the new line.
        ystr& slot = pendingRing[pendingFirst];
        // The ring stays full and only its start moves: with pendingFirst at 0, slot 0 is reused
        // and slot 1 becomes the oldest.
        pendingFirst = (pendingFirst + 1) % kMaxLogLines;
        return slot;
    }
    // The index uses the count before it is raised: with pendingFirst 0 and three lines waiting,
    // the new one goes to slot 3.
    return pendingRing[(pendingFirst + pendingCount++) % kMaxLogLines];
}

void DebugUI_Console::queueLine(ystr line)
{
    yktypes::Mutex::ScopeLock guard(pendingMutex);
    nextPendingSlot() = std::move(line);
}

void DebugUI_Console::queueLine(const ystr& category, const ystr& message)
{
    yktypes::Mutex::ScopeLock guard(pendingMutex);
    // Written into the slot's own buffer, which a flood of lines reuses.
    ystr& line = nextPendingSlot();
    line.clear();
    // addLogLine() later parses this "[category] message" shape to find and colour the category.
    line += "[";
    line += category;
    line += "] ";
    line += message;
}

// Copies the waiting lines, oldest first, and leaves the ring as it is; update() is what empties
// it.
yarray<ystr> DebugUI_Console::getPendingLines() const
{
    yktypes::Mutex::ScopeLock guard(pendingMutex);
    yarray<ystr> lines;
    lines.reserve(pendingCount);
    for (int i = 0; i < pendingCount; ++i)
        lines.push_back(pendingRing[(pendingFirst + i) % kMaxLogLines]);
    return lines;
}

// ---- the log ----

const char* DebugUI_Console::categoryColor(const ystr& line)
{
    // Each byte before the closing bracket, the opening one included, is weighted by its position
    // from 1. "[ab] x" gives 91*1 + 97*2 + 98*3 = 579, hence index 9, "CCAA00". The cast to signed
    // char gives bytes above 127 the same value whether or not plain char is signed, and the
    // unsigned sum may wrap.
    uint32_t hash = 0;
    for (size_t i = 0; i < line.size() && line[i] != ']' && line[i] != '\0'; ++i)
        hash += uint32_t(i + 1) * uint32_t(int32_t(static_cast<signed char>(line[i])));
    return kCategoryColors[hash % 10];
}

// Adds a line to the kept log, dropping the oldest at the limit, and turns a leading category into
// coloured markup. "[ab] x" is stored as "[c:CCAA00]ab:[/c] x". The labels do not change until
// rebuildLogLabel() runs.
void DebugUI_Console::addLogLine(const ystr& line)
{
    if (logLines.size() >= size_t(kMaxLogLines))
        logLines.erase(logLines.begin());
    // Counts lines ever added, not lines kept. rebuildLogLabel() derives each line's number from
    // it, so it must go up exactly once for each line stored.
    ++linesAdded;
    const size_t close = line.find(']');
    // Lines of the console's own (already coloured) and lines without a category stay as they are.
    if (!yktypes::startsWith(line, "[") || yktypes::startsWith(line, "[c:") || close == ystr::npos) {
        logLines.push_back(line);
        return;
    }
    ystr coloured = "[c:";
    coloured += categoryColor(line);
    coloured += "]";
    coloured.append(line, 1, close - 1);
    coloured += ":[/c]";
    coloured.append(line, close + 1, ystr::npos);
    logLines.push_back(std::move(coloured));
}

// Height of the line's text in its own font and at its own width, so all three must be set before
// the call. Without a renderer it is 0.
float DebugUI_Console::measureLine(const tarvoui::Label* line)
{
    if (!merok::renderer)
        return 0.0f;
    const float height = merok::renderer->getTextHeight(line->getFont(), line->getText(), line->getWidth());
    // A line without visible text still takes its line.
    return height > 0.0f ? height : merok::renderer->getTextHeight(line->getFont(), " ", line->getWidth());
}

// Brings the line labels in step with logLines: outdated ones go, kept ones are measured again if
// the width changed, new ones are appended, then all are stacked. It relies on the children of the
// log label being line labels in ascending number order.
void DebugUI_Console::rebuildLogLabel()
{
    auto* label = dynamic_cast<tarvoui::Label*>(findObject("/log"));
    tarvoui::Object* container = findObject("/log_container");
    tarvoui::Object* area = findObject("/log_scrollarea");
    if (!label || !container || !area)
        return;
    // Each log line is a label of its own under the log label, named after the line's number since the
    // start of the run: a line is laid out (measured, and drawn from the text cache after its first
    // drawing) once, so a batch of lines costs what the batch holds, not what the log holds.
    Chapter* dataset = ui()->getDataset();
    const ystr prefix = ystr(kRootName) + "/log_line";
    const long long firstNumber = linesAdded - (long long)logLines.size();
    auto numberOf = [&](const tarvoui::Object* line) {
        return std::strtoll(line->getName().c_str() + prefix.size(), nullptr, 10);
    };
    // Lines that left the log go; the lines still shown keep their layout unless the width changed.
    for (int i = int(label->childObjects.size()) - 1; i >= 0; --i) {
        // The children are visited from the last to the first, so destroying one does not shift
        // those still to be checked.
        const long long number = numberOf(label->childObjects[i]);
        if (number < firstNumber || number >= linesAdded)
            dataset->destroyObjects(label->childObjects[i]);
    }
    const bool widthChanged = label->getWidth() != lineWidth;
    lineWidth = label->getWidth();
    // One height for each child, in child order; the stacking loop at the end pairs them by index.
    yarray<float> heights;
    for (tarvoui::Object* child : label->childObjects) {
        auto* line = static_cast<tarvoui::Label*>(child);
        if (widthChanged)
            line->setHeight(measureLine(line));
        heights.push_back(line->getHeight());
    }
    // Labelling continues after the newest line that already has a label (index -1 reads the last
    // child), or starts at the oldest kept line when there are none.
    const long long next = label->childObjects.empty() ? firstNumber : numberOf(label->childObjects[-1]) + 1;
    for (long long number = std::max(next, firstNumber); number < linesAdded; ++number) {
        auto* line = new tarvoui::Label(prefix + ystr::format("%lld", number),
                                        vtypes::Rectangle(0.0f, 0.0f, label->getWidth(), 0.0f));
        dataset->registerObjects(line);
        // Tied to both sides so that its width follows the log label, but not to the bottom: its
        // height comes from measureLine() alone.
        line->anchorLeft = line->anchorRight = line->anchorTop = true;
        line->anchorBottom = false;
        line->setHorzFormatting(5);
        line->setVertFormatting(0);
        line->setFont(label->getFont());
        line->setText(logLines[int(number - firstNumber)]);
        line->hitTest = tarvoui::Object::HIT_TEST_DISABLED_RECURSIVE;
        // Has to follow setFont() and setText(), since the measurement reads both from the label.
        line->setHeight(measureLine(line));
        heights.push_back(line->getHeight());
        label->attachChild(line);
    }
    float textHeight = 0.0f;
    for (float height : heights)
        textHeight += height;

    const float containerHeight = container->getHeight();
    // The label is never shorter than the container, which lets a short log stand at the bottom:
    // with a container of 300 and 120 of text, the height is 300 and the first line starts at 180.
    const float newHeight = std::max(textHeight, containerHeight);
    if (newHeight != label->getHeight()) {
        // Taken before the resize, to tell whether the end of the log was in view. In a container
        // of 300, an old bottom at 320 is within the tolerance of 30 and the area moves to the new
        // end; at 500 the user has scrolled up, and the position is kept.
        const float oldBottom = area->getY() + area->getHeight();
        label->setHeight(newHeight);
        area->setHeight(newHeight);
        if (std::fabs(containerHeight - oldBottom) < 0.1f * containerHeight)
            area->setY(containerHeight - newHeight);
    }
    // The lines stand at the bottom of the log label, the newest last.
    float y = newHeight - textHeight;
    for (size_t i = 0; i < label->childObjects.size(); ++i) {
        label->childObjects[int(i)]->setY(y);
        y += heights[int(i)];
    }
}

void DebugUI_Console::scrollToEnd()
{
    tarvoui::Object* container = findObject("/log_container");
    tarvoui::Object* area = findObject("/log_scrollarea");
    // An area of 900 in a container of 300 goes to -600. The limit of 0 keeps an area shorter than
    // its container at the top instead of pushing it down.
    if (container && area)
        area->setY(std::min(container->getHeight() - area->getHeight(), 0.0f));
}

// ---- the frame ----

void DebugUI_Console::update(float dt)
{
    // While the panel is closed, lines stay in the ring, which keeps the newest kMaxLogLines of
    // them for the next opening.
    const bool open = isConsoleOpen();
    if (open) {
        yarray<ystr> lines;
        {
            // Held only while the strings are moved out, so logging threads do not wait for the
            // label layout below.
            yktypes::Mutex::ScopeLock guard(pendingMutex);
            lines.reserve(pendingCount);
            for (int i = 0; i < pendingCount; ++i)
                lines.push_back(std::move(pendingRing[(pendingFirst + i) % kMaxLogLines]));
            pendingFirst = pendingCount = 0;
        }
        if (!lines.empty()) {
            for (const ystr& line : lines)
                addLogLine(line);
            rebuildLogLabel();
        }
    }
    // Runs after the waiting lines were taken, so the command's output is shown by the next
    // update. It does not depend on the panel being open.
    if (!pendingCommand.empty())
        executePendingCommand();
    if (open) {
        // The panel's height changes while it is animated, which would leave the end of the log
        // out of place. The timer is refilled during the animation and then runs down, and the log
        // is scrolled to its end as long as it is above zero.
        tarvoui::Object* root = findObject("");
        if (root && root->isAnimated())
            scrollPinTimer = kScrollPinSeconds;
        if (scrollPinTimer > 0.0f)
            scrollToEnd();
        scrollPinTimer = std::max(0.0f, scrollPinTimer - dt);
    }
}

void DebugUI_Console::executePendingCommand()
{
    // Taken out and cleared before anything runs, so that no early return below can leave the
    // command to be run again. The explicit clear is needed because a moved-from string has no
    // guaranteed content.
    const ystr command = std::move(pendingCommand);
    pendingCommand.clear();
    if (!luaState()) {
        queueLine("[c:FF3F00][b]No Lua interpreter is running.[/b][/c]");
        return;
    }
    // The value form when it compiles (1+1, x), else the statement (x = 5): either way the command runs
    // once, and a failure is that form's.
    const ystr expression = "return " + command;
    // Compiled protected: a finalizer of the game's that the compiler's allocations run may raise, and
    // its error is then the command's.
    int status = 0;
    ystr failure;
    if (!LuaInterface::runProtected(
            luaState(), 0, 0,
            [&](lua_State* L) {
                // The chunk is compiled only to learn the status and is dropped, as the function
                // returns no results; executeWithResults() gets the source text. "1+1" compiles as
                // "return 1+1", while "x = 5" gives a syntax error and is run as typed.
                status = luaL_loadbuffer(L, expression.data(), expression.size(), "console");
                // A syntax error is no failure yet: it selects the statement form, and if that
                // does not compile either, the error reported is the statement's.
                if (status != 0 && status != LUA_ERRSYNTAX)
                    failure = LuaInterface::getErrorMessage(L);
                return 0;
            },
            failure) ||
        !failure.empty()) {
        queueLine("[c:FF3F00][b]" + escapeMarkup(failure) + "[/b][/c]");
        return;
    }
    const bool isExpression = status == 0;

    // Without an active scene the command runs globally.
    const ystr environment = activeScene() ? activeScene()->getFullName() : ystr();
    yarray<ystr> results;
    // Both kinds of exception become log lines instead of leaving update(). The text is escaped
    // because Lua's messages contain brackets: [string "console"]:1: is shown as <string
    // "console">:1:.
    try {
        LuaInterface::executeWithResults(isExpression ? expression : command, environment, results, "console");
    } catch (const yktypes::exception& e) {
        queueLine("[c:FF3F00][b]" + escapeMarkup(e.getMessage()) + "[/b][/c]");
        return;
    } catch (const std::exception& e) {
        queueLine("[c:FF3F00][b]" + escapeMarkup(e.what()) + "[/b][/c]");
        return;
    }
    for (const ystr& result : results)
        queueLine("[c:FFFF00]" + result + "[/c]");
}

// ---- opening and closing ----

tarvoui::Object* DebugUI_Console::findObject(const char* suffix) const
{
    // Null without a UI or dataset, or when no object has the name, as with a closed panel. An
    // empty suffix finds the root object.
    if (!ui() || !ui()->getDataset())
        return nullptr;
    return ui()->getDataset()->tryGetObject(ystr(kRootName) + suffix);
}

tarvoui::EditBox* DebugUI_Console::getInput() const
{
    return dynamic_cast<tarvoui::EditBox*>(findObject("/input"));
}

bool DebugUI_Console::isConsoleOpen() const
{
    // Stays true while closeConsole()'s animation runs, because the root object still exists then.
    return findObject("") != nullptr;
}

void DebugUI_Console::openConsole()
{
    if (!ui() || !ui()->getDataset() || !ui()->getRootObject() || isConsoleOpen())
        return;
    // Read once for each console, at its first opening. Reopening must not read again, since
    // loadHistory() replaces the history in memory; a failed read is not retried either.
    if (!historyLoaded) {
        loadHistory();
        historyLoaded = true;
    }
    createDebugFont();

    Chapter* dataset = ui()->getDataset();
    tarvoui::Object* uiRoot = ui()->getRootObject();
    const float width = uiRoot->getWidth();
    const float height = uiRoot->getHeight();
    const float scale = DebugTab::getPanelScale().y;
    // With a UI height of 1000 and a scale of 1.5, the input row is 60 high.
    const float inputHeight = height * 0.04f * scale;
    const ystr font = ystr::format("debug:%.2f", scale);
    const ystr name = kRootName;
    auto anchor = [](tarvoui::Object* object, bool left, bool right, bool top, bool bottom) {
        object->anchorLeft = left;
        object->anchorRight = right;
        object->anchorTop = top;
        object->anchorBottom = bottom;
    };

    // The box starts with no height and grows at the end of this method. The children below are
    // therefore placed relative to a bottom edge at 0, and their anchors carry them along.
    auto* box = new tarvoui::ImageBox(name, vtypes::Rectangle(0.0f, 0.0f, width, 0.0f));
    dataset->registerObjects(box);
    box->setImageByName("0x0000007F");
    box->setZOrder(10000);
    box->band = kOverlayBand;
    box->setAlpha(0);
    anchor(box, true, true, true, true);
    uiRoot->attachChild(box);

    // The negative height is the margin to keep: with a UI height of 1000 and an input row of 60
    // it is -70, which becomes 430 once the box has grown to 500.
    auto* container = new tarvoui::Container(
        name + "/log_container",
        vtypes::Rectangle(0.005f * width, 0.005f * height, 0.99f * width, -0.01f * height - inputHeight));
    dataset->registerObjects(container);
    anchor(container, true, true, true, true);
    box->attachChild(container);
    const float containerWidth = container->getWidth();
    const float containerHeight = container->getHeight();

    // Starts without height and has no bottom anchor, because rebuildLogLabel() sets the height
    // from the text.
    auto* area = new tarvoui::ScrollArea(name + "/log_scrollarea", vtypes::Rectangle(0.0f, 0.0f, containerWidth, 0.0f));
    dataset->registerObjects(area);
    anchor(area, true, true, true, false);
    container->attachChild(area);

    auto* bar = new tarvoui::ScrollBarV(name + "/log_scrollbar",
                                        vtypes::Rectangle(containerWidth - 5.0f, 0.0f, 5.0f, containerHeight));
    dataset->registerObjects(bar);
    anchor(bar, false, true, true, true);
    container->attachChild(bar);

    auto* label = new tarvoui::Label(name + "/log", vtypes::Rectangle(0.0f, 0.0f, containerWidth, 0.0f));
    dataset->registerObjects(label);
    anchor(label, true, true, true, false);
    label->setHorzFormatting(5);
    label->setVertFormatting(2);
    label->setFont(font);
    // The lines are labels of their own, under this one.
    label->setText("");
    area->attachChild(label);

    auto* input = new tarvoui::EditBox(name + "/input",
                                       vtypes::Rectangle(0.005f * width, -inputHeight, 0.84f * width, inputHeight));
    dataset->registerObjects(input);
    anchor(input, true, true, false, true);
    input->setFont(font);
    input->setProperty("selectable", "1");
    // Submitting the field and clicking the button both lead to onExecute(), which does not use
    // the event's data.
    input->registerEvent(tarvoui::Event::SubmitEditText,
                         new tarvoui::MemberCallbackEvent<DebugUI_Console>(this, &DebugUI_Console::onExecute));
    box->attachChild(input);

    auto* button = new tarvoui::TextImageButton(
        name + "/ok", vtypes::Rectangle(0.85f * width, -inputHeight, 0.145f * width, inputHeight));
    dataset->registerObjects(button);
    anchor(button, false, true, false, true);
    button->setText("Execute");
    button->setFont(font);
    button->setProperty("background_color", "0000007F");
    button->registerEvent(tarvoui::Event::Click,
                          new tarvoui::MemberCallbackEvent<DebugUI_Console>(this, &DebugUI_Console::onExecute));
    box->attachChild(button);

    // One overlay frame without time takes the waiting lines into the log.
    DebugUI* overlay = getDebugUI();
    if (overlay && overlay->console == this) {
        float noTime = 0.0f;
        overlay->update(noTime);
    } else {
        update(0.0f);
    }
    // Needed even if update() has just done it: that happens only when lines were waiting, and
    // after reopening, the lines kept from before need new labels.
    rebuildLogLabel();
    area->setY(0.44f * height - area->getHeight());

    // Focus is taken from the objects of every dataset first, so that the input field is the one
    // left with it.
    for (const auto& entry : tarvoui::getDatasets())
        entry.second->removeFocus();
    box->resizeY(0.5f * height, kAnimationSpeed);
    box->fadeAlpha(255.0f, kAnimationSpeed);
    input->setFocused(true);
}

void DebugUI_Console::closeConsole()
{
    tarvoui::Object* box = findObject("");
    // Ignored while the panel is still opening or already closing, so a second destructor is never
    // added.
    if (!box || findObject("/destructor") || box->isAnimated())
        return;
    box->fadeAlpha(0.0f, kAnimationSpeed);
    box->resizeY(0.0f, kAnimationSpeed);
    auto* destructor = new ObjectDestructor(ystr(kRootName) + "/destructor", vtypes::Rectangle(0.0f, 0.0f, 1.0f, 1.0f));
    ui()->getDataset()->registerObjects(destructor);
    // Longer than the third of a second the fade and resize take, so the animation can finish
    // first.
    destructor->setProperty("delay", "0.4");
    box->attachChild(destructor);
}

// ---- keys ----

bool DebugUI_Console::isPassThroughKey(int key)
{
    // Keys the console does not hand to its box; onKeyDown() and onKeyUp() return true for them.
    switch (key) {
    case 8:   // Backspace
    case 13:  // Return
    case 16:  // Shift
    case 17:  // Control
    case 35:  // End
    case 36:  // Home
    case 39:  // Right
    case 46:  // Delete
    case 162: // left Control
    case 163: // right Control
        return true;
    default:
        return false;
    }
}

bool DebugUI_Console::onKeyDown(int key)
{
    tarvoui::Object* box = findObject("");
    // True means the console did not take the key, false that the box received it. Key 37 is let
    // through too, although isPassThroughKey() does not list it.
    if (!box || key == 37 || isPassThroughKey(key))
        return true;
    box->onKeyDown(key);
    return false;
}

bool DebugUI_Console::onKeyUp(int key)
{
    tarvoui::Object* box = findObject("");
    // The same test as in onKeyDown(), so that a key's press and release take the same way while
    // the panel stays open.
    if (!box || key == 37 || isPassThroughKey(key))
        return true;
    box->onKeyUp(key);
    return false;
}

// ---- commands and their history ----

void DebugUI_Console::onExecute(tarvoui::EventInfo*)
{
    tarvoui::EditBox* input = getInput();
    if (!input)
        return;
    const ystr text = input->getText();
    // Input of nothing but spaces is not run or recorded, yet the field is still emptied.
    // Otherwise the text is used untrimmed.
    if (!text.trim(' ').empty()) {
        scrollToEnd();
        // Only the echo is escaped: t[1] is shown as t<1>, while the history and the interpreter
        // get what was typed.
        queueLine("[c:CCFF00][b]>>> " + escapeMarkup(text) + "[/b][/c]");
        // A command repeated in a row is kept once in memory, while the file receives it each
        // time.
        if (history.empty() || history.back() != text)
            history.push_back(text);
        // An empty ring makes browseHistory() start again from the full history, the new command
        // included.
        historyRing.clear();
        appendHistoryFile(text);
        pendingCommand = text;
    }
    input->setText("");
}

// Steps through the history by rotating a copy of it, so browsing wraps around at either end. With
// a, b, c, two steps of -1 show c and then b; a step of +1 then turns twice, past b, and shows c.
void DebugUI_Console::browseHistory(int direction)
{
    if (history.empty())
        return;
    if (historyRing.empty()) {
        historyRing = history;
        // The first step has no earlier direction to undo, so it must count as a single turn.
        lastBrowseDirection = direction;
    }
    // Turning back after the other direction first undoes the entry shown last.
    const int turns = direction != lastBrowseDirection ? 2 : 1;
    ystr shown;
    for (int turn = 0; turn < turns; ++turn) {
        if (direction < 0) {
            shown = historyRing.back();
            historyRing.pop_back();
            historyRing.insert(historyRing.begin(), shown);
        } else {
            shown = historyRing.front();
            historyRing.erase(historyRing.begin());
            historyRing.push_back(shown);
        }
    }
    lastBrowseDirection = direction;
    tarvoui::EditBox* input = getInput();
    if (!input)
        return;
    input->setText(shown);
    input->setCaretIndex(std::min(int(shown.size()), shown.utf8Size()));
    if (!input->isFocused())
        input->setFocused(true);
}

void DebugUI_Console::loadHistory()
{
    const ystr path = getUserFolder() + kHistoryFileName;
    // A missing file is the normal first run: the history stays empty and nothing is logged.
    if (!yktypes::FileBase::exists(path, true))
        return;
    std::string bytes;
    try {
        yktypes::File file(path, yktypes::FileBase::READ, yktypes::FileBase::REGULAR_FILE_NO_LINK);
        // Only the end of a long history is read (one byte more, to see whether its first line is whole).
        const int size = file.getDataSize();
        // With a limit of 1000 and a file of 1500 bytes, reading starts at 499. If that byte is a
        // line break, only it is removed below and the line at 500 is kept whole; otherwise the
        // cut-off first line goes.
        const int start = size > kMaxHistoryFileBytes ? int(size - kMaxHistoryFileBytes - 1) : 0;
        if (start > 0)
            file.seek(start, yktypes::StreamBase::START);
        bytes.resize(size_t(size - start));
        // Shrinks the buffer to the bytes that were really read; a negative result counts as none.
        bytes.resize(size_t(std::max(0, file.readData(&bytes[0], 1, int(bytes.size())))));
        if (start > 0) {
            const size_t lineEnd = bytes.find('\n');
            bytes.erase(0, lineEnd == std::string::npos ? std::string::npos : lineEnd + 1);
        }
    } catch (const yktypes::exception& e) {
        yktypes::Log::error(kLogTag, "Unable to read the console history: " + e.getMessage());
        return;
    }
    // One command a line; a line may end in "\r\n". Other bytes, a NUL among them, are the command's.
    bytes.erase(std::remove(bytes.begin(), bytes.end(), '\r'), bytes.end());
    yarray<ystr> lines;
    size_t from = 0;
    for (;;) {
        const size_t end = bytes.find('\n', from);
        lines.push_back(ystr(bytes.substr(from, end == std::string::npos ? std::string::npos : end - from)));
        if (end == std::string::npos)
            break;
        from = end + 1;
    }
    if (lines.size() > size_t(kMaxLoadedHistory))
        lines.erase(lines.begin(), lines.end() - kMaxLoadedHistory);
    // The text after the last line break is a line too, so "a\nb\n" splits into a, b and an empty
    // one, which is dropped here. An empty file ends up as an empty history the same way.
    if (!lines.empty() && lines.back().empty())
        lines.pop_back();
    history = std::move(lines);
}

void DebugUI_Console::appendHistoryFile(const ystr& command)
{
    const ystr path = getUserFolder() + kHistoryFileName;
    ystr failure;
    try {
        yktypes::File file(path, yktypes::FileBase::APPEND, yktypes::FileBase::REGULAR_FILE_NO_LINK);
        const ystr line = command + "\n";
        const bool written = file.writeData(line.data(), 1, int(line.size())) == int(line.size());
        // close() comes first in the condition so that it is called even after a short write; its
        // result counts because buffered data may fail only then.
        if (!file.close() || !written)
            failure = "'" + path + "' could not be written";
    } catch (const yktypes::exception& e) {
        failure = e.getMessage();
    }
    // Only the first failure is logged, so an unwritable file does not add an error for each
    // command. Later commands still try to append.
    if (failure.empty() || historyFileFailed)
        return;
    historyFileFailed = true;
    yktypes::Log::error(kLogTag, "Unable to append to the console history: " + failure);
}

} // namespace vorn

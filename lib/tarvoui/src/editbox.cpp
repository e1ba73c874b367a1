/*
 * A text input box: keys, typed characters and the mouse change text, caretIndex and
 * selectionCount, and mark derived state as dirty. update then works in a fixed order: a pending
 * point becomes a caret index, the index becomes the caret rectangle and the scroll, and the
 * selection rectangles follow from both. drawContent paints from these stored rectangles. Caret
 * and selection count characters, while the layout reports byte positions, so results are
 * converted on the way back. Scroll is counted in whole line heights, horizontally as well.
 */
#include "tarvoui/editbox.h"

#include "tarvoui/dataset.h"
#include "tarvoui/tarvoui.h"

#include <merok/renderer.h>
#include <tarvo/rendersystem.h>
#include <tarvo/window.h>
#include <yktypes/log.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace tarvoui {

namespace {

enum Key {
    KeyBackspace = 8,
    KeyEnter = 13,
    KeyShift = 16,
    KeyCtrl = 17,
    KeyAlt = 18,
    KeyEnd = 35,
    KeyHome = 36,
    KeyLeft = 37,
    KeyUp = 38,
    KeyRight = 39,
    KeyDown = 40,
    KeyDelete = 46,
    KeyA = 65,
};

// The layout keeps every line in a rectangle this tall; a box point's layout y is its y plus
// (layoutHeight - h) times the vertical factor.
constexpr float layoutHeight = 100000.0f;

// Values 5 to 8 switch off horizontal scrolling in updateCaretRect. 6 and 7 still count as right
// and centre in getFormattingOffset.
bool isWrappedOrJustified(int formatting) { return formatting >= 5 && formatting <= 8; }

// Rounds up: plus one for a non-integral value of 0 or more, then truncation towards zero.
int ceiling(float value) {
    // For example 2.3 gives 3, 2.0 stays 2, and -1.5 gives -1, since truncating a negative value
    // already rounds it up.
    const int truncated = static_cast<int>(value);
    if (value >= 0.0f && value != static_cast<float>(truncated))
        return static_cast<int>(value + 1.0f);
    return truncated;
}

ystr encode(const std::u32string& characters) {
    ystr out;
    out.reserve(characters.size());
    for (char32_t c : characters)
        out += ystr::fromCodePoint(static_cast<unsigned int>(c));
    return out;
}

// The number of characters in the first `bytes` bytes of a text.
int charactersBefore(const ystr& text, int bytes) {
    // The clamp lets callers pass a position past the end, which then counts the whole text.
    bytes = std::clamp(bytes, 0, static_cast<int>(text.size()));
    return ystr(text.data(), static_cast<std::size_t>(bytes)).utf8Size();
}

// The byte position a point at layout x chooses in a line: see updateCaretFromPoint.
int positionInLine(const merok::RenderLine& line, float x) {
    const int lineEnd = line.start + line.count;
    if (x > line.rect.x + line.rect.w)
        return lineEnd;
    for (const merok::RenderWord& word : line.words) {
        // The right edge is excluded, so a point on the border of two touching words belongs to
        // the second one.
        if (x < word.rect.x || x >= word.rect.x + word.rect.w)
            continue;
        float pen = word.rect.x;
        int offset = 0;
        // Each advance belongs to one UTF-8 character, so pen moves by the advance while offset
        // moves by that character's byte length.
        for (float advance : word.charAdvances) {
            if (offset >= static_cast<int>(word.text.size()))
                break;
            int length = 0;
            word.text.decodeUtf8At(offset, &length);
            // Keeps offset moving even if decoding reports a length of 0.
            length = std::max(length, 1);
            // The left half of a character puts the caret before it, the right half after it. With
            // pen 10 and advance 8, x = 13 is below 14 and stays before; x = 15 goes after.
            if (x < pen + advance * 0.5f)
                return word.start + offset;
            if (x < pen + advance)
                return word.start + offset + length;
            pen += advance;
            offset += length;
        }
        return word.start + word.count;
    }
    // Reached when no word holds the point, as in a gap between words: right of the line's left
    // edge means the line's end, otherwise its start.
    return x > line.rect.x ? lineEnd : line.start;
}

}  // namespace

EditBox::EditBox(const ystr& name, vtypes::Rectangle rect) : Label(name, rect) {
    text = "";
    horzFormatting = 3;  // left
    useFormatting = false;
    backgroundColor = tarvo::Color(0, 0, 0, 255);
}

EditBox::~EditBox() = default;

ystr EditBox::getClassName() const { return "EditBox"; }

const PropertyDescriptions& EditBox::propertyDescriptions() {
    // The deprecated name cursor_index is not listed here, though getProperty and setProperty
    // still accept it.
    static const PropertyDescriptions list =
        chainPropertyDescriptions(PropertyDescriptions(), {{"max_length", PropertyDescription::Int},
                                                           {"password_char", PropertyDescription::Char},
                                                           {"filter", PropertyDescription::String},
                                                           {"empty_text", PropertyDescription::String},
                                                           {"empty_text_key", PropertyDescription::String},
                                                           {"caret_index", PropertyDescription::Int},
                                                           {"multi_line", PropertyDescription::Bool},
                                                           {"selectable", PropertyDescription::Bool},
                                                           {"disabled_offset", PropertyDescription::Bool},
                                                           {"selection_color", PropertyDescription::Color},
                                                           {"space_hack", PropertyDescription::Bool}});
    return list;
}

PropertyDescriptions EditBox::getPropertyDescriptions() const {
    return chainPropertyDescriptions(Label::getPropertyDescriptions(), propertyDescriptions());
}

ystr EditBox::getProperty(const ystr& name) const {
    if (name == "max_length")
        return propertytext::fromInt(maxLength);
    if (name == "password_char")
        return ystr(passwordChar);
    if (name == "filter")
        return filter;
    if (name == "empty_text")
        return emptyText;
    if (name == "empty_text_key")
        return emptyTextKey;
    if (name == "cursor_index") {
        yktypes::Log::warn(logTag, "'cursor_index' is deprecated. Use 'caret_index' instead.");
        return propertytext::fromInt(caretIndex);
    }
    if (name == "caret_index")
        return propertytext::fromInt(caretIndex);
    if (name == "multi_line")
        return propertytext::fromBool(multiLine);
    if (name == "selectable")
        return propertytext::fromBool(selectable);
    if (name == "disabled_offset")
        return propertytext::fromBool(disabledOffset);
    if (name == "space_hack")
        return propertytext::fromBool(spaceHack);
    if (name == "selection_color")
        return selectionColor.hex();
    return Label::getProperty(name);
}

bool EditBox::setProperty(const ystr& name, const ystr& value) {
    if (name == "max_length") {
        maxLength = propertytext::toInt(value);
        // A limit of 0 or less means no limit. The text is cut first, then the caret, then the
        // selection, because each clamp depends on the one before. With "abcdef", caret 2,
        // selection 4 and a new limit of 3, the selection becomes 1.
        if (maxLength > 0 && characterCount() > maxLength) {
            text = text.utf8Substr(0, maxLength);
            markCaretDirty();
            caretIndex = std::min(caretIndex, maxLength);
            setSelectionCount(selectionCount);
            blinkTimer = 0.0f;
        }
    } else if (name == "password_char") {
        // Only the first char of the value is used, and an empty value turns masking off.
        passwordChar = value.empty() ? 0 : value[0];
        markCaretDirty();
    } else if (name == "filter") {
        filter = value;
        // Runs the present text through the new filter. A copy is passed, so the argument does not
        // refer to the member that setText changes.
        setText(ystr(text));
    } else if (name == "empty_text") {
        setEmptyText(value);
    } else if (name == "empty_text_key") {
        setEmptyTextKey(value);
    } else if (name == "caret_index" || name == "cursor_index") {
        if (name == "cursor_index")
            yktypes::Log::warn(logTag, "'cursor_index=' is deprecated. Use 'caret_index=' instead.");
        setCaretIndex(propertytext::toInt(value));
    } else if (name == "multi_line") {
        multiLine = propertytext::toBool(value);
        markCaretDirty();
    } else if (name == "selectable") {
        selectable = propertytext::toBool(value);
        // With selectable now off this stores 0, so an existing selection disappears at once.
        setSelectionCount(selectionCount);
    } else if (name == "disabled_offset") {
        disabledOffset = propertytext::toBool(value);
        markCaretDirty();
    } else if (name == "space_hack") {
        spaceHack = propertytext::toBool(value);
    } else if (name == "selection_color") {
        selectionColor.set(value);
    } else {
        return Label::setProperty(name, value);
    }
    return true;
}

// ------------------------------------------------------------------------------------------------ text

int EditBox::characterCount() const { return static_cast<int>(text.toUtf32().size()); }

// Filters the value, cuts it to maxLength, hands it to the base class, then brings caret and
// selection back into range. Refused characters go first, so they do not use up the length limit.
void EditBox::setText(const ystr& value) {
    std::u32string characters = value.toUtf32();
    bool cut = false;
    if (!value.empty() && !filter.empty()) {
        const std::u32string allowed = filter.toUtf32();
        // A newline passes whatever the filter says, so multi-line text keeps its line breaks.
        const auto refused = [&allowed](char32_t c) { return c != U'\n' && allowed.find(c) == std::u32string::npos; };
        const auto end = std::remove_if(characters.begin(), characters.end(), refused);
        cut = end != characters.end();
        characters.erase(end, characters.end());
    }
    if (maxLength > 0 && static_cast<int>(characters.size()) > maxLength) {
        characters.resize(static_cast<std::size_t>(maxLength));
        cut = true;
    }
    // The value is encoded again only if something was removed; otherwise it is taken as given.
    const ystr result = cut ? encode(characters) : value;
    if (result != text)
        markCaretDirty();
    const int oldCount = selectionCount;
    LabelBase::setText(result);
    const int clamped = std::clamp(caretIndex, 0, characterCount());
    if (clamped != caretIndex) {
        caretIndex = clamped;
        markCaretDirty();
    }
    blinkTimer = 0.0f;
    // Comes last, because its limits depend on the new text length and the clamped caret.
    setSelectionCount(oldCount);
}

// Leaves selectionCount alone, unlike moveCaretTo, so a selection keeps its length and shifts with
// the caret.
void EditBox::setCaretIndex(int index) {
    const int clamped = std::clamp(index, 0, characterCount());
    blinkTimer = 0.0f;
    if (clamped != caretIndex) {
        caretIndex = clamped;
        markCaretDirty();
    }
}

void EditBox::setSelectionCount(int count) {
    // The count is signed: positive selects after the caret, negative before it. With caret 3 in a
    // text of 5 characters the range is -3 to 2. The inner max keeps the upper bound from dropping
    // below 0 if the caret is past the end.
    const int wanted = selectable ? std::clamp(count, -caretIndex, std::max(characterCount() - caretIndex, 0)) : 0;
    if (wanted != selectionCount) {
        selectionCount = wanted;
        selectionDirty = true;
    }
}

void EditBox::setEmptyText(const ystr& value) {
    emptyText = value;
    // Forgetting the key stops notifyEvent from replacing this text at the next language change.
    emptyTextKey = "";
}

void EditBox::setEmptyTextKey(const ystr& key) {
    const ystr copy = key;  // the caller may pass emptyTextKey itself
    Dataset* owner = getDataset();
    // Without a dataset the key itself becomes the text shown in the empty box.
    emptyText = owner ? owner->getText(copy) : copy;
    emptyTextKey = copy;
}

ystr EditBox::shownText() const {
    if (passwordChar == 0)
        return text;
    // The cast to unsigned char keeps a char above 127 from becoming negative and then a huge code
    // point. One mask character stands for one real character, so caret indices hold for both
    // texts, although byte positions may differ.
    const ystr mask = ystr::fromCodePoint(static_cast<unsigned char>(passwordChar));
    ystr out;
    const int count = characterCount();
    out.reserve(static_cast<std::size_t>(count) * mask.size());
    for (int i = 0; i < count; ++i)
        out += mask;
    return out;
}

// ---------------------------------------------------------------------------------------- caret moves

void EditBox::moveCaretTo(int index) {
    // The old position is needed afterwards to hold the far end of the selection in place while
    // Shift is down.
    const int oldCaret = caretIndex;
    const int clamped = std::clamp(index, 0, characterCount());
    if (clamped != caretIndex) {
        caretIndex = clamped;
        markCaretDirty();
    }
    blinkTimer = 0.0f;
    updateSelectionAfterCaretMove(oldCaret);
}

void EditBox::moveCaretToStart() { moveCaretTo(0); }
void EditBox::moveCaretToEnd() { moveCaretTo(characterCount()); }
void EditBox::moveCaretLeft() { moveCaretTo(caretIndex - 1); }
void EditBox::moveCaretRight() { moveCaretTo(caretIndex + 1); }

void EditBox::moveCaretWordLeft() {
    const std::u32string characters = text.toUtf32();
    int i = std::clamp(caretIndex, 0, static_cast<int>(characters.size()));
    bool passedSpace = false;
    // Skips the spaces before the caret, then the word before them. In "ab cd" caret 5 goes to 3,
    // and caret 3 goes to 0.
    while (i > 0 && characters[i - 1] == U' ') {
        --i;
        passedSpace = true;
    }
    if (i > 0 && characters[i - 1] == U'\n') {
        // Directly after a newline the caret steps back over it. If spaces were skipped first it
        // stops at the line's start instead: in "ab\n  cd" caret 5 goes to 3.
        if (!passedSpace)
            --i;
    } else {
        while (i > 0 && characters[i - 1] != U' ' && characters[i - 1] != U'\n')
            --i;
    }
    moveCaretTo(i);
}

void EditBox::moveCaretWordRight() {
    const std::u32string characters = text.toUtf32();
    const int n = static_cast<int>(characters.size());
    int i = std::clamp(caretIndex, 0, n);
    // At a newline only that one character is passed. Otherwise the rest of the word is skipped,
    // then the spaces and any newlines mixed with them: in "ab  cd" caret 0 goes to 4, but in
    // "ab\ncd" it stops at 2.
    if (i < n && characters[i] == U'\n') {
        ++i;
    } else {
        while (i < n && characters[i] != U' ' && characters[i] != U'\n')
            ++i;
        if (i < n && characters[i] == U' ')
            while (i < n && (characters[i] == U' ' || characters[i] == U'\n'))
                ++i;
    }
    moveCaretTo(i);
}

// Half a line above the caret's top is the middle of the previous line, and 1.5 lines below its
// top is the middle of the next one. Aiming at the middle keeps clear of line borders.
void EditBox::moveCaretUp() { moveCaretVertically(-0.5f, caretIndex != 0); }

void EditBox::moveCaretDown() { moveCaretVertically(1.5f, caretIndex < characterCount()); }

// Moves by pretending that the mouse points a line higher or lower, so the same code that serves
// clicks finds the nearest character.
void EditBox::moveCaretVertically(float lines, bool refresh) {
    float lineHeight, descender;
    if (!lineMetrics(lineHeight, descender))
        return;
    // Any pending caret change must reach caretRect first, or the new point would be worked out
    // from an old position.
    if (refresh) {
        updateCaretFromPoint();
        updateCaretRect();
    }
    const vtypes::Vector2 point(caretRect.x, caretRect.y + lineHeight * lines);
    // Without a mouse drag the point is evaluated even if it equals the last one, since the caret
    // may have moved in the meantime.
    if (point != cursorPoint || !mouseSelecting)
        caretFromPointDirty = true;
    cursorPoint = point;
    // Read after the refresh above, which may itself move the caret.
    const int oldCaret = caretIndex;
    updateCaretFromPoint();
    updateSelectionAfterCaretMove(oldCaret);
}

void EditBox::updateSelectionAfterCaretMove(int oldCaret) {
    // oldCaret + selectionCount is the fixed end of the selection, and the new count is its
    // distance from the new caret. Shift with Left from caret 5 gives caret 4 and count 1; once
    // more gives caret 3 and count 4 + 1 - 3 = 2.
    setSelectionCount(shiftDown && selectable ? oldCaret + selectionCount - caretIndex : 0);
}

// ------------------------------------------------------------------------------------------- editing

void EditBox::deleteLeft(int count) {
    if (caretIndex <= 0)
        return;
    std::u32string characters = text.toUtf32();
    const int end = std::min(caretIndex, static_cast<int>(characters.size()));
    // Asking for more characters than stand before the caret removes just those that are there.
    count = std::clamp(count, 0, end);
    characters.erase(static_cast<std::size_t>(end - count), static_cast<std::size_t>(count));
    text = encode(characters);
    caretIndex = end - count;
    markCaretDirty();
    blinkTimer = 0.0f;
    setSelectionCount(0);
}

void EditBox::deleteRight(int count) {
    const int after = std::max(characterCount() - caretIndex, 0);
    count = std::clamp(count, 0, after);
    // Jumps over the characters to be removed and deletes them leftwards, so one routine does the
    // erasing. In "abcd" with caret 1 and count 2, the caret goes to 3, "bc" is erased and the
    // caret is back at 1.
    caretIndex += count;
    deleteLeft(count);
}

void EditBox::deleteWordLeft() {
    const std::u32string characters = text.toUtf32();
    const int caret = std::clamp(caretIndex, 0, static_cast<int>(characters.size()));
    int i = caret;
    // Only spaces separate words here. A newline counts as part of a word and is deleted with it,
    // whereas moveCaretWordLeft stops there.
    while (i > 0 && characters[i - 1] == U' ')
        --i;
    while (i > 0 && characters[i - 1] != U' ')
        --i;
    deleteLeft(caret - i);
}

void EditBox::deleteWordRight() {
    const std::u32string characters = text.toUtf32();
    const int n = static_cast<int>(characters.size());
    const int caret = std::clamp(caretIndex, 0, n);
    int i = caret;
    while (i < n && characters[i] != U' ')
        ++i;
    // The spaces after the word go too: in "ab  cd" with caret 0, four characters are removed and
    // "cd" remains.
    while (i < n && characters[i] == U' ')
        ++i;
    deleteRight(i - caret);
}

bool EditBox::deleteSelection() {
    if (selectionCount == 0)
        return false;
    if (selectionCount > 0)
        deleteRight(selectionCount);
    else
        deleteLeft(-selectionCount);
    setSelectionCount(0);
    // True tells the Backspace and Delete handling that the key press is used up, so no further
    // character is removed.
    return true;
}

void EditBox::insertChar(unsigned int charCode) {
    // The A of Ctrl+A may also arrive as a character. Without this check it would replace the text
    // that handleKeyDown has just selected.
    if (ctrlDown && (charCode == 'A' || charCode == 'a'))
        return;
    // Done before the length check, so that a full box still accepts a character in place of its
    // selection.
    deleteSelection();
    std::u32string characters = text.toUtf32();
    if (maxLength > 0 && static_cast<int>(characters.size()) >= maxLength)
        return;
    const int caret = std::clamp(caretIndex, 0, static_cast<int>(characters.size()));
    characters.insert(characters.begin() + caret, static_cast<char32_t>(charCode));
    text = encode(characters);
    caretIndex = caret + 1;
    markCaretDirty();
    blinkTimer = 0.0f;
}

// --------------------------------------------------------------------------------------------- input

bool EditBox::hasKeyboard() const { return !getDataset() || isFocused(); }

bool EditBox::handleKeyDown(int keyCode) {
    if (!hasKeyboard())
        return false;
    switch (keyCode) {
    case KeyBackspace:
        if (!deleteSelection()) {
            if (ctrlDown)
                deleteWordLeft();
            else
                deleteLeft(1);
        }
        break;
    case KeyEnter:
        // The newline goes in before the event is sent, so listeners already see it in the text.
        // It is inserted directly and so skips the filter test in handleChar.
        if (multiLine)
            insertChar('\n');
        triggerEvent(Event::SubmitEditText, KeyEnter);
        break;
    case KeyShift:
        shiftDown = true;
        break;
    case KeyCtrl:
        ctrlDown = true;
        break;
    case KeyEnd:
        moveCaretToEnd();
        break;
    case KeyHome:
        moveCaretToStart();
        break;
    case KeyLeft:
        if (ctrlDown)
            moveCaretWordLeft();
        else
            moveCaretLeft();
        break;
    case KeyUp:
        if (multiLine)
            moveCaretUp();
        else
            moveCaretToStart();
        break;
    case KeyRight:
        if (ctrlDown)
            moveCaretWordRight();
        else
            moveCaretRight();
        break;
    case KeyDown:
        if (multiLine)
            moveCaretDown();
        else
            moveCaretToEnd();
        break;
    case KeyDelete:
        if (!deleteSelection()) {
            if (ctrlDown)
                deleteWordRight();
            else
                deleteRight(1);
        }
        break;
    case KeyA:
        if (ctrlDown) {
            // The caret must be at the end first, because the selection may only reach back as far
            // as the caret. Five characters give caret 5 and count -5.
            moveCaretToEnd();
            setSelectionCount(-characterCount());
        }
        break;
    default:
        break;
    }
    // The result is false even when the key changed the text.
    return false;
}

bool EditBox::handleKeyUp(int keyCode) {
    if (keyCode == KeyShift)
        shiftDown = false;
    else if (keyCode == KeyCtrl || keyCode == KeyAlt)
        ctrlDown = false;
    return false;
}

bool EditBox::handleChar(unsigned int charCode) {
    if (!hasKeyboard() || !merok::renderer)
        return false;
    merok::Font* boxFont = merok::renderer->getFont(font);
    if (!boxFont || !boxFont->hasCharacter(charCode))
        return false;
    // Stricter than setText, where a newline gets past the filter.
    if (!filter.empty() && filter.toUtf32().find(static_cast<char32_t>(charCode)) == std::u32string::npos)
        return false;
    insertChar(charCode);
    return false;
}

vtypes::Vector2 EditBox::cursorInLocalSpace() const {
    return transformToLocalSpace(getCursorPosition(), nullptr);
}

bool EditBox::handleMouseDown(int) {
    // A press outside the box drops the selection but is left for others to handle.
    if (!isCursorInside()) {
        setSelectionCount(0);
        return false;
    }
    const vtypes::Vector2 point = cursorInLocalSpace();
    if (point != cursorPoint || !mouseSelecting)
        caretFromPointDirty = true;
    cursorPoint = point;
    setSelectionCount(0);
    setFocused(true);
    mouseSelecting = true;
    // Places the caret and its rectangles at once instead of waiting for the next update. While
    // mouseSelecting stays set, update keeps following the pointer.
    updateCaretFromPoint();
    updateCaretRect();
    updateSelectionRects();
    return true;
}

bool EditBox::handleMouseUp(int) {
    // The virtual keyboard opens only if the press both began and ended inside the box. A release
    // outside still ends the drag below.
    if (mouseSelecting && isCursorInside()) {
        mouseSelecting = false;
        if (tarvo::window)
            tarvo::window->showVirtualKeyboard();
        return true;
    }
    mouseSelecting = false;
    return false;
}

void EditBox::handleMouseCancel(int) { mouseSelecting = false; }

void EditBox::setFocused(bool focused) {
    Object::setFocused(focused);
    if (focused && getDataset())
        blinkTimer = 0.0f;
}

void EditBox::notifyEvent(const ystr& type, EventInfo* args) {
    // The placeholder is fetched again from its key in the new language; one set directly has no
    // key and stays as it is.
    if (type == Event::LocalizationChanged && !emptyTextKey.empty())
        setEmptyTextKey(emptyTextKey);
    if (type == Event::FocusGained && tarvo::window) {
        // Characters must reach the box while it has the focus, whatever turned text input off.
        tarvo::window->startTextInput();
        if (!mouseSelecting)
            tarvo::window->showVirtualKeyboard();
    }
    Label::notifyEvent(type, args);
}

// -------------------------------------------------------------------------------------------- update

void EditBox::update(float timeDelta) {
    Label::update(timeDelta);
    if (mouseSelecting) {
        // Both values are kept from before the caret moves, so that the end where the drag began
        // can be held in place below.
        const int oldCaret = caretIndex;
        const int oldCount = selectionCount;
        const vtypes::Vector2 point = cursorInLocalSpace();
        if (point != cursorPoint)
            caretFromPointDirty = true;
        cursorPoint = point;
        updateCaretFromPoint();
        updateCaretRect();
        // Same sum as in updateSelectionAfterCaretMove: dragging from caret 2 with count 0 to
        // caret 6 gives 0 + 2 - 6 = -4, the four characters before the caret.
        if (selectable)
            setSelectionCount(oldCount + oldCaret - caretIndex);
    } else {
        float whole;
        // Only the fraction is kept, so the timer runs from 0 to 1 and starts over: 0.9 with a
        // step of 0.1 becomes 1.1 and then 0.1. The caret is drawn in the first half.
        blinkTimer = std::modf(blinkTimer + timeDelta * 2.0f, &whole);
        updateCaretFromPoint();
        updateCaretRect();
    }
    // Runs after updateCaretRect, because the rectangles include the scroll that is set there.
    updateSelectionRects();
}

// -------------------------------------------------------------------------------------------- layout

bool EditBox::lineMetrics(float& lineHeight, float& descender) const {
    if (!merok::renderer)
        return false;
    const merok::Font* boxFont = merok::renderer->getFont(font);
    if (!boxFont)
        return false;
    const float scale = boxFont->getScale() * boxFont->getBaseScale();
    lineHeight = boxFont->getLineHeight() * scale;
    descender = boxFont->getDescender() * scale;
    return true;
}

yarray<merok::RenderLine> EditBox::layOut(const ystr& value) {
    // Uses the box's width but the very tall layoutHeight, so the lines keep their places however
    // small the box is. Callers convert y with their own correction.
    const vtypes::Rectangle area(0.0f, 0.0f, rect.w, layoutHeight);
    const auto horizontal = static_cast<merok::Alignment>(horzFormatting);
    const auto vertical = static_cast<merok::Alignment>(vertFormatting);
    const tarvo::Color white(255, 255, 255, 255);
    if (useFormatting)
        return merok::renderer->makeRenderLines(font, value, horizontal, vertical, white, area, vtypes::Vector2());
    return merok::renderer->makeRenderLinesUnformatted(font, value, horizontal, vertical, white, area,
                                                       vtypes::Vector2());
}

vtypes::Vector2 EditBox::getFormattingOffset(float& verticalFactor) const {
    float x = 0.0f;
    if (horzFormatting == 1 || horzFormatting == 7)
        x = rect.w * 0.5f;
    else if (horzFormatting == 4 || horzFormatting == 6)
        x = rect.w;
    verticalFactor = vertFormatting == 1 ? 0.5f : vertFormatting == 2 ? 1.0f : 0.0f;
    float lineHeight = 0.0f, descender = 0.0f;
    lineMetrics(lineHeight, descender);
    // The place where a line begins if there is no text. With a box height of 40, a line height of
    // 20 and factor 0.5, y is 10. Without a font both metrics stay 0.
    return vtypes::Vector2(x, (rect.h - lineHeight) * verticalFactor);
}

// Turns cursorPoint into a caret index. Point and lines must be in the same space, so the scroll
// is taken off and the vertical layout shift is added before they are compared.
void EditBox::updateCaretFromPoint() {
    if (!caretFromPointDirty)
        return;
    caretFromPointDirty = false;
    // Handled before the font is needed, so an empty box gets caret 0 even without one.
    if (text.empty()) {
        if (caretIndex != 0) {
            caretIndex = 0;
            markCaretDirty();
        }
        blinkTimer = 0.0f;
        return;
    }
    float lineHeight, descender;
    if (!lineMetrics(lineHeight, descender))
        return;
    const ystr shown = shownText();
    const yarray<merok::RenderLine> lines = layOut(shown);
    float verticalFactor;
    getFormattingOffset(verticalFactor);
    // A negative scrollX means the text is moved left, so subtracting it adds the hidden part:
    // with scrollX -2, line height 20 and cursor x 5, the layout x is 45.
    const float x = cursorPoint.x - static_cast<float>(scrollX) * lineHeight;
    const float y = (layoutHeight - rect.h) * verticalFactor - static_cast<float>(scrollY) * lineHeight + cursorPoint.y;

    // Stays at the end of the text if no line holds the point, for example when it is below the
    // last one.
    int position = static_cast<int>(shown.size());
    if (!lines.empty()) {
        if (y < lines[0].rect.y) {
            position = 0;
        } else {
            const int last = static_cast<int>(lines.size()) - 1;
            for (int i = 0; i <= last; ++i) {
                const vtypes::Rectangle& band = lines[i].rect;
                // The last line also reaches down by its descender, where no further line could
                // claim the point.
                const float bottom = band.y + band.h + (i == last ? descender : 0.0f);
                if (band.y <= y && y < bottom) {
                    position = positionInLine(lines[i], x);
                    break;
                }
            }
        }
    }
    // The bytes are counted in the shown text, because a masked text can differ from the real one
    // in byte length though not in characters.
    const int index = std::clamp(charactersBefore(shown, position), 0, characterCount());
    if (index != caretIndex) {
        caretIndex = index;
        markCaretDirty();
    }
    blinkTimer = 0.0f;
}

// Finds the caret by laying out both the full text and the part before the caret. The number of
// lines in that part tells the row, and the width of its last line tells how far along the row the
// caret stands. The scroll is then adjusted until the caret is in view.
void EditBox::updateCaretRect() {
    if (!caretDirty)
        return;
    caretDirty = false;
    float c, descender;
    if (!lineMetrics(c, descender))
        return;
    const ystr shown = shownText();
    const yarray<merok::RenderLine> lines = layOut(shown);
    const ystr prefix = shown.utf8Substr(0, caretIndex);
    const yarray<merok::RenderLine> prefixLines = prefix.empty() ? yarray<merok::RenderLine>() : layOut(prefix);
    float verticalFactor;
    const vtypes::Vector2 offset = getFormattingOffset(verticalFactor);
    const float correction = (rect.h - layoutHeight) * verticalFactor;

    float x, y;
    if (!prefixLines.empty() && !lines.empty()) {
        // The part before the caret may break into a different number of lines than the full text,
        // so the smaller count keeps the index valid.
        const int n = std::min(static_cast<int>(prefixLines.size()), static_cast<int>(lines.size()));
        const merok::RenderLine& line = lines[n - 1];
        y = line.rect.y + correction;
        // If the part ends with a finished line, the caret belongs at the start of the next one.
        // That line may not exist in the layout yet, and then the plain alignment offset is used.
        if (prefixLines.back().terminated) {
            y += c;
            x = n < static_cast<int>(lines.size()) ? lines[n].rect.x : offset.x;
        } else {
            x = line.rect.x + prefixLines.back().rect.w;
        }
    } else if (!lines.empty()) {
        x = lines[0].rect.x;
        y = lines[0].rect.y + correction;
    } else {
        x = offset.x;
        // Centres or bottom-aligns the line together with its descender: box height 40, line
        // height 20, descender 4 and factor 0.5 give 10 - 2 = 8.
        y = offset.y - verticalFactor * descender;
    }
    // The caret is 1 wide, so at right alignment it is moved in by that much to stay inside the
    // box.
    if (horzFormatting == 4 || horzFormatting == 6)
        x -= 1.0f;
    x += static_cast<float>(scrollX) * c;
    y += static_cast<float>(scrollY) * c;

    const int oldScrollX = scrollX;
    const int oldScrollY = scrollY;
    // Scrolls by k line heights, moving the caret with the text.
    const auto scrollBy = [c](int& scroll, float& position, int k) {
        if (k == 0)
            return;
        scroll += k;
        position += static_cast<float>(k) * c;
    };
    if (!disabledOffset && !isWrappedOrJustified(horzFormatting)) {
        const ystr measured = useFormatting ? shown : "[-]" + shown;
        // Text without real width needs no scroll, so a leftover offset is dropped.
        if (merok::renderer->getTextWidth(font, measured) <= 1.0f) {
            scrollX = 0;
        } else {
            const bool left = horzFormatting == 3;
            const bool right = horzFormatting == 4;
            // Keeps the caret at least one line height from the left edge. With c = 20, x = -30
            // and scrollX -3, k = ceiling(2.5) = 3, which gives scrollX 0 and x = 30. Left-aligned
            // text is not pushed past scroll 0, which would open a gap before it.
            if (x < c && !(left && scrollX >= 0)) {
                int k = ceiling((c - x) / c);
                if (left)
                    k = std::min(k, -scrollX);
                scrollBy(scrollX, x, k);
            }
            // The same margin on the right: with c = 20, width 100 and x = 95, ceiling(0.75) gives
            // k = -1 and x becomes 75. Right-aligned text stops at scroll 0.
            if (x + c > rect.w && !(right && scrollX <= 0)) {
                int k = -ceiling((x + c - rect.w) / c);
                if (right)
                    k = std::max(k, -scrollX);
                scrollBy(scrollX, x, k);
            }
        }
    }
    if (multiLine) {
        // The top of the caret must be at least half a line below the box's top. With c = 20 and y
        // = -15, ceiling(1.25) gives k = 2 and y = 25; top-aligned text stops at scroll 0.
        if (y < c * 0.5f) {
            int k = ceiling((c * 0.5f - y) / c);
            if (vertFormatting == 0)
                k = std::min(k, -scrollY);
            scrollBy(scrollY, y, k);
        }
        // The caret's line plus half its descender must fit above the bottom. With c = 20 and
        // descender 4, reach is 22; at y = 30 in a box of height 40, ceiling(0.6) moves the text
        // up one line to y = 10.
        const float reach = (c + descender + c) * 0.5f;
        if (y + reach > rect.h) {
            int k = -ceiling((y + reach - rect.h) / c);
            if (vertFormatting == 2)
                k = std::max(k, -scrollY);
            scrollBy(scrollY, y, k);
        }
    } else {
        // Clears what may be left from a time when multiLine was on.
        scrollY = 0;
    }
    // The text has moved under the pointer, so the same point now means another character.
    // Evaluating it again at the next update keeps the text scrolling while the mouse is held
    // still near an edge.
    if (mouseSelecting && (scrollX != oldScrollX || scrollY != oldScrollY))
        caretFromPointDirty = true;
    caretRect = vtypes::Rectangle(x, y, 1.0f, c);
    textOffset = vtypes::Vector2(static_cast<float>(scrollX) * c, static_cast<float>(scrollY) * c);
}

// Builds one rectangle for each selected line, relative to the box and with the scroll included;
// drawContent adds the box's position.
void EditBox::updateSelectionRects() {
    if (!selectionDirty)
        return;
    selectionDirty = false;
    selectionRects.clear();
    if (selectionCount == 0 || text.empty())
        return;
    float c, descender;
    if (!lineMetrics(c, descender))
        return;
    const ystr shown = shownText();
    const yarray<merok::RenderLine> lines = layOut(shown);
    float verticalFactor;
    const vtypes::Vector2 offset = getFormattingOffset(verticalFactor);
    const float correction = (rect.h - layoutHeight) * verticalFactor;
    const int total = characterCount();
    const int lineCount = static_cast<int>(lines.size());

    struct Point {
        vtypes::Vector2 at;
        int line = 0;  // one-based; 0 when there are no lines
    };
    const auto pointAfter = [&](int characters, bool isEnd) {
        Point p;
        if (lines.empty()) {
            p.at = offset;
            return p;
        }
        // The end of the whole text is read from the last line directly, without laying out a
        // prefix.
        if (isEnd && characters >= total) {
            const merok::RenderLine& last = lines.back();
            p.at = vtypes::Vector2(last.rect.x + last.rect.w, last.rect.y + correction);
            p.line = lineCount;
            return p;
        }
        const ystr prefix = shown.utf8Substr(0, characters);
        const yarray<merok::RenderLine> prefixLines = prefix.empty() ? yarray<merok::RenderLine>() : layOut(prefix);
        if (prefixLines.empty()) {
            p.at = vtypes::Vector2(lines[0].rect.x, lines[0].rect.y + correction);
            p.line = 1;
            return p;
        }
        p.line = std::min(static_cast<int>(prefixLines.size()), lineCount);
        const merok::RenderLine& line = lines[p.line - 1];
        p.at = vtypes::Vector2(line.rect.x + prefixLines.back().rect.w, line.rect.y + correction);
        return p;
    };
    // The count may be negative, so the smaller index is the start: caret 5 with count -3 selects
    // from 2 to 5.
    const Point start = pointAfter(std::min(caretIndex, caretIndex + selectionCount), false);
    const Point end = pointAfter(std::max(caretIndex, caretIndex + selectionCount), true);
    const vtypes::Vector2 shift(static_cast<float>(scrollX) * c, static_cast<float>(scrollY) * c);

    // One rectangle is enough within a single line, and also if there are no lines at all.
    if (start.line == end.line || start.line == 0 || end.line == 0) {
        selectionRects.push_back(vtypes::Rectangle(start.at.x + shift.x, start.at.y + shift.y, end.at.x - start.at.x, c));
        return;
    }
    const merok::RenderLine& first = lines[start.line - 1];
    selectionRects.push_back(vtypes::Rectangle(start.at.x + shift.x, start.at.y + shift.y,
                                               first.rect.x + first.rect.w - start.at.x, c));
    for (int i = start.line; i < end.line - 1; ++i) {
        const merok::RenderLine& line = lines[i];
        selectionRects.push_back(
            vtypes::Rectangle(line.rect.x + shift.x, line.rect.y + correction + shift.y, line.rect.w, c));
    }
    const merok::RenderLine& last = lines[end.line - 1];
    selectionRects.push_back(
        vtypes::Rectangle(last.rect.x + shift.x, end.at.y + shift.y, end.at.x - last.rect.x, c));
}

// ------------------------------------------------------------------------------------------- drawing

void EditBox::drawContent() {
    if (spaceHack) {
        // This changes the real text, not just the drawn one. The caret is only limited to the new
        // length, not moved back by the number of spaces removed.
        const ystr trimmed = text.trimLeft(' ');
        if (trimmed != text) {
            text = trimmed;
            caretIndex = std::min(caretIndex, characterCount());
            setSelectionCount(selectionCount);
            markCaretDirty();
        }
        emptyText = emptyText.trimLeft(' ');
    }
    tarvo::Color drawColor = getDerivedColor();
    const vtypes::Rectangle area = getDrawRect();

    // The mask or the placeholder takes the place of text while drawing, and the last line puts
    // the content back. A return in between would leave the substitute as the box's content.
    const ystr saved = text;
    if (passwordChar != 0 && !text.empty())
        text = shownText();
    else if (text.empty() && getDataset() && !isFocused())
        text = emptyText;

    double backgroundAlpha = backgroundColor.a * (mouseSelecting ? 0.75 : 1.0);

    float lineHeight = 0.0f, descender = 0.0f;
    const bool known = lineMetrics(lineHeight, descender);
    // Drawing repeats constantly, so heightWarned limits the message to one for this box.
    if (multiLine && known && lineHeight + descender > rect.h && !heightWarned) {
        // The box's own font setting, empty for the renderer's default font.
        yktypes::Log::warnf(logTag,
                            "EditBox '%s' height (%d) is smaller than the minimum needed line height (%d) for the "
                            "given font '%s' when using multi-line!",
                            name.c_str(), static_cast<int>(rect.h), static_cast<int>(lineHeight + descender),
                            font.c_str());
        heightWarned = true;
    }

    const double factor = disabledFactor();
    drawColor.a = static_cast<unsigned char>(static_cast<int>(drawColor.a * factor));
    tarvo::Color background = backgroundColor;
    background.a = static_cast<unsigned char>(static_cast<int>(backgroundAlpha * factor));
    drawBackground(area, drawColor, background);

    // Comes after the background and before the text, so the characters stay readable on top of
    // the selection.
    if (selectionCount != 0 && tarvo::renderSystem) {
        tarvo::Color fill = selectionColor;
        fill.a = static_cast<unsigned char>(static_cast<int>(fill.a * factor));
        for (const vtypes::Rectangle& selected : selectionRects) {
            // Scrolled lines can lie partly or wholly outside the box; clipping cuts them off, and
            // what is left without area is skipped.
            const vtypes::Rectangle r = (selected + area.getPosition()).clipped(area);
            if (r.w > 0.0f && r.h > 0.0f)
                tarvo::renderSystem->drawFilledRect(r, fill);
        }
    }

    drawText(drawColor, area);

    // Edits and caret moves set the timer to 0, so the caret shows at once after them instead of
    // in the middle of a dark phase.
    if (isFocused() && blinkTimer < 0.5f && tarvo::renderSystem) {
        const vtypes::Rectangle r = (caretRect - center).clipped(area);
        if (r.w > 0.0f && r.h > 0.0f)
            tarvo::renderSystem->drawRect(r, drawColor * textColor);
    }
    text = saved;
}

}  // namespace tarvoui

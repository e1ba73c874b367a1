#pragma once
// The text-entry field: a label whose text the user edits with the keyboard and the mouse. It keeps a
// caret and a signed selection (caret + count is the anchor), refuses characters outside its filter or
// past its maximum length, can mask its text with a password character, shows a text while it is empty
// and unfocused, and runs on one line or several. The text scrolls in whole line heights so that the
// caret stays in view. Keys and characters reach it only while it is its dataset's focused object;
// Enter raises "SubmitEditText".
//
// Layout is lazy: edits and moves set dirty flags, and the three layout steps (caret from a point, caret
// rectangle with scrolling, selection rectangles) run from update, from a press and from the vertical
// moves. A masked box lays out, measures and draws only the mask, so its real text never reaches the
// text caches or the renderer's warnings.

#include <tarvoui/label.h>

#include <merok/layout.h>

namespace tarvoui {

class EditBox : public Label {
public:
    EditBox(const ystr& name, vtypes::Rectangle rect);
    ~EditBox() override;
    static Object* create(const ystr& name, vtypes::Rectangle rect) { return new EditBox(name, rect); }

    void notifyEvent(const ystr& type, EventInfo* args) override;
    ystr getClassName() const override;
    PropertyDescriptions getPropertyDescriptions() const override;
    ystr getProperty(const ystr& name) const override;
    bool setProperty(const ystr& name, const ystr& value) override;
    void update(float timeDelta) override;
    void setFocused(bool focused) override;
    void drawContent() override;
    bool handleMouseDown(int keyCode) override;
    bool handleMouseUp(int keyCode) override;
    void handleMouseCancel(int keyCode) override;
    bool handleKeyDown(int keyCode) override;
    bool handleKeyUp(int keyCode) override;
    bool handleChar(unsigned int charCode) override;

    // Keeps only the characters the filter allows (and newlines), cuts to the maximum length, then
    // stores the text as a label does ("TextChanged" when it changed) and clamps caret and selection.
    void setText(const ystr& text) override;

    // "max_length", "password_char", "filter", "empty_text", "empty_text_key", "caret_index",
    // "multi_line", "selectable", "disabled_offset", "selection_color", "space_hack".
    static const PropertyDescriptions& propertyDescriptions();

    void setCaretIndex(int index);
    // Clamped to the text around the caret; always 0 when the box is not selectable.
    void setSelectionCount(int count);
    void setEmptyText(const ystr& value);
    void setEmptyTextKey(const ystr& key);
    const ystr& getEmptyText() const { return emptyText; }
    const ystr& getEmptyTextKey() const { return emptyTextKey; }
    const ystr& getFilter() const { return filter; }
    int getCaretIndex() const { return caretIndex; }
    int getSelectionCount() const { return selectionCount; }

    // Editing, as the keys do it.
    void moveCaretToStart();
    void moveCaretToEnd();
    void moveCaretLeft();
    void moveCaretRight();
    void moveCaretUp();
    void moveCaretDown();
    void moveCaretWordLeft();
    void moveCaretWordRight();
    void deleteLeft(int count);
    void deleteRight(int count);
    void deleteWordLeft();
    void deleteWordRight();
    // Whether there was a selection to delete.
    bool deleteSelection();
    void insertChar(unsigned int charCode);
    // With Shift held on a selectable box the anchor stays; otherwise the selection is dropped.
    void updateSelectionAfterCaretMove(int oldCaret);

    // The layout steps, each only when its flag asks for it.
    void updateCaretFromPoint();
    void updateCaretRect();
    void updateSelectionRects();
    // Where an empty line starts, and the vertical factor of the vertical formatting.
    vtypes::Vector2 getFormattingOffset(float& verticalFactor) const;

    ystr emptyText;
    ystr emptyTextKey;
    bool mouseSelecting = false;
    int caretIndex = 0;
    int selectionCount = 0;
    int maxLength = 0;
    char passwordChar = 0;
    bool multiLine = false;
    bool selectable = false;
    bool disabledOffset = false;
    bool spaceHack = false;
    ystr filter;
    tarvo::Color selectionColor{127, 127, 127, 255};
    vtypes::Rectangle caretRect{0, 0, 0, 0};
    int scrollX = 0;
    int scrollY = 0;
    bool ctrlDown = false;
    bool shiftDown = false;
    float blinkTimer = 0.0f;
    bool caretFromPointDirty = false;  // no point to place the caret from until one is given
    bool caretDirty = true;
    bool selectionDirty = true;
    bool heightWarned = false;
    vtypes::Vector2 cursorPoint;
    yarray<vtypes::Rectangle> selectionRects;

private:
    bool hasKeyboard() const;
    void markCaretDirty() { caretDirty = selectionDirty = true; }
    int characterCount() const;
    // Moves the caret to a clamped position, restarts the blink and updates the selection.
    void moveCaretTo(int index);
    // Places the caret under the point `lines` line heights below the caret's top; `refresh` first
    // brings a pending caret rectangle up to date.
    void moveCaretVertically(float lines, bool refresh);
    // The text as it is laid out and drawn: the mask in a password box, else the text.
    ystr shownText() const;
    yarray<merok::RenderLine> layOut(const ystr& text);
    // The line height and descender of the box's font; false when the renderer does not know it.
    bool lineMetrics(float& lineHeight, float& descender) const;
    vtypes::Vector2 cursorInLocalSpace() const;
};

}  // namespace tarvoui

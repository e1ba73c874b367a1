// The edit box: filter and maximum length, caret and word moves, deletes, selection, multi-line moves,
// scrolling, mouse selection, focus and key routing, the password mask, and what it draws.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "merok/renderer.h"
#include "merokttf/fontttf.h"
#include "merokttf/merokttf.h"
#include "tarvoui/dataset.h"
#include "tarvoui/editbox.h"
#include "tarvoui/testing/uitesting.h"
#include "yktypes/testing/logcapture.h"
#include "yktypes/testing/tempdir.h"

namespace {

using tarvoui::EditBox;
using tarvoui::Event;
using tarvoui::testing::recordTo;
using vtypes::Rectangle;
using yktypes::testing::LogCapture;

constexpr const char* monoFile = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr const char* sansFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr float lineHeight = 20.0f;

enum : int {
    Backspace = 8,
    Enter = 13,
    Shift = 16,
    Ctrl = 17,
    Alt = 18,
    End = 35,
    Home = 36,
    Left = 37,
    Up = 38,
    Right = 39,
    Down = 40,
    Delete = 46,
    KeyA = 65,
};

class EditBoxTest : public tarvoui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        savedCursor = tarvoui::getCursorPosition();
        merok::init();
        merokttf::init();
        merok::renderer->registerFont(new merokttf::FontTtf(monoFile, "Mono", 16.0f, 1.0f, lineHeight), true);
        merok::renderer->registerFont(new merokttf::FontTtf(sansFile, "Sans", 16.0f, 1.0f, lineHeight), false);
        tarvoui::setLocalization("en");
        dir.write("d/d.dts", "<Dataset/>");
        dir.write("d/texts/en/t.txt", "hint\n{\ntype here\n}\n");
        dir.write("d/texts/de/t.txt", "hint\n{\nhier tippen\n}\n");
        cwd.emplace(dir.path);
        dataset = new tarvoui::Dataset("d/d.dts", "");
        dataset->load();
    }
    void TearDown() override {
        boxes.clear();
        tarvoui::setCursorPosition(savedCursor);
        cwd.reset();
        UiTest::TearDown();
        merok::destroy();
        merokttf::destroy();
    }

    // A box outside any dataset: it takes every key.
    EditBox* makeBox(const char* font = "Mono", Rectangle rect = Rectangle(0, 0, 300, 30)) {
        boxes.push_back(std::make_unique<EditBox>("edit", rect));
        EditBox* box = boxes.back().get();
        box->setProperty("font", font);
        return box;
    }
    // A box registered in the dataset, with its events recorded.
    EditBox* addBox(const char* name, Rectangle rect = Rectangle(10, 20, 300, 30)) {
        auto* box = new EditBox(name, rect);
        box->setProperty("font", "Mono");
        dataset->registerObjects(box);
        for (const ystr& type : {Event::TextChanged, Event::SubmitEditText, Event::FocusGained, Event::FocusLost})
            box->registerEvent(type, recordTo(events, std::string(name) + ":" + std::string(type)));
        return box;
    }
    std::vector<std::string> takeEvents() {
        dataset->processEvents();
        std::vector<std::string> out;
        out.swap(events);
        return out;
    }

    static void type(EditBox* box, const char* text) {
        for (char32_t c : ystr(text).toUtf32())
            box->handleChar(static_cast<unsigned int>(c));
    }
    static void press(EditBox* box, int key) {
        box->handleKeyDown(key);
        box->handleKeyUp(key);
    }
    // Presses keys with a modifier held.
    static void chord(EditBox* box, int modifier, std::initializer_list<int> keys) {
        box->handleKeyDown(modifier);
        for (int key : keys)
            press(box, key);
        box->handleKeyUp(modifier);
    }
    static float width(const char* font, const ystr& text) {
        return merok::renderer->getTextWidth(font, "[-]" + text);
    }

    yktypes::testing::TempDir dir;
    std::optional<yktypes::testing::WorkingDir> cwd;
    tarvoui::Dataset* dataset = nullptr;
    std::vector<std::string> events;
    std::vector<std::unique_ptr<EditBox>> boxes;
    vtypes::Vector2 savedCursor;
};

TEST_F(EditBoxTest, NewBoxDefaultsAndProperties) {
    EditBox* box = makeBox();
    EXPECT_EQ(box->getText(), "");
    EXPECT_EQ(box->getClassName(), "EditBox");
    EXPECT_FALSE(box->useFormatting);
    EXPECT_EQ(box->getProperty("horz_formatting"), "left");
    EXPECT_EQ(box->getProperty("vert_formatting"), "center");
    EXPECT_EQ(box->getProperty("background_color"), "000000FF");
    EXPECT_EQ(box->getProperty("selection_color"), "7F7F7FFF");
    EXPECT_EQ(box->getProperty("password_char"), ystr('\0'));
    const auto list = box->getPropertyDescriptions();
    const auto labelList = box->Label::getPropertyDescriptions();
    ASSERT_EQ(list.size(), labelList.size() + 11);
    EXPECT_EQ(list[labelList.size()].name, "max_length");
    EXPECT_EQ(list.back().name, "space_hack");

    std::unique_ptr<tarvoui::Object> made(tarvoui::createObject("EditBox", "e", Rectangle(0, 0, 10, 10)));
    EXPECT_EQ(made->getClassName(), "EditBox");

    const struct {
        const char* name;
        const char* value;
        const char* readBack;
    } cases[] = {
        {"max_length", "7", "7"},          {"max_length", "x", "0"},         {"password_char", "*#", "*"},
        {"filter", "abc", "abc"},          {"empty_text", "hint", "hint"},   {"multi_line", "TRUE", "1"},
        {"multi_line", "False", "0"},      {"selectable", "yes", "1"},       {"disabled_offset", "1", "1"},
        {"space_hack", "", "0"},           {"selection_color", "0x102030", "102030FF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        EXPECT_TRUE(box->setProperty(c.name, c.value));
        EXPECT_EQ(box->getProperty(c.name), c.readBack);
    }
    box->setProperty("password_char", "");
    EXPECT_EQ(box->passwordChar, 0);
}

TEST_F(EditBoxTest, CaretIndexAndItsDeprecatedName) {
    EditBox* box = makeBox();
    box->setText("hello");
    LogCapture log;
    EXPECT_TRUE(box->setProperty("caret_index", "9"));
    EXPECT_EQ(box->getProperty("caret_index"), "5");
    EXPECT_TRUE(box->setProperty("cursor_index", "2"));
    EXPECT_EQ(box->getProperty("cursor_index"), "2");
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"WARNING: 'cursor_index=' is deprecated. Use 'caret_index=' instead.",
                              "WARNING: 'cursor_index' is deprecated. Use 'caret_index' instead."}));
}

TEST_F(EditBoxTest, FilterAndMaximumLengthApplyToSetAndTypedText) {
    EditBox* box = makeBox();
    box->setProperty("filter", "0123456789");
    box->setText("a1b2\n3");
    EXPECT_EQ(box->getText(), "12\n3");
    box->setCaretIndex(4);
    type(box, "x7");
    EXPECT_EQ(box->getText(), "12\n37");
    type(box, "\n");  // newlines pass a set text, not typing
    EXPECT_EQ(box->getText(), "12\n37");

    EditBox* limited = makeBox();
    limited->setProperty("max_length", "5");
    limited->setText("abcdefg");
    EXPECT_EQ(limited->getText(), "abcde");
    limited->setCaretIndex(5);
    type(limited, "z");
    EXPECT_EQ(limited->getText(), "abcde");
    limited->setProperty("max_length", "3");
    EXPECT_EQ(limited->getText(), "abc");
    EXPECT_EQ(limited->getCaretIndex(), 3);
    limited->setProperty("max_length", "0");
    type(limited, "\xC3\xA9\xC3\xA9");  // counted in characters, not bytes
    EXPECT_EQ(limited->getText(), "abc\xC3\xA9\xC3\xA9");

    // Changing the filter filters the text already there.
    limited->setProperty("filter", "b\xC3\xA9");
    EXPECT_EQ(limited->getText(), "b\xC3\xA9\xC3\xA9");
    EXPECT_LE(limited->getCaretIndex(), 3);
}

TEST_F(EditBoxTest, TypingRaisesNoTextChangedButSettingTheTextDoes) {
    EditBox* box = addBox("e");
    box->setFocused(true);
    takeEvents();
    type(box, "ab");
    press(box, Backspace);
    EXPECT_TRUE(takeEvents().empty());
    box->setProperty("text", "xyz");
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"e:TextChanged"}));
    EXPECT_EQ(box->getCaretIndex(), 1);  // kept: it fits the new text
}

struct EditCase {
    const char* text;
    int caret;
    std::vector<std::pair<int, std::vector<int>>> keys;  // a modifier (0: none) and the keys pressed under it
    const char* expectedText;
    int expectedCaret;
    int expectedCount;
};

TEST_F(EditBoxTest, CaretWordMovesDeletesAndSelection) {
    const EditCase cases[] = {
        {"ab  cd", 6, {{Ctrl, {Left}}}, "ab  cd", 4, 0},
        {"ab  cd", 6, {{Ctrl, {Left, Left}}}, "ab  cd", 0, 0},
        {"ab  cd", 0, {{Ctrl, {Right}}}, "ab  cd", 4, 0},
        {"ab\ncd", 3, {{Ctrl, {Left}}}, "ab\ncd", 2, 0},
        {"ab \ncd", 4, {{Ctrl, {Left}}}, "ab \ncd", 3, 0},
        {"ab\ncd", 2, {{Ctrl, {Right}}}, "ab\ncd", 3, 0},
        {"ab \ncd", 0, {{Ctrl, {Right}}}, "ab \ncd", 4, 0},
        {"ab\ncd", 1, {{Ctrl, {Right}}}, "ab\ncd", 2, 0},
        {"one two", 7, {{Ctrl, {Backspace}}}, "one ", 4, 0},
        {"one two", 0, {{Ctrl, {Delete}}}, "two", 0, 0},
        {"one two", 3, {{0, {Backspace, Delete}}}, "ontwo", 2, 0},
        {"abc", 0, {{0, {Backspace}}}, "abc", 0, 0},
        {"abc", 3, {{0, {Delete, Right}}}, "abc", 3, 0},
        {"ab\ncd", 4, {{0, {Home}}}, "ab\ncd", 0, 0},
        {"ab\ncd", 1, {{0, {End}}}, "ab\ncd", 5, 0},
        {"ab\ncd", 1, {{0, {Up}}}, "ab\ncd", 0, 0},  // single line: Up and Down go to the ends
        {"ab\ncd", 1, {{0, {Down}}}, "ab\ncd", 5, 0},
        {"abcdef", 0, {{Shift, {Right, Right, Right}}}, "abcdef", 3, -3},
        {"abcdef", 0, {{Shift, {Right, Right, Right}}, {0, {Left}}}, "abcdef", 2, 0},
        {"abcdef", 5, {{Shift, {Left, Left}}, {Shift, {Right}}}, "abcdef", 4, 1},
        {"abcdef", 1, {{Shift, {End}}, {0, {Backspace}}}, "a", 1, 0},
        {"abcdef", 4, {{Shift, {Home}}, {0, {Delete}}}, "ef", 0, 0},
        {"abcdef", 3, {{Ctrl, {KeyA}}}, "abcdef", 6, -6},
        {"one two", 7, {{Ctrl, {Shift}}, {Shift, {Left}}}, "one two", 6, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " from " + std::to_string(c.caret));
        EditBox* box = makeBox();
        box->setProperty("selectable", "1");
        box->setText(c.text);
        box->setCaretIndex(c.caret);
        for (const auto& [modifier, keys] : c.keys) {
            if (modifier)
                box->handleKeyDown(modifier);
            for (int key : keys)
                press(box, key);
            if (modifier)
                box->handleKeyUp(modifier);
        }
        EXPECT_EQ(box->getText(), c.expectedText);
        EXPECT_EQ(box->getCaretIndex(), c.expectedCaret);
        EXPECT_EQ(box->getSelectionCount(), c.expectedCount);
    }
}

TEST_F(EditBoxTest, SelectionNeedsSelectableAndTypingReplacesIt) {
    EditBox* box = makeBox();
    box->setText("abcdef");
    chord(box, Ctrl, {KeyA});
    EXPECT_EQ(box->getCaretIndex(), 6);
    EXPECT_EQ(box->getSelectionCount(), 0);
    chord(box, Shift, {Left, Left});
    EXPECT_EQ(box->getSelectionCount(), 0);

    box->setProperty("selectable", "1");
    chord(box, Shift, {Left, Left});
    type(box, "XY");
    EXPECT_EQ(box->getText(), "abXYef");
    // Ctrl with a typed "a" is the select-all chord, never a character.
    box->handleKeyDown(Ctrl);
    type(box, "aA");
    EXPECT_EQ(box->getText(), "abXYef");
    // Releasing Alt also ends Ctrl: a plain Left again.
    box->handleKeyUp(Alt);
    box->setCaretIndex(6);
    press(box, Left);
    EXPECT_EQ(box->getCaretIndex(), 5);
    // A programmatic text clamps the selection to it.
    box->setCaretIndex(0);
    chord(box, Shift, {End});
    box->setText("ab");
    EXPECT_EQ(box->getCaretIndex(), 2);
    EXPECT_EQ(box->getSelectionCount(), -2);
}

TEST_F(EditBoxTest, EnterSubmitsAndInsertsANewlineOnlyInAMultiLineBox) {
    EditBox* single = addBox("s");
    single->setFocused(true);
    type(single, "ab");
    press(single, Enter);
    EXPECT_EQ(single->getText(), "ab");
    auto raised = takeEvents();
    ASSERT_FALSE(raised.empty());
    EXPECT_EQ(raised.back(), "s:SubmitEditText");

    EditBox* multi = addBox("m");
    multi->setProperty("multi_line", "1");
    multi->setFocused(true);
    type(multi, "ab");
    press(multi, Enter);
    type(multi, "c");
    EXPECT_EQ(multi->getText(), "ab\nc");
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"s:FocusLost", "m:FocusGained", "m:SubmitEditText"}));
}

TEST_F(EditBoxTest, KeysAndCharactersReachOnlyTheFocusedBox) {
    EditBox* first = addBox("a");
    EditBox* second = addBox("b", Rectangle(10, 60, 300, 30));
    first->setText("x");
    type(first, "yz");
    press(first, Home);
    EXPECT_EQ(first->getText(), "x");
    EXPECT_EQ(first->getCaretIndex(), 0);
    // Modifier presses are ignored too.
    first->handleKeyDown(Shift);
    EXPECT_FALSE(first->shiftDown);

    const int startsBefore = window.textInputStarts;
    first->setFocused(true);
    EXPECT_EQ(window.textInputStarts, startsBefore + 1);
    EXPECT_EQ(window.keyboardShows, 1);
    type(first, "yz");
    type(second, "q");
    EXPECT_EQ(first->getText(), "yzx");
    EXPECT_EQ(second->getText(), "");

    second->setFocused(true);
    EXPECT_EQ(window.textInputStarts, startsBefore + 2);
    type(first, "w");
    type(second, "q");
    EXPECT_EQ(first->getText(), "yzx");
    EXPECT_EQ(second->getText(), "q");
    // A character the font lacks is dropped.
    type(second, "\xE4\xB8\xAD");
    EXPECT_EQ(second->getText(), "q");
}

// Caret and click positions on "Wil lm" in a monospace and a proportional font. The caret stands at the
// width of the text before it: the advances of all but its last character, plus how far that one's glyph
// reaches. A click picks the boundary nearest to it within the character it lands on.
struct FontPositions {
    const char* font;
    std::vector<float> caretX;                 // for carets 0 to 6
    std::vector<std::pair<float, int>> clicks;  // box x -> caret
};

TEST_F(EditBoxTest, CaretPositionsAndClicksInMonospaceAndProportionalFonts) {
    const FontPositions cases[] = {
        // Every advance is 8; most glyphs reach 12, W 13 and the space 8.
        {"Mono",
         {0, 13, 20, 28, 32, 44, 52},
         {{1, 0}, {5, 1}, {11, 1}, {13, 2}, {27, 3}, {30, 4}, {45, 6}, {100, 6}}},
        // W is wide, i, l and the space narrow, m wide again.
        {"Sans",
         {0, 18, 21, 25, 26, 33, 47},
         {{3, 0}, {8, 1}, {15, 1}, {17, 2}, {21, 3}, {25, 4}, {29, 5}, {36, 5}, {38, 6}, {100, 6}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.font);
        EditBox* box = makeBox(c.font, Rectangle(0, 0, 400, 30));
        box->setText("Wil lm");
        for (int i = 0; i <= 6; ++i) {
            box->setCaretIndex(i);
            box->update(0.0f);
            // One line of 20 in a box of 30, centred with the descender of 4 below it: y is 3.
            EXPECT_EQ(box->caretRect, Rectangle(c.caretX[i], 3, 1, lineHeight)) << i;
        }
        for (const auto& [x, caret] : c.clicks) {
            SCOPED_TRACE(x);
            tarvoui::setCursorPosition(vtypes::Vector2(x, 15));
            ASSERT_TRUE(box->handleMouseDown(1));
            EXPECT_EQ(box->getCaretIndex(), caret);
            box->handleMouseUp(1);
        }
    }
}

TEST_F(EditBoxTest, AlignmentsPlaceTheCaret) {
    // "abcd" in the monospace font is 36 wide, "ab" 20; a box of 200 x 60, lines of 20 with a descender of 4.
    const struct {
        const char* horz;
        const char* vert;
        const char* text;
        float x;
        float y;
    } cases[] = {
        {"left", "top", "abcd", 20, 0},
        {"right", "bottom", "abcd", 164 + 20 - 1, 36},
        {"center", "center", "abcd", 82 + 20, 18},
        {"left_wrapped", "top", "abcd", 20, 0},
        {"left", "top", "", 0, 0},
        {"right", "bottom", "", 199, 36},
        {"center", "center", "", 100, 18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.horz) + " " + c.vert + " '" + c.text + "'");
        EditBox* box = makeBox("Mono", Rectangle(0, 0, 200, 60));
        box->setProperty("horz_formatting", c.horz);
        box->setProperty("vert_formatting", c.vert);
        box->setText(c.text);
        box->setCaretIndex(2);
        box->update(0.0f);
        EXPECT_EQ(box->caretRect, Rectangle(c.x, c.y, 1, lineHeight));
    }
}

TEST_F(EditBoxTest, OverflowingTextScrollsInLineHeightSteps) {
    EditBox* box = makeBox("Mono", Rectangle(0, 0, 100, 30));
    std::vector<int> scrolls;
    for (int i = 0; i < 20; ++i) {
        type(box, "0");
        box->update(0.0f);
        scrolls.push_back(box->scrollX);
        // The caret keeps one line height from the right edge, and never leaves the box on the left.
        EXPECT_LE(box->caretRect.x + lineHeight, 100.0f) << i;
        EXPECT_GE(box->caretRect.x, 0.0f) << i;
        EXPECT_FLOAT_EQ(box->caretRect.x, 8 * (i + 1) + 4 + box->scrollX * lineHeight) << i;
        EXPECT_FLOAT_EQ(box->textOffset.x, box->scrollX * lineHeight);
    }
    // The caret after n characters stands at 8 n + 4 (advances of 8, the last glyph reaching 12); past 80
    // it takes the text one more line height (20) to the left.
    const std::vector<int> expected = {0, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1, -1, -2, -2, -3, -3, -3, -4, -4, -5};
    EXPECT_EQ(scrolls, expected);
    // Back to the start: the scroll returns to 0 and never goes above it.
    press(box, Home);
    box->update(0.0f);
    EXPECT_EQ(box->scrollX, 0);
    press(box, Left);
    box->update(0.0f);
    EXPECT_EQ(box->scrollX, 0);
    // Moving left a little scrolls back only as far as the caret needs.
    press(box, End);
    box->update(0.0f);
    const int atEnd = box->scrollX;
    for (int i = 0; i < 6; ++i)
        press(box, Left);
    box->update(0.0f);
    EXPECT_GE(box->caretRect.x, lineHeight);
    EXPECT_GT(box->scrollX, atEnd);

    // A wrapped box and one with the offset disabled never scroll across.
    for (const char* property : {"horz_formatting", "disabled_offset"}) {
        EditBox* fixed = makeBox("Mono", Rectangle(0, 0, 100, 30));
        fixed->setProperty(property, std::string(property) == "disabled_offset" ? "1" : "left_wrapped");
        type(fixed, "00000000000000000000");
        fixed->update(0.0f);
        EXPECT_EQ(fixed->scrollX, 0) << property;
    }
}

TEST_F(EditBoxTest, MultiLineUpAndDownKeepTheColumnAndScrollByLines) {
    EditBox* box = makeBox("Mono", Rectangle(0, 0, 200, 50));
    box->setProperty("multi_line", "1");
    box->setProperty("vert_formatting", "top");
    box->setText("abc\nde\nfghij");
    box->setCaretIndex(12);
    box->update(0.0f);
    const struct {
        int key;
        int caret;
    } moves[] = {
        // The caret stands where the last glyph before it ends (advances of 8, glyphs reaching 12), and a
        // vertical move finds the character under that x on the next line.
        {Up, 6},     // x 44: past the end of the shorter line above
        {Up, 3},     // x 20: the middle of "c"
        {Up, 0},     // the first line: to the start
        {Right, 1},  // x 12
        {Down, 6},   // the middle of "e"
        {Down, 10},  // x 20: the middle of "h"
        {Down, 12},  // the last line: to the end
        {Home, 0},   // Home and End take the whole text
        {End, 12},
    };
    for (const auto& move : moves) {
        press(box, move.key);
        box->update(0.0f);
        EXPECT_EQ(box->getCaretIndex(), move.caret) << move.key;
    }

    // Three lines do not fit in 50 pixels: the caret on the last line scrolls the text up by whole lines.
    EXPECT_LT(box->scrollY, 0);
    EXPECT_FLOAT_EQ(box->textOffset.y, box->scrollY * lineHeight);
    EXPECT_LE(box->caretRect.y + lineHeight, 50.0f);
    press(box, Home);
    box->update(0.0f);
    EXPECT_EQ(box->scrollY, 0);
    EXPECT_FLOAT_EQ(box->caretRect.y, 0.0f);
    // The caret on the line after a final newline.
    box->setText("ab\n");
    box->setCaretIndex(3);
    box->update(0.0f);
    EXPECT_FLOAT_EQ(box->caretRect.x, 0.0f);
    EXPECT_FLOAT_EQ(box->caretRect.y - box->scrollY * lineHeight, lineHeight);
    box->setCaretIndex(2);
    box->update(0.0f);
    EXPECT_FLOAT_EQ(box->caretRect.y - box->scrollY * lineHeight, 0.0f);
}

TEST_F(EditBoxTest, SelectionRectanglesCoverTheSelectedText) {
    EditBox* box = makeBox("Mono", Rectangle(0, 0, 300, 80));
    box->setProperty("selectable", "1");
    box->setProperty("multi_line", "1");
    box->setProperty("vert_formatting", "top");
    box->setText("abcd\nef\nghij");
    box->setCaretIndex(1);
    chord(box, Shift, {Right, Right});
    box->update(0.0f);
    ASSERT_EQ(box->selectionRects.size(), 1u);
    // From where "a" ends (12) to where "c" ends (28).
    EXPECT_EQ(box->selectionRects[0], Rectangle(12, 0, 16, lineHeight));

    // From "c" on the first line to "h" on the third: the rest of the first, the whole second, the start
    // of the third.
    box->setCaretIndex(2);
    box->setSelectionCount(0);
    chord(box, Shift, {Down, Down});
    box->update(0.0f);
    EXPECT_EQ(box->getCaretIndex(), 11);
    EXPECT_EQ(box->getSelectionCount(), -9);
    ASSERT_EQ(box->selectionRects.size(), 3u);
    EXPECT_EQ(box->selectionRects[0], Rectangle(20, 0, 16, lineHeight));  // "abcd" is 36 wide
    EXPECT_EQ(box->selectionRects[1], Rectangle(0, lineHeight, 20, lineHeight));
    EXPECT_EQ(box->selectionRects[2], Rectangle(0, 2 * lineHeight, 28, lineHeight));

    // Drawn in the selection colour.
    const auto selectionFills = [&] {
        renderSystem.calls.clear();
        box->draw();
        int fills = 0;
        for (const auto& call : renderSystem.calls)
            if (call.name == "renderPlainTinted" && call.color == tarvo::Color(127, 127, 127, 255))
                ++fills;
        return fills;
    };
    EXPECT_EQ(selectionFills(), 3);

    // Scrolled: the rectangles move with the text.
    box->setProperty("multi_line", "0");
    box->setText("0123456789012345678901234567890123456789");
    box->setCaretIndex(0);
    box->setSelectionCount(0);
    chord(box, Shift, {End, Left});
    box->update(0.0f);
    ASSERT_EQ(box->selectionRects.size(), 1u);
    EXPECT_LT(box->scrollX, 0);
    EXPECT_FLOAT_EQ(box->selectionRects[0].x + box->selectionRects[0].w, box->caretRect.x);
    EXPECT_FLOAT_EQ(box->selectionRects[0].x, box->scrollX * lineHeight);
    EXPECT_EQ(selectionFills(), 1);  // clipped to the box, still drawn
}

TEST_F(EditBoxTest, MouseSelectionKeepsTheAnchorWhereThePressBegan) {
    EditBox* box = addBox("e", Rectangle(10, 20, 300, 30));
    box->setProperty("selectable", "1");
    box->setText("abcdefgh");
    const float w = 8;  // the advance of the monospace font
    tarvoui::setCursorPosition(vtypes::Vector2(10 + 2 * w + 1, 30));
    ASSERT_TRUE(box->onMouseDown(1));
    EXPECT_TRUE(box->isFocused());
    EXPECT_EQ(box->getCaretIndex(), 2);
    EXPECT_EQ(window.keyboardShows, 1);  // the focus comes before the selection starts
    tarvoui::setCursorPosition(vtypes::Vector2(10 + 5 * w + 1, 31));
    box->update(0.1f);
    EXPECT_EQ(box->getCaretIndex(), 5);
    EXPECT_EQ(box->getSelectionCount(), -3);
    tarvoui::setCursorPosition(vtypes::Vector2(10 + 1 * w + 1, 31));
    box->update(0.1f);
    EXPECT_EQ(box->getCaretIndex(), 1);
    EXPECT_EQ(box->getSelectionCount(), 1);
    EXPECT_FLOAT_EQ(box->blinkTimer, 0.0f);  // stands still during the selection
    ASSERT_TRUE(box->onMouseUp(1));
    EXPECT_EQ(window.keyboardShows, 2);
    EXPECT_FALSE(box->mouseSelecting);

    // A press outside drops the selection and is not taken.
    tarvoui::setCursorPosition(vtypes::Vector2(500, 500));
    EXPECT_FALSE(box->handleMouseDown(1));
    EXPECT_EQ(box->getSelectionCount(), 0);
}

TEST_F(EditBoxTest, PasswordBoxDrawsAndLaysOutTheMask) {
    EditBox* box = makeBox("Sans", Rectangle(0, 0, 300, 30));
    box->setProperty("password_char", "*");
    box->setText("WWWii");
    EXPECT_EQ(box->getProperty("text"), "WWWii");
    box->setCaretIndex(3);
    box->update(0.0f);
    EXPECT_FLOAT_EQ(box->caretRect.x, width("Sans", "***"));

    // Five asterisks are drawn: as many glyphs as a label of five asterisks.
    const auto drawnVertices = [&](tarvoui::Object* object) {
        renderSystem.calls.clear();
        object->draw();
        std::size_t vertices = 0;
        for (const auto& call : renderSystem.texturedDraws())
            vertices += call.textured.size();
        return vertices;
    };
    EditBox* plain = makeBox("Sans", Rectangle(0, 0, 300, 30));
    plain->setText("*****");
    EXPECT_EQ(drawnVertices(box), drawnVertices(plain));
    EXPECT_EQ(box->getText(), "WWWii");

    // A click lands under the drawn asterisks.
    const float star = width("Sans", "**") - width("Sans", "*");
    tarvoui::setCursorPosition(vtypes::Vector2(star * 3.2f, 15));
    box->handleMouseDown(1);
    EXPECT_EQ(box->getCaretIndex(), 3);
    tarvoui::setCursorPosition(vtypes::Vector2(star * 3.8f, 15));
    box->handleMouseDown(1);
    EXPECT_EQ(box->getCaretIndex(), 4);
}

TEST_F(EditBoxTest, NarrowPasswordBoxLogsNoTraceOfTheTypedText) {
    const auto typeInto = [&](EditBox* box) {
        LogCapture log;
        type(box, "hunter2");
        box->update(0.0f);
        box->draw();
        press(box, Left);
        box->update(0.0f);
        box->draw();
        return log.messages();
    };
    // Narrower than one character: the layout warns that the text does not fit.
    EditBox* control = makeBox("Mono", Rectangle(0, 0, 4, 30));
    bool plainLogged = false;
    for (const std::string& message : typeInto(control))
        plainLogged = plainLogged || message.find("hunter") != std::string::npos;
    ASSERT_TRUE(plainLogged);

    EditBox* box = makeBox("Mono", Rectangle(0, 0, 4, 30));
    box->setProperty("password_char", "*");
    const auto messages = typeInto(box);
    EXPECT_FALSE(messages.empty());
    const std::string typed = "hunter2";
    for (const std::string& message : messages) {
        for (size_t i = 0; i + 2 <= typed.size(); ++i)
            EXPECT_EQ(message.find(typed.substr(i, 2)), std::string::npos) << message;
        const std::string prefix = "String does not fit in rect: ";
        if (message.rfind(prefix, 0) == 0) {
            EXPECT_EQ(message.find_first_not_of('*', prefix.size()), std::string::npos) << message;
        }
    }
    EXPECT_EQ(box->getText(), "hunter2");
}

TEST_F(EditBoxTest, EmptyTextShowsUntilTheBoxHasTheFocus) {
    EditBox* box = addBox("e");
    EXPECT_TRUE(box->setProperty("empty_text_key", "hint"));
    EXPECT_EQ(box->getEmptyText(), "type here");
    tarvoui::setLocalization("de");
    box->notifyEvent(Event::LocalizationChanged, nullptr);
    EXPECT_EQ(box->getEmptyText(), "hier tippen");

    const auto glyphDraws = [&] {
        renderSystem.calls.clear();
        box->draw();
        return renderSystem.texturedDraws().size();
    };
    EXPECT_GT(glyphDraws(), 0u);
    box->setFocused(true);
    box->update(0.0f);
    EXPECT_EQ(glyphDraws(), 0u);
    EXPECT_EQ(box->getText(), "");
}

TEST_F(EditBoxTest, CaretBlinksAndRestartsShownOnEveryEdit) {
    EditBox* box = addBox("e");
    box->setText("ab");
    box->setFocused(true);
    const auto caretOutlines = [&] {
        renderSystem.calls.clear();
        box->draw();
        int count = 0;
        for (const auto& call : renderSystem.calls)
            if (call.name == "renderPlainTinted" && call.op == static_cast<int>(tarvo::RenderOperation::LineStrip))
                ++count;
        return count - 1;  // the background's outline
    };
    box->update(0.1f);
    EXPECT_EQ(caretOutlines(), 1);
    box->update(0.2f);  // 0.6 of the cycle
    EXPECT_EQ(caretOutlines(), 0);
    type(box, "c");
    EXPECT_EQ(caretOutlines(), 1);
    box->update(0.25f);
    box->update(0.25f);  // a whole cycle later it shows again
    EXPECT_EQ(caretOutlines(), 1);
    box->setFocused(false);
    EXPECT_EQ(caretOutlines(), 0);
}

TEST_F(EditBoxTest, LowMultiLineBoxWarnsOnce) {
    EditBox* box = makeBox("Mono", Rectangle(0, 0, 100, 15));
    box->setProperty("multi_line", "1");
    LogCapture log;
    box->draw();
    box->draw();
    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("EditBox 'edit' height (15) is smaller than the minimum needed line height (24)"),
              std::string::npos);
    EXPECT_NE(messages[0].find("for the given font 'Mono' when using multi-line!"), std::string::npos);

    // The warning names the box's font setting: empty for the default font.
    EditBox* plain = makeBox("", Rectangle(0, 0, 100, 15));
    plain->setProperty("multi_line", "1");
    LogCapture plainLog;
    plain->draw();
    ASSERT_EQ(plainLog.messages().size(), 1u);
    EXPECT_NE(plainLog.messages()[0].find("for the given font '' when using multi-line!"), std::string::npos);
}

}  // namespace

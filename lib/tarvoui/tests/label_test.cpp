// Labels, the coloured quad and the callback object: properties, text and key states with their events,
// a change of language, and what they draw.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "merok/renderer.h"
#include "merokttf/fontttf.h"
#include "merokttf/merokttf.h"
#include "tarvoui/coloredquad.h"
#include "tarvoui/dataset.h"
#include "tarvoui/label.h"
#include "tarvoui/testing/uitesting.h"
#include "yktypes/exceptions.h"
#include "yktypes/testing/logcapture.h"
#include "yktypes/testing/tempdir.h"

namespace {

using tarvo::Color;

// The plain tinted draws of one kind: filled boxes are triangle strips, outlines line strips.
std::vector<recording::Call> plainDraws(const recording::RecordingRenderSystem& system, tarvo::RenderOperation op) {
    // The name is checked along with op because other recorded calls use op for something else,
    // such as the blend mode in setTextureBlendMode. The result holds copies in draw order, so it
    // stays usable after the recorder is cleared.
    std::vector<recording::Call> out;
    for (const auto& call : system.calls)
        if (call.name == "renderPlainTinted" && call.op == static_cast<int>(op))
            out.push_back(call);
    return out;
}
std::vector<recording::Call> fills(const recording::RecordingRenderSystem& system) {
    return plainDraws(system, tarvo::RenderOperation::TriangleStrip);
}
std::vector<recording::Call> outlines(const recording::RecordingRenderSystem& system) {
    return plainDraws(system, tarvo::RenderOperation::LineStrip);
}
using tarvoui::Event;
using tarvoui::Label;
using tarvoui::testing::recordTo;
using vtypes::Rectangle;
using yktypes::testing::LogCapture;

// Loads a small dataset with English and German texts from a temporary directory and checks labels
// against it. Text and key change at once on the label, while the change events wait until
// takeEvents runs the dataset's queue. The drawing tests clear the recorder, draw, and then
// inspect the recorded calls.
class LabelTest : public tarvoui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The language is chosen before load, so that the first lookups give the English texts.
        tarvoui::setLocalization("en");
        dir.write("d/d.dts", "<Dataset/>");
        // The key "greet" differs between the languages and "bye" is the same in both, so a test
        // can tell a reread that changes the text from one that does not.
        dir.write("d/texts/en/t.txt", "greet\n{\nhello\n}\nbye\n{\nbye\n}\n");
        dir.write("d/texts/de/t.txt", "greet\n{\nhallo\n}\nbye\n{\nbye\n}\n");
        // The dataset path is relative, so the working directory has to be entered before the
        // dataset is built and loaded.
        cwd.emplace(dir.path);
        dataset = new tarvoui::Dataset("d/d.dts", "");
        dataset->load();
    }
    void TearDown() override {
        // The working directory is left here, before the base class tears down and before dir is
        // destroyed with the fixture.
        cwd.reset();
        UiTest::TearDown();
    }

    // Registers the label with the dataset, without which its events would have no queue for
    // takeEvents to run. Recorded entries carry the label's name, as in "keyed:TextChanged", so
    // labels in one test can be told apart.
    Label* addLabel(const char* name) {
        auto* label = new Label(name, Rectangle(10, 20, 100, 40));
        dataset->registerObjects(label);
        for (const ystr& type : {Event::TextChanged, Event::TextKeyChanged})
            label->registerEvent(type, recordTo(events, std::string(name) + ":" + std::string(type)));
        return label;
    }
    std::vector<std::string> takeEvents() {
        dataset->processEvents();
        std::vector<std::string> out;
        out.swap(events);
        return out;
    }

    yktypes::testing::TempDir dir;
    std::optional<yktypes::testing::WorkingDir> cwd;
    tarvoui::Dataset* dataset = nullptr;
    std::vector<std::string> events;
};

TEST_F(LabelTest, NewLabelDefaults) {
    Label label("title", Rectangle(0, 0, 100, 20));
    // The initial text is built from the object's name, which the event test below relies on.
    EXPECT_EQ(label.getText(), "Label: title");
    EXPECT_EQ(label.getClassName(), "Label");
    EXPECT_EQ(label.getProperty("horz_formatting"), "center_wrapped");
    EXPECT_EQ(label.getProperty("vert_formatting"), "center");
    EXPECT_EQ(label.getProperty("text_color"), "FFFFFFFF");
    EXPECT_EQ(label.getProperty("background_color"), "00000000");
    EXPECT_EQ(label.getProperty("effect"), "none");
    EXPECT_EQ(label.getProperty("text_offset"), "0.000000,0.000000");
    EXPECT_EQ(label.debugColor, Color(0, 127, 255, 32));
    // Object's list, then the label's eleven.
    const auto list = label.getPropertyDescriptions();
    const auto objectList = tarvoui::Object::propertyDescriptions();
    // Object's properties come first, so the label's own begin at index objectList.size(). A new
    // property changes the 11, and one added at either end of the label's list also changes a name
    // checked below.
    ASSERT_EQ(list.size(), objectList.size() + 11);
    EXPECT_EQ(list[objectList.size()].name, "font");
    EXPECT_EQ(list.back().name, "background_color");
}

TEST_F(LabelTest, PropertiesReadBackOrAreRefusedWithTheirWarning) {
    // The read-back is checked even when a value is refused, because a refusal can still leave a
    // trace: "shadow:0x000000" returns false but switches the effect to shadow without a colour.
    // Six-digit colours get full alpha, so "102030" reads back as "102030FF". A null warning means
    // that nothing may be logged.
    const struct {
        const char* name;
        const char* value;
        bool taken;
        const char* readBack;
        const char* warning;
    } cases[] = {
        {"effect", "", true, "none", nullptr},
        {"effect", "glow", false, "none", "WARNING: 'effect=' does not support value 'glow'."},
        {"effect", "shadow:0x000000", false, "shadow", "WARNING: 'effect=' is using invalid color modifier '0x000000'."},
        {"effect", "border:FF000080", true, "border:FF000080", nullptr},
        {"effect", "shadow:FF0000", true, "shadow:FF0000FF", nullptr},
        {"effect", "border:ff0000:junk", true, "border:FF0000FF", nullptr},
        {"horz_formatting", "top", false, "center_wrapped", "WARNING: 'horz_formatting=' does not support value 'top'."},
        {"horz_formatting", "justified", true, "justified", nullptr},
        {"vert_formatting", "left", false, "center", "WARNING: 'vert_formatting=' does not support value 'left'."},
        {"vert_formatting", "bottom", true, "bottom", nullptr},
        {"text_color", "0x11223344", true, "11223344", nullptr},
        {"background_color", "102030", true, "102030FF", nullptr},
        {"text_offset", "1.5,-2", true, "1.500000,-2.000000", nullptr},
        {"text_offset_x", "3", true, "3.000000", nullptr},
        {"font", "DejaVu", true, "DejaVu", nullptr},
        {"no_such_property", "1", false, "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        // A fresh label for each row keeps the defaults in place, so a refused value is compared
        // with the default and not with an earlier row's value.
        Label label("l", Rectangle(0, 0, 10, 10));
        LogCapture log("tarvoui");
        EXPECT_EQ(label.setProperty(c.name, c.value), c.taken);
        EXPECT_EQ(label.getProperty(c.name), c.readBack);
        EXPECT_EQ(log.messages(), c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
    }

    Label label("l", Rectangle(0, 0, 10, 10));
    label.setHorzFormatting(0);  // stored through the accessor: no horizontal name
    EXPECT_EQ(label.getProperty("horz_formatting"), "");
    // An unreadable colour throws instead of returning false, and the old colour stays.
    EXPECT_THROW(label.setProperty("text_color", "red"), yktypes::exception);
    EXPECT_EQ(label.getProperty("text_color"), "FFFFFFFF");
    EXPECT_TRUE(label.setProperty("x", "5"));  // Object's properties first
    EXPECT_EQ(label.getProperty("x"), "5.000000");
}

TEST_F(LabelTest, TextAndKeyStatesRaiseTheirEvents) {
    Label* label = addLabel("l");
    // This equals the default text of a label named "l", so setting it is no change and raises
    // nothing.
    label->setText("Label: l");
    EXPECT_TRUE(takeEvents().empty());

    label->setTextKey("greet");
    // The text is looked up as soon as the key is set. Just the events wait for the queue.
    EXPECT_EQ(label->getText(), "hello");
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"l:TextChanged", "l:TextKeyChanged"}));
    // Setting the key it already has returns false and queues nothing, which the empty list after
    // the next setText also shows.
    EXPECT_FALSE(label->trySetTextKey("greet"));

    label->setText("hello");  // the same text: no event, but the key is gone
    EXPECT_EQ(label->getTextKey(), "");
    EXPECT_TRUE(takeEvents().empty());
    EXPECT_TRUE(label->setProperty("text_key", "greet"));
    // The text was already "hello", so the lookup changes nothing and the key event comes alone.
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"l:TextKeyChanged"}));
    EXPECT_TRUE(label->trySetTextKey("bye"));
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"l:TextChanged", "l:TextKeyChanged"}));
}

TEST_F(LabelTest, ANewLanguageRereadsKeyedLabelsOnly) {
    Label* keyed = addLabel("keyed");
    Label* plain = addLabel("plain");
    Label* same = addLabel("same");
    keyed->setTextKey("greet");
    same->setTextKey("bye");
    plain->setText("greet");
    // Drops the events of the setup, so the list below holds just what the change of language
    // caused.
    takeEvents();

    // Goes from "hello" to "hallo" for keyed and from "bye" to "bye" for same, so one TextChanged
    // is raised. The text of plain looks like a key but was set as text, so it stays. No key
    // changes, hence no TextKeyChanged.
    tarvoui::setLocalization("de");
    EXPECT_EQ(keyed->getText(), "hallo");
    EXPECT_EQ(keyed->getTextKey(), "greet");
    EXPECT_EQ(plain->getText(), "greet");
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"keyed:TextChanged"}));
}

TEST_F(LabelTest, DisabledLabelDimsItsBoxAndOutline) {
    Label* label = addLabel("l");
    // An empty text leaves the box and its outline as the only things drawn.
    label->setText("");
    label->setProperty("background_color", "000000FF");
    label->setProperty("text_color", "FF8000FF");
    label->setEnabled(false);
    renderSystem.calls.clear();
    label->draw();
    const auto filled = fills(renderSystem);
    const auto outlined = outlines(renderSystem);
    ASSERT_EQ(filled.size(), 1u);
    ASSERT_EQ(outlined.size(), 1u);
    // Disabling halves the alpha, 255 to 127 with the fraction cut, and leaves red, green and blue
    // alone.
    EXPECT_EQ(filled[0].color, Color(0, 0, 0, 127));
    EXPECT_EQ(outlined[0].color, Color(255, 128, 0, 127));
    EXPECT_TRUE(renderSystem.texturedDraws().empty());  // an empty text draws no glyphs

    label->setProperty("use_disabled_alpha", "0");
    // A fully transparent background is skipped altogether instead of being drawn with alpha 0.
    label->setProperty("background_color", "00000000");
    renderSystem.calls.clear();
    label->draw();
    EXPECT_TRUE(fills(renderSystem).empty());
}

TEST_F(LabelTest, TextIsTintedByTheObjectColourAndFormattingCanBeTurnedOff) {
    // A real font is needed for glyph draws to reach the recorder, and the renderer must exist
    // before the font is registered with it.
    merok::init();
    merokttf::init();
    merok::renderer->registerFont(
        new merokttf::FontTtf("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "DejaVu", 16.0f, 1.0f, 20.0f), true);
    Label* label = addLabel("l");
    label->setProperty("font", "DejaVu");
    label->setProperty("text_color", "FF0000FF");
    label->setColor(Color(128, 128, 128, 255));

    // Sums the vertices of the glyph draws as a measure of how many glyphs appear. The calls of
    // the last draw stay in the recorder, and the colour loop below reads them.
    const auto drawnVertices = [&](const char* text, bool formatting) {
        label->setText(text);
        label->useFormatting = formatting;
        renderSystem.calls.clear();
        label->draw();
        std::size_t vertices = 0;
        for (const auto& call : renderSystem.texturedDraws())
            vertices += call.textured.size();
        return vertices;
    };
    // Stops the test if no glyph is drawn, since the colour loop would then pass without checking
    // anything.
    ASSERT_GT(drawnVertices("ab", true), 0u);
    for (const auto& call : renderSystem.texturedDraws())
        EXPECT_EQ(call.color, Color(128, 0, 0, 255));  // the object colour times the text colour

    // Without formatting the tag is drawn as it stands: five glyphs, like any five letters.
    EXPECT_EQ(drawnVertices("[s]ab", false), drawnVertices("xsyab", true));
    // With formatting on, "[s]" is read as a tag and not drawn as three letters, so the count
    // differs.
    EXPECT_NE(drawnVertices("[s]ab", true), drawnVertices("xsyab", true));
    merok::destroy();
    merokttf::destroy();
}

TEST_F(LabelTest, ColoredQuadInheritsAlphaAndIgnoresDisabling) {
    auto* root = new tarvoui::Object("root", Rectangle(0, 0, 200, 200));
    auto* quad = new tarvoui::ColoredQuad("quad", Rectangle(10, 10, 50, 50));
    root->attachChild(quad);
    dataset->registerObjects(root);
    root->setAlpha(128);
    quad->setColor(Color(10, 20, 30, 128));
    quad->setEnabled(false);
    renderSystem.calls.clear();
    root->draw();
    const auto filled = fills(renderSystem);
    ASSERT_EQ(filled.size(), 1u);
    // The two alphas multiply: 128 * 128 / 255 is 64.25, cut to 64. If disabling counted here, the
    // result would be about half of that.
    EXPECT_EQ(filled[0].color, Color(10, 20, 30, 64));
}

// The callbacks below capture nothing, so they reach the test's local log through this pointer. It
// is reset at the end because the log dies with the test.
std::vector<std::string>* callbackLog = nullptr;

TEST_F(LabelTest, CallbackObjectRunsItsUpdateBeforeItsAnimators) {
    std::vector<std::string> log;
    callbackLog = &log;
    auto* object = new tarvoui::CallbackObject("cb", Rectangle(0, 0, 10, 10));
    dataset->registerObjects(object);
    // Update and draw must also work while both callbacks are unset, and they add nothing to the
    // log.
    object->update(0.1f);  // no callbacks: nothing but the object's own update
    object->draw();

    // Moves x from 0 to 100 in one second, so after half a second the draw callback sees 50.
    object->moveX(100.0f, 1.0f);
    object->updateCallback = [](float dt) { callbackLog->push_back("update " + std::to_string(dt).substr(0, 3)); };
    object->drawCallback = [](tarvoui::CallbackObject* self) {
        callbackLog->push_back("draw at " + std::to_string(static_cast<int>(self->getX())));
    };
    object->update(0.5f);
    object->draw();
    EXPECT_EQ(log, (std::vector<std::string>{"update 0.5", "draw at 50"}));
    callbackLog = nullptr;
}

}  // namespace

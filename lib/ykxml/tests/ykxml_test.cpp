/*
 * Tests the XML wrapper from the outside: walking elements and attributes, the typed getters, the
 * exact error messages and the limit on nesting. The XmlFiles tests write small files into a
 * temporary folder and open them by relative name, while the XmlText tests hand the text to the
 * Document directly. Failures are mostly checked through messageOf(), which turns a thrown
 * _XMLException into its message, so changing a wording or a source position in the library breaks
 * these comparisons.
 */
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include "ykxml/ykxml.h"
#include "yktypes/testing/tempdir.h"

using ykxml::Document;
using ykxml::Node;
using ykxml::Property;
using ykxml::_XMLException;

namespace {

// The parentheses matter: with braces the string would hold the two characters 58 and '-' instead
// of 58 dashes. The length must match the frame that the library prints.
const std::string DASHES(58, '-');

// The message of the _XMLException thrown by `action`, or "" when none was thrown.
template <class F>
std::string messageOf(F action) {
    // Catches _XMLException alone; an exception of an unrelated type passes through and fails the
    // test.
    try {
        action();
    } catch (const _XMLException& e) {
        return e.message();
    }
    return "";
}

// Each test runs in a fresh temporary folder, the resource folder of its files.
class XmlFiles : public ::testing::Test {
protected:
    // The optional lets the folder be entered here and left in TearDown(), before the member
    // folder is destroyed.
    void SetUp() override { inside.emplace(folder.path); }
    void TearDown() override { inside.reset(); }
    // Creates the parent folder when the name has one. A failed ASSERT inside this helper returns
    // from the helper only, so the test body still goes on and fails at its own checks.
    static void write(const std::string& name, const std::string& text) {
        const std::string::size_type slash = name.rfind('/');
        if (slash != std::string::npos) {
            ASSERT_EQ(std::system(("mkdir -p '" + name.substr(0, slash) + "'").c_str()), 0);
        }
        // Binary mode keeps the "\r\n" of the test data as written.
        FILE* f = std::fopen(name.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    yktypes::testing::TempDir folder;
    std::optional<yktypes::testing::WorkingDir> inside;
};

// The declaration takes row 1, so the root is on row 2. The comments and the text between the
// elements are there to be skipped, and the attributes of object cover an upper-case boolean, a
// float and a value that is no number.
const char* const DATASET =
    "<?xml version=\"1.0\"?>\r\n"
    "<dataset name=\"ui\" version=\"3\">\r\n"
    "  <!-- a comment -->\r\n"
    "  some text\r\n"
    "  <object name=\"button\" visible=\"FALSE\" enabled=\"yes\" alpha=\"1.5\" bad=\"abc\"/>\r\n"
    "  <!-- between -->\r\n"
    "  <image name=\"bg\"/>\r\n"
    "</dataset>\r\n";

}  // namespace

TEST_F(XmlFiles, ValidDocumentWalksElementsAndAttributes) {
    write("data/ui.dts", DATASET);
    Document doc("data/ui.dts");
    EXPECT_EQ(doc.getFilename(), "data/ui.dts");
    Node* root = doc.root();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(*root == "dataset");
    EXPECT_FALSE(*root != ystr("dataset"));
    // A mere prefix of the name must not count as equal.
    EXPECT_TRUE(*root != ystr("datase"));
    EXPECT_EQ(root->getRow(), 2);
    EXPECT_EQ(root->getFilename(), "data/ui.dts");

    Node* object = root->firstChild();  // the comment and the text are skipped
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->getName(), "object");
    Node* image = object->next();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getName(), "image");
    EXPECT_EQ(image->next(), nullptr);
    EXPECT_EQ(image->firstChild(), nullptr);
    EXPECT_EQ(root->next(), nullptr);

    // One wrapper per node and per attribute.
    EXPECT_EQ(doc.wrapNode(object->getTiXmlNode()), object);
    EXPECT_EQ(root->firstChild(), object);
    EXPECT_EQ(doc.wrapNode(nullptr), nullptr);
    Property* first = object->firstProperty();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getName(), "name");
    EXPECT_EQ(first->getValue(), "button");
    EXPECT_EQ(object->firstProperty(), first);
    EXPECT_EQ(object->wrapProperty(first->getAttribute()), first);
    ystr names;
    // Follows next() to its null end; the string built here also fixes the order, which is that of
    // the source text.
    for (Property* p = first; p; p = p->next()) {
        names += p->getName() + ";";
    }
    EXPECT_EQ(names, "name;visible;enabled;alpha;bad;");
    EXPECT_EQ(object->wrapProperty(nullptr), nullptr);
}

TEST_F(XmlFiles, TypedGettersReadTextBooleansAndFloats) {
    write("data/ui.dts", DATASET);
    Document doc("data/ui.dts");
    const Node* object = doc.root("dataset")->firstChild();
    EXPECT_EQ(object->getPropertyString("name"), "button");
    EXPECT_EQ(object->getPropertyString("Name", "fallback"), "fallback");  // case-sensitive
    EXPECT_STREQ(object->findProperty("alpha", true), "1.5");
    EXPECT_EQ(object->findProperty("missing", true), nullptr);
    EXPECT_FALSE(object->getPropertyBool("visible"));
    EXPECT_TRUE(object->getPropertyBool("enabled"));
    EXPECT_TRUE(object->getPropertyBool("missing", true));
    // The value "FALSE" is present, so it wins over the default of true.
    EXPECT_FALSE(object->getPropertyBool("visible", true));

    struct Case {
        const char* name;
        float expected;
    };
    // The default 5.0 applies to the missing attribute only; "abc" is present but does not parse
    // and gives 0.
    const Case floats[] = {{"missing", 5.0f}, {"bad", 0.0f}, {"alpha", 1.5f}};
    for (const Case& c : floats) {
        EXPECT_EQ(object->getPropertyFloat(c.name, 5.0f), c.expected) << c.name;
    }
    EXPECT_EQ(object->getPropertyFloat("alpha"), 1.5f);
}

TEST_F(XmlFiles, MissingRequiredAttributeNamesFileAndLine) {
    std::string text = "<dataset>\n";
    for (int line = 2; line < 12; ++line) {
        text += "  <image name=\"i\"/>\n";
    }
    text += "  <object type=\"label\"/>\n</dataset>\n";
    write("data/ui.dts", text);
    Document doc("data/ui.dts");
    Node* node = doc.root()->firstChild();
    // Stops at the last sibling, the object element.
    while (node->next()) {
        node = node->next();
    }
    EXPECT_EQ(messageOf([&] { node->getPropertyString("name"); }),
              "[Node.cpp:134] XML property doesn't exist: name, in file data/ui.dts, line 12");
    EXPECT_EQ(messageOf([&] { node->getPropertyFloat("x"); }),
              "[Node.cpp:134] XML property doesn't exist: x, in file data/ui.dts, line 12");
    EXPECT_EQ(messageOf([&] { node->getPropertyBool("on"); }),
              "[Node.cpp:134] XML property doesn't exist: on, in file data/ui.dts, line 12");
}

TEST_F(XmlFiles, UnclosedTagReportsRowColumnAndTheFramedLine) {
    // The object tag is never closed before the next "<". The spaces around its line test that the
    // framed line is trimmed.
    const char* const text = "<dataset>\n  <group/>\n  <object name=\"a\" <image/>  \n</dataset>\n";
    write("data/./bad.xml", text);
    // Ask TinyXML for its own description and location of the same text.
    TiXmlDocument raw;
    raw.Parse(text);
    ASSERT_TRUE(raw.Error());
    ASSERT_EQ(raw.ErrorRow(), 3);
    // The description and the column come from TinyXML itself, so the test fixes only what the
    // wrapper adds. The path loses its "./" because the parse error normalizes the file name.
    const std::string expected = std::string("[Document.cpp:52] An error occcured parsing XML file 'data/bad.xml': ") +
                                 raw.ErrorDesc() + " [row 3, column " + std::to_string(raw.ErrorCol()) + "]\n" +
                                 DASHES + "\n<object name=\"a\" <image/>\n" + DASHES;
    EXPECT_EQ(messageOf([] { Document doc("data/./bad.xml"); }), expected);
}

TEST_F(XmlFiles, ErrorsWithoutLocationOrRootAreReported) {
    write("empty.xml", "");
    EXPECT_EQ(messageOf([] { Document doc("empty.xml"); }),
              "[Document.cpp:52] An error occcured parsing XML file 'empty.xml': Error document empty.");

    // A declaration and a comment parse without error, so the constructor succeeds and it is
    // root() that throws.
    write("comment.xml", "<?xml version=\"1.0\"?>\n<!-- nothing else -->\n");
    Document noRoot("comment.xml");
    EXPECT_EQ(messageOf([&] { noRoot.root(); }),
              "[Document.cpp:77] No root node found in XML file 'comment.xml'!");

    write("data/ui.dts", DATASET);
    Document wrong("data/ui.dts");
    EXPECT_EQ(messageOf([&] { wrong.root("particles"); }),
              "[Document.cpp:82] Root node type is not 'particles' in XML file 'data/ui.dts'!");
    // The root stays cached and is returned without a check.
    ASSERT_NE(wrong.root("other"), nullptr);
    EXPECT_EQ(wrong.root("other")->getName(), "dataset");
}

TEST_F(XmlFiles, MissingFileThrowsCouldNotOpen) {
    try {
        Document doc("data/none.xml");
        FAIL() << "no exception";
    } catch (const yktypes::_file_could_not_open& e) {
        // Searching backwards from position 0 can match only at the very start, so this checks a
        // prefix and leaves the rest of the message open.
        EXPECT_EQ(e.message().rfind("[Document.cpp:30] 'data/none.xml' could not be opened!", 0), 0u) << e.message();
    }
}

TEST(XmlText, ParsesTextInMemoryWithCarriageReturnsRemoved) {
    Document doc("memory.xml", "<a>\r\n<b x=\"1\"/>\r\n</a>");
    // The "\r\n" after the first tag counts as a single line break, hence row 2.
    EXPECT_EQ(doc.root("a")->firstChild()->getRow(), 2);
    EXPECT_EQ(messageOf([] { Document bad("memory.xml", "<a>\r\n<b>\r\n"); }).find("[Document.cpp:52]"), 0u);
}

TEST(XmlText, RefusesNestingThatWouldExhaustTheStack) {
    std::string deep;
    // Each tag takes 3 characters, so the 1001st starts at offset 3000, which the message reports
    // as column 3001.
    for (int i = 0; i < 50000; ++i) {
        deep += "<a>";
    }
    const std::string message = messageOf([&] { Document doc("deep.xml", deep); });
    EXPECT_EQ(message.rfind("[Document.cpp:52] An error occcured parsing XML file 'deep.xml': "
                            "Elements nested deeper than 1000 levels [row 1, column 3001]\n" + DASHES + "\n<a><a>",
                            0),
              0u)
        << message.substr(0, 200);

    // 1000 levels, quoted '>' and '/' in values, comments and empty elements still parse.
    std::string ok = "<?xml version=\"1.0\"?><!-- <x><x><x> -->";
    // Exactly as many open elements as the limit allows. The innermost b sits inside 1000 of them
    // and is expected to pass too, and the tags inside comments and quoted values must not count.
    for (int i = 0; i < 1000; ++i) {
        ok += "<a v=\"/>\" w = '<x>'><b/><!-- <c> -->";
    }
    for (int i = 0; i < 1000; ++i) {
        ok += "</a>";
    }
    Document doc("ok.xml", ok);
    EXPECT_EQ(doc.root("a")->getPropertyString("v"), "/>");
}

TEST(XmlText, RefusesDeepNestingThatMarkupCannotHide) {
    // Texts that TinyXML reads as nesting 200,000 elements deep although they hold as many end tags,
    // which TinyXML reads as something else: stray end tags at the top level, quoted values after
    // other white space, declarations with quoted values inside elements, UTF-8 sequences and
    // character references that swallow the bytes of an end tag.
    const int levels = 200000;
    // Each row is a prefix written once, then a part repeated levels times, then a second part
    // repeated as often. In the first row a plain count of start tags minus end tags would fall to
    // -200000 and climb back to 0 without passing the limit.
    const std::string cases[][3] = {
        {"", "</>", "<a>"},
        {"", "<a x=\f'</>'>", ""},
        {"", "<a><?xml version='></>'?>", ""},
        {"<?xml version=\"1.0\"?>", "<a>\xE0</a>", ""},
        {"", "<a>&#x</a>x1;", ""},
    };
    for (const auto& c : cases) {
        std::string deep = c[0];
        for (int i = 0; i < levels; ++i) {
            deep += c[1];
        }
        for (int i = 0; i < levels; ++i) {
            deep += c[2];
        }
        const std::string message = messageOf([&] { Document doc("deep.xml", deep); });
        // These texts have no newline, so the framed line in the message is the whole text; the
        // cut keeps the output of a failure readable.
        EXPECT_NE(message.find("nested deeper than 1000 levels"), std::string::npos) << message.substr(0, 200);
    }
}

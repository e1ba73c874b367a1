/*
 * Loads an XML text into a TinyXML document and hands out Node and Property wrappers for walking
 * it. A Document constructor passes its text to parse(), which measures the nesting, runs TinyXML
 * and throws an _XMLException on failure, so a constructed Document holds parsed text. From root()
 * on, navigation goes through Document::wrapNode() and Node::wrapProperty(), which keep one
 * wrapper per TinyXML object in a map, so the same element gives the same pointer again. The
 * wrappers belong to the Document and its nodes: pointers to them, and the raw values from
 * findProperty(), must not outlive the Document.
 */
#include "ykxml/ykxml.h"

#include <algorithm>
#include <cstring>

#include <tinyxml.h>

#include <yktypes/path.h>
#include <yktypes/stream.h>

#include "nesting.h"

namespace ykxml {

namespace {

// Source positions that the library's messages name.
constexpr const char* DOCUMENT_SOURCE = "Document.cpp";
constexpr const char* NODE_SOURCE = "Node.cpp";

// The frame around the offending line: 58 dashes.
const char* const DASH_LINE = "----------------------------------------------------------";

// Elements nested deeper than this are refused before TinyXML sees them: its parser and its
// destructor recurse once per level, and a hostile file could exhaust the stack.
constexpr int MAX_NESTING = 1000;

// An error description followed, when the error has a location, by " [row R, column C]" and the
// offending line (spaces trimmed) framed by dashed lines.
ystr describeError(const ystr& description, int row, int column, const ystr& text) {
    ystr message = description;
    // Row 0 means that the error has no location, as with an empty document; the description then
    // stands alone.
    if (row <= 0) {
        return message;
    }
    message += ystr::format(" [row %d, column %d]", row, column);
    // Find line `row` (1-based) of the text split at "\n", empty lines kept.
    size_t start = 0;
    // Each pass steps past one newline, so for row 3 two passes leave start at the first character
    // of the third line.
    for (int line = 1; line < row; ++line) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            return message;  // fewer lines than the row
        }
        start = end + 1;
    }
    size_t end = text.find('\n', start);
    if (end == std::string::npos) {
        end = text.size();
    }
    const ystr line(std::string(text, start, end - start));
    message += ystr("\n") + DASH_LINE + "\n" + line.trim() + "\n" + DASH_LINE;
    return message;
}

}  // namespace

// With a node, its file name and row are appended to the text; without one the text is used
// unchanged, which suits errors about the whole document.
_XMLException::_XMLException(const ystr& text, const Node* node, const char* sourceFile, int line)
    : yktypes::exception(node ? text + ", in file " + node->getFilename() + ", line " + ystr(node->getRow()) : text,
                         sourceFile, line) {}

// ---- Property ----

Property::Property(Node* owner, const TiXmlAttribute* attribute) : owner(owner), attribute(attribute) {}

ystr Property::getName() const {
    return ystr(attribute->Name());
}

ystr Property::getValue() const {
    return ystr(attribute->Value());
}

// Going through the owner's map keeps wrappers unique; after the last attribute Next() is null and
// so is the result.
Property* Property::next() const {
    return owner->wrapProperty(attribute->Next());
}

// ---- Node ----

Node::Node(Document* document, const TiXmlNode* node) : document(document), node(node) {}

Node::~Node() = default;

ystr Node::getFilename() const {
    return document->getFilename();
}

ystr Node::getName() const {
    return ystr(node->Value());
}

int Node::getRow() const {
    return node->Row();
}

// Compares names case-sensitively and returns a pointer into TinyXML's own storage, not a copy. A
// node that is no element counts as having no attributes, so it ends in null or in the exception,
// depending on optional.
const char* Node::findProperty(const ystr& name, bool optional) const {
    if (const TiXmlElement* element = node->ToElement()) {
        for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
            if (name == a->Name()) {
                return a->Value();
            }
        }
    }
    if (optional) {
        return nullptr;
    }
    // The 134 is part of the message text, printed as "[Node.cpp:134]"; it does not follow this
    // file's line numbers.
    throw _XMLException("XML property doesn't exist: " + name, this, NODE_SOURCE, 134);
}

ystr Node::getPropertyString(const ystr& name) const {
    return ystr(findProperty(name, false));
}

ystr Node::getPropertyString(const ystr& name, const ystr& defaultValue) const {
    const char* value = findProperty(name, true);
    // The default replaces a missing attribute only: one that is present but empty yields a
    // non-null pointer and thus an empty string.
    return value ? ystr(value) : defaultValue;
}

bool Node::getPropertyBool(const ystr& name) const {
    return ystr(findProperty(name, false)).toBool();
}

bool Node::getPropertyBool(const ystr& name, bool defaultValue) const {
    const char* value = findProperty(name, true);
    return value ? ystr(value).toBool() : defaultValue;
}

float Node::getPropertyFloat(const ystr& name) const {
    return ystr(findProperty(name, false)).toFloat();
}

float Node::getPropertyFloat(const ystr& name, float defaultValue) const {
    const char* value = findProperty(name, true);
    return value ? ystr(value).toFloat() : defaultValue;
}

namespace {

// Passes over comments, text and other non-element siblings; null in gives null out, so callers
// need no check of their own.
const TiXmlNode* skipToElement(const TiXmlNode* n) {
    while (n && !n->ToElement()) {
        n = n->NextSibling();
    }
    return n;
}

}  // namespace

Node* Node::firstChild() const {
    return document->wrapNode(skipToElement(node->FirstChild()));
}

Node* Node::next() const {
    return document->wrapNode(skipToElement(node->NextSibling()));
}

Property* Node::firstProperty() {
    const TiXmlElement* element = node->ToElement();
    return element ? wrapProperty(element->FirstAttribute()) : nullptr;
}

Property* Node::wrapProperty(const TiXmlAttribute* attribute) {
    if (!attribute) {
        return nullptr;
    }
    // The map slot is created empty on the first request and filled below. Since the map holds the
    // wrapper through a unique_ptr, pointers handed out earlier stay valid when more are added.
    std::unique_ptr<Property>& slot = properties[attribute];
    if (!slot) {
        slot = std::make_unique<Property>(this, attribute);
    }
    return slot.get();
}

bool Node::operator==(const char* name) const {
    return name && std::strcmp(node->Value(), name) == 0;
}

bool Node::operator!=(const ystr& name) const {
    return node->ValueStr() != static_cast<const std::string&>(name);
}

// ---- Document ----

Document::Document(const ystr& name) : filename(name), document(std::make_unique<TiXmlDocument>()) {
    // Checked before reading, so a missing file raises _file_could_not_open and not a parse error.
    if (!yktypes::Resource::exists(filename)) {
        throw yktypes::_file_could_not_open(filename, true, DOCUMENT_SOURCE, 30);
    }
    parse(yktypes::Resource::readText(filename));
}

Document::Document(const ystr& name, const ystr& text) : filename(name), document(std::make_unique<TiXmlDocument>()) {
    if (text.find('\r') == std::string::npos) {
        parse(text);
        return;
    }
    // Only a text that contains carriage returns is copied. Rows and columns in error messages
    // then refer to the cleaned copy.
    ystr clean = text;
    clean.erase(std::remove(clean.begin(), clean.end(), '\r'), clean.end());
    parse(clean);
}

Document::~Document() {
    // Wrappers first (each node deleting its properties), then the TinyXML document.
    nodes.clear();
    document.reset();
}

void Document::parse(const ystr& text) {
    // TinyXML reads the text up to its first NUL and may step up to three bytes past it inside a
    // UTF-8 sequence: give it NUL bytes to land on.
    std::string bounded(text.c_str());
    bounded.append(3, '\0');
    ystr error;
    const size_t tooDeep = findNestingBeyond(bounded.c_str(), MAX_NESTING);
    if (tooDeep != std::string::npos) {
        // bounded starts with the same characters as text, so the offset found in one is valid in
        // the other.
        const size_t lineStart = text.rfind('\n', tooDeep);
        const int row = 1 + static_cast<int>(std::count(text.begin(), text.begin() + tooDeep, '\n'));
        // Columns count from 1. Without an earlier newline, offset 3000 gives column 3001; with
        // the last newline at offset 10, a tag at offset 13 gives column 3.
        const int column = static_cast<int>(lineStart == std::string::npos ? tooDeep + 1 : tooDeep - lineStart);
        error = describeError(ystr::format("Elements nested deeper than %d levels", MAX_NESTING), row, column, text);
    } else {
        document->Parse(bounded.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
        if (!document->Error()) {
            return;
        }
        error = describeError(document->ErrorDesc(), document->ErrorRow(), document->ErrorCol(), text);
    }
    // Thrown out of the constructor, so ~Document() does not run; the members already built, the
    // TinyXML document among them, are destroyed by the language.
    throw _XMLException("An error occcured parsing XML file '" + yktypes::Dir::normalize(filename) + "': " + error,
                        nullptr, DOCUMENT_SOURCE, 52);
}

Node* Document::root(const ystr& expected) {
    if (rootNode) {
        return rootNode;
    }
    const TiXmlElement* first = document->FirstChildElement();
    if (!first) {
        throw _XMLException("No root node found in XML file '" + filename + "'!", nullptr, DOCUMENT_SOURCE, 77);
    }
    // Cached before the name is compared: after a mismatch has thrown, a later call returns this
    // node whatever name it expects.
    rootNode = wrapNode(first);
    if (expected.empty() || expected == first->Value()) {
        return rootNode;
    }
    throw _XMLException("Root node type is not '" + expected + "' in XML file '" + filename + "'!", nullptr,
                        DOCUMENT_SOURCE, 82);
}

Node* Document::wrapNode(const TiXmlNode* node) {
    if (!node) {
        return nullptr;
    }
    std::unique_ptr<Node>& slot = nodes[node];
    if (!slot) {
        slot = std::make_unique<Node>(this, node);
    }
    return slot.get();
}

}  // namespace ykxml

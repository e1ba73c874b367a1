#pragma once
// A read-only view of an XML file: a Document parsed from a resource, Node wrappers for its
// elements and Property wrappers for their attributes. Parsing is TinyXML's.
//
// There is one wrapper per TinyXML node and per attribute, owned by the document: asking twice
// returns the same pointer, valid until the document is deleted.

#include <map>
#include <memory>

#include <yktypes/exceptions.h>
#include <yktypes/ystr.h>

class TiXmlAttribute;
class TiXmlDocument;
class TiXmlNode;

namespace ykxml {

class Document;
class Node;

// An error in an XML file. Given a node, the text names the file and the node's line.
class _XMLException : public yktypes::exception {
public:
    _XMLException(const ystr& text, const Node* node, const char* sourceFile, int line);
};

class Property {
public:
    Property(Node* owner, const TiXmlAttribute* attribute);

    ystr getName() const;
    ystr getValue() const;
    // The wrapper of the element's next attribute; null after the last.
    Property* next() const;
    const TiXmlAttribute* getAttribute() const { return attribute; }

private:
    Node* owner;
    const TiXmlAttribute* attribute;
};

class Node {
public:
    Node(Document* document, const TiXmlNode* node);
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    ~Node();

    ystr getFilename() const;
    // The element name.
    ystr getName() const;
    // The 1-based line of the element in its file.
    int getRow() const;

    // The value of the first attribute called `name` (case-sensitive). When there is none: null
    // when optional, else throws _XMLException located at this element.
    const char* findProperty(const ystr& name, bool optional) const;

    ystr getPropertyString(const ystr& name) const;
    ystr getPropertyString(const ystr& name, const ystr& defaultValue) const;
    // false for "", "0" and "false" in any letter case, true otherwise.
    bool getPropertyBool(const ystr& name) const;
    bool getPropertyBool(const ystr& name, bool defaultValue) const;
    // Read with "%f"; 0 when the text does not start with a number (also in the default form,
    // whose default applies only when the attribute is absent).
    float getPropertyFloat(const ystr& name) const;
    float getPropertyFloat(const ystr& name, float defaultValue) const;

    // Element children and siblings; comments and text are skipped. Null at the end.
    Node* firstChild() const;
    Node* next() const;
    Property* firstProperty();
    Property* wrapProperty(const TiXmlAttribute* attribute);

    bool operator==(const char* name) const;
    bool operator!=(const ystr& name) const;

    const TiXmlNode* getTiXmlNode() const { return node; }
    Document* getDocument() const { return document; }

private:
    Document* document;
    const TiXmlNode* node;
    std::map<const TiXmlAttribute*, std::unique_ptr<Property>> properties;
};

class Document {
public:
    // Loads and parses the resource `filename`. Throws yktypes::_file_could_not_open when it does
    // not exist and _XMLException when it is not well-formed XML.
    explicit Document(const ystr& filename);
    // Parses text already in memory, reported under the name `filename`.
    Document(const ystr& filename, const ystr& text);
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    ~Document();

    // The first element of the document, cached by the first successful call. Throws when the
    // document has no element, or when `expected` is not empty and differs from its name (the
    // root stays cached; later calls return it without a check).
    Node* root(const ystr& expected = "");
    // The cached wrapper of a TinyXML node, created on first request; null for null.
    Node* wrapNode(const TiXmlNode* node);

    const ystr& getFilename() const { return filename; }

private:
    void parse(const ystr& text);

    ystr filename;
    std::unique_ptr<TiXmlDocument> document;
    Node* rootNode = nullptr;
    std::map<const TiXmlNode*, std::unique_ptr<Node>> nodes;
};

}  // namespace ykxml

// Feeds arbitrary bytes to the XML document parser and walks whatever parses.
#include <cstddef>
#include <cstdint>

#include "ykxml/ykxml.h"

namespace {

// Parses the fuzzer's bytes in memory, then visits elements, looping over siblings and recursing
// into children. The property readers run on each attribute to exercise their conversions. A
// yktypes::exception, from parsing or a missing "name", is a normal outcome; the depth limit of 64
// bounds the recursion.
void walk(ykxml::Node* node, int depth) {
    for (; node && depth < 64; node = node->next()) {
        for (ykxml::Property* p = node->firstProperty(); p; p = p->next()) {
            node->getPropertyFloat(p->getName(), 1.0f);
            node->getPropertyBool(p->getName());
            (void)p->getValue();
        }
        try {
            node->getPropertyString("name");
        } catch (const yktypes::exception& e) {
            (void)e.message();
        }
        walk(node->firstChild(), depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ystr text(reinterpret_cast<const char*>(data), size);
    try {
        ykxml::Document doc("fuzz.xml", text);
        walk(doc.root(), 0);
    } catch (const yktypes::exception& e) {
        (void)e.message();
    }
    return 0;
}

/*
 * Pins down the exact text of yktypes exceptions: the "[file:line] " head built from the source
 * path, the fixed sentences of the subclasses, and the way message() follows an overridden
 * getMessage(). Most texts are compared whole, so a changed quote mark or space in the library
 * fails here.
 */
#include "yktypes/exceptions.h"

#include <gtest/gtest.h>

namespace {

TEST(Exception, MessageNamesTheBareSourceFileAndLine) {
    EXPECT_EQ(yktypes::exception("x", "/src/lib/foo.cpp", 12).message(), "[foo.cpp:12] x");
    // Backslashes end the folder part just as slashes do, whatever platform the test runs on.
    EXPECT_EQ(yktypes::exception("x", "C:\\src\\lib\\foo.cpp", 12).message(), "[foo.cpp:12] x");
    EXPECT_EQ(yktypes::exception("x", "foo.cpp", 12).getMessage(), "[foo.cpp:12] x");
    // A null source file gives an empty name before the colon, so callers may pass nullptr.
    EXPECT_EQ(yktypes::exception("x", nullptr, 0).message(), "[:0] x");
}

TEST(Exception, LongTextsAndTextsHoldingNulAreKeptWhole) {
    ystr text(40000, 'q');
    // The head "[a.cpp:1] " is 10 characters long: two brackets, five for the name, the colon, the
    // digit and the space.
    EXPECT_EQ(yktypes::exception(text, "a.cpp", 1).message().size(), text.size() + 10);
    // The length 23 is needed because the literal holds a NUL: without it the string would end
    // after "Bob".
    const std::string withNul("profile 'Bob\0x' refused", 23);
    EXPECT_EQ(std::string(yktypes::exception(withNul, "a.cpp", 1).message()), "[a.cpp:1] " + withNul);
}

TEST(Exception, SubclassTexts) {
    struct Case {
        // Held by value as the base type, so each subclass object is sliced; its text has to be
        // stored in the base part by then.
        yktypes::exception e;
        const char* expected;
    } cases[] = {
        {yktypes::_file_not_open("data.bin", "File.cpp", 3), "[File.cpp:3] 'data.bin' is not open!"},
        {yktypes::_file_not_writeable("r.txt", "File.cpp", 4), "[File.cpp:4] 'r.txt' is not writeable!"},
        {yktypes::_file_not_regular("p.txt", "File.cpp", 5), "[File.cpp:5] 'p.txt' is not a regular file"},
        {yktypes::_resource_not_exists("Font", "Arial", "merok", "r.cpp", 5),
         "[r.cpp:5] 'Arial' 'Font' does not exist in 'merok'"},
        {yktypes::_container_index_error(3, "a.h", 6), "[a.h:6] index '3' out of range"},
        {yktypes::_container_empty_error("random()", "a.h", 7),
         "[a.h:7] 'random()' cannot be used on a container with size = 0"},
        {yktypes::_container_element_not_found("a.h", 8), "[a.h:8] element not found in container\t"},
        {yktypes::_container_range_error(0, 4, "a.h", 9), "[a.h:9] range 'at 0 for 4' out of range"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.e.message(), c.expected);
}

class ReplacedMessage : public yktypes::exception {
public:
    ReplacedMessage() : yktypes::exception("inner", "s.cpp", 1) {}
    ystr getMessage() const override { return "replaced"; }
};

TEST(Exception, MessageFollowsAnOverriddenGetMessage) {
    ReplacedMessage e;
    const yktypes::exception& base = e;
    EXPECT_EQ(base.message(), "replaced");
}

TEST(Exception, FileCouldNotOpenStartsWithTheFileName) {
    yktypes::_file_could_not_open e("/no/such/dir/file.txt", false, "File.cpp", 10);
    std::string m = e.message();
    // rfind with position 0 tries the start alone, which makes this a "starts with" check.
    EXPECT_EQ(m.rfind("[File.cpp:10] '/no/such/dir/file.txt' could not be opened!", 0), 0u) << m;
    EXPECT_NE(m.find(" System error: "), std::string::npos) << m;
}

} // namespace

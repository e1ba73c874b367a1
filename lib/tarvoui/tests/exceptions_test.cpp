/*
 * Checks the messages that the framework's exceptions build. A table pairs a throwing lambda with
 * the text expected from it, and one loop runs the lambdas and compares each message, source
 * prefix included. A second test covers the constructor that takes two texts.
 */
#include "tarvoui/exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace tarvoui;

namespace {

// The throw sits inside a function so that one table can hold different exception types.
struct ExceptionCase {
    std::function<void()> raise;
    std::string text;
};

TEST(Exceptions, MessagesCarryTheSourceAndTheirTexts) {
    const ExceptionCase cases[] = {
        {[] { throw _GenericException("plain", "f.cpp", 1); }, "plain"},
        {[] { throw _ResourceExistsException("ok", "Image", "ui", "f.cpp", 1); }, "Image already exists: ok in dataset ui"},
        {[] { throw _ResourceNotExistsException("ok", "Object", "ui", "f.cpp", 1); },
         "Object doesn't exist: 'ok' in dataset 'ui'"},
        {[] { throw _InvalidObjectTypeCast("cast", "f.cpp", 1); }, "cast"},
        {[] { throw _ObjectHasParentException("c", "p", "f.cpp", 1); },
         "Cannot attach object 'c' to object 'p', object already attached to another parent"},
        {[] { throw _ObjectWithoutParentException("c", "f.cpp", 1); }, "Cannot detach object 'c', object has no parent"},
        {[] { throw _ObjectNotChildException("c", "p", "f.cpp", 1); },
         "Cannot detach object 'c' from object 'p', object is not a child"},
        {[] { throw _ObjectFactoryExistsException("ImageBox", "f.cpp", 1); },
         "Object factory named 'ImageBox' already exists"},
        {[] { throw _ObjectFactoryNotExistsException("X", "f.cpp", 1); }, "Object factory named 'X' doesn't exists"},
        {[] { throw _AnimatorFactoryExistsException("MoverX", "f.cpp", 1); },
         "Animator factory named 'MoverX' already exists"},
        {[] { throw _ObjectExistsException("t.png", "ui", "f.cpp", 1); }, "Object already exists: t.png in ui"},
    };
    for (const ExceptionCase& c : cases) {
        try {
            c.raise();
            // Reached only when raise returns normally. ADD_FAILURE doesn't leave the test, so the
            // remaining cases still run.
            ADD_FAILURE() << "nothing thrown for " << c.text;
        } catch (const _GenericException& e) {
            // The handler takes the base by reference, so it catches the derived types too.
            EXPECT_EQ(std::string(e.message()), "[f.cpp:1] " + c.text);
        }
    }
}

TEST(Exceptions, GenericExceptionCarriesASecondText) {
    const _GenericException e("first", "second", "dir/g.cpp", 7);
    // The prefix keeps only the last part of the path: dir/g.cpp and 7 become [g.cpp:7].
    EXPECT_EQ(std::string(e.message()), "[g.cpp:7] first");
    EXPECT_EQ(std::string(e.getSecondText()), "second");
    // Without a second text the result is empty.
    EXPECT_EQ(std::string(_GenericException("x", "g.cpp", 1).getSecondText()), "");
}

}  // namespace

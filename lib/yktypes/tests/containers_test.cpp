/*
 * Tests the yarray, ylist, ydeque and ymap containers together with the random generator behind
 * yarray's random(). Many checks compare exact error texts, which thrownText takes from the
 * exception after cutting off its position prefix. Failed calls are often followed by a check of
 * what the container still holds.
 */
#include "yktypes/containers.h"
#include "yktypes/exceptions.h"
#include "yktypes/ystr.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using Strings = yarray<ystr>;

// The text after "[file:line] ".
std::string textOf(const yktypes::exception& e) {
    // The prefix changes with the place of the throw, so only the text after it can be compared.
    std::string m = e.message();
    return m.substr(m.find("] ") + 2);
}

template <class E, class F>
std::string thrownText(F&& f) {
    try {
        // An exception of a type other than E is not caught here and fails the test.
        f();
    } catch (const E& e) {
        return textOf(e);
    }
    return "<nothing thrown>";
}

TEST(Yarray, NegativePositionsCountFromTheEnd) {
    yarray<int> a{1, 2, 3};
    EXPECT_EQ(a[-1], 3);
    EXPECT_EQ(a[-3], 1);
    EXPECT_EQ(a.at(-2), 2);
    // With three elements the valid positions run from -3 to 2; both neighbours throw.
    EXPECT_THROW(a[-4], std::out_of_range);
    EXPECT_THROW(a[3], std::out_of_range);
    // The operator returns a reference, so a negative position can be written through too.
    a[-1] = 9;
    EXPECT_EQ(a.back(), 9);
}

TEST(Yarray, SearchAndAppend) {
    Strings a{"x", "y", "x"};
    EXPECT_TRUE(a.contains("y"));
    EXPECT_FALSE(a.contains("z"));
    EXPECT_EQ(a.indexOf("x"), 0);
    EXPECT_EQ(a.indexOf("z"), -1);
    EXPECT_EQ(a.indexesOf("x"), (yarray<int>{0, 2}));
    a << "z" << "w";
    EXPECT_EQ(a, (Strings{"x", "y", "x", "z", "w"}));
    EXPECT_EQ((Strings{"a"} + Strings{"b", "c"}), (Strings{"a", "b", "c"}));
}

TEST(Yarray, InsertAt) {
    yarray<int> a{1, 3};
    a.insertAt(1, 2);
    // A position equal to the size is allowed and appends.
    a.insertAt(3, 4);
    EXPECT_EQ(a, (yarray<int>{1, 2, 3, 4}));
    a.insertAt(0, yarray<int>{7, 8});
    EXPECT_EQ(a, (yarray<int>{7, 8, 1, 2, 3, 4}));
    // The array is inserted into itself: its 6 elements become 12, so the source must not be
    // disturbed while the target grows.
    a.insertAt(6, a);
    EXPECT_EQ(a.size(), 12u);
    EXPECT_EQ(thrownText<yktypes::_container_index_error>([&] { a.insertAt(13, 0); }), "index '13' out of range");
    EXPECT_EQ(thrownText<yktypes::_container_index_error>([&] { a.insertAt(-1, a); }), "index '-1' out of range");
    // Neither of the rejected calls above changed the size.
    EXPECT_EQ(a.size(), 12u);
}

TEST(Yarray, RemovalsAndTheirErrors) {
    Strings a{"a", "b", "c"};
    EXPECT_EQ(thrownText<yktypes::_container_index_error>([&] { a.removeAt(3); }), "index '3' out of range");
    EXPECT_EQ(a.size(), 3u);
    EXPECT_EQ(a.removeAt(1), "b");
    EXPECT_EQ(a.removeFirst(), "a");
    EXPECT_EQ(a.removeLast(), "c");
    // The array is empty by now, and both calls report position 0.
    EXPECT_EQ(thrownText<yktypes::_container_index_error>([&] { a.removeLast(); }), "index '0' out of range");
    EXPECT_EQ(thrownText<yktypes::_container_index_error>([&] { a.removeFirst(); }), "index '0' out of range");

    Strings b{"1", "2", "3"};
    // Asking for 4 of 3 elements removes none, as the next two checks show.
    EXPECT_EQ(thrownText<yktypes::_container_range_error>([&] { b.removeFirst(4); }), "range 'at 0 for 4' out of range");
    EXPECT_EQ(b.removeFirst(2), (Strings{"1", "2"}));
    EXPECT_EQ(b, (Strings{"3"}));
}

TEST(Yarray, RemoveByValue) {
    Strings a{"a", "b", "a"};
    a.remove("a");
    // Only the first match goes; the later "a" stays.
    EXPECT_EQ(a, (Strings{"b", "a"}));
    std::string text = thrownText<yktypes::_container_element_not_found>([&] { a.remove("zz"); });
    EXPECT_EQ(text, "element not found in container\t");

    Strings c{"a", "b", "c"};
    // "a" is removed first, then "x" is missing and throws, so "b" is never reached.
    EXPECT_THROW(c.remove(Strings{"a", "x", "b"}), yktypes::_container_element_not_found);
    EXPECT_EQ(c, (Strings{"b", "c"})); // the removal before the missing element stays

    Strings d{"", "a", "", "b"};
    // The result is the number of elements removed, and 0 is no error, unlike in remove.
    EXPECT_EQ(d.removeAll(""), 2);
    EXPECT_EQ(d, (Strings{"a", "b"}));
    EXPECT_EQ(d.removeAll("q"), 0);
    Strings e{"a", "b", "a", "c", "b"};
    // Two "a" and two "b" add up to 4.
    EXPECT_EQ(e.removeAll(Strings{"a", "b"}), 4);
    EXPECT_EQ(e, (Strings{"c"}));
    yarray<int> self{1, 2, 1};
    EXPECT_EQ(self.removeAll(self[0]), 2); // the value may live in the array itself
}

TEST(Yarray, RemoveDuplicatesKeepsFirstOccurrences) {
    Strings a{"b", "a", "b", "c", "a"};
    EXPECT_EQ(a.removedDuplicates(), (Strings{"b", "a", "c"}));
    // The call above returned a changed copy; the array itself still has five elements.
    EXPECT_EQ(a.size(), 5u);
    a.removeDuplicates();
    EXPECT_EQ(a, (Strings{"b", "a", "c"}));
}

TEST(Yarray, SubArray) {
    Strings a{"a", "b", "c"};
    EXPECT_EQ(a.subArray(1, 2), (Strings{"b", "c"}));
    // A negative count gives an empty array instead of an error.
    EXPECT_EQ(a.subArray(2, -5), Strings{});
    EXPECT_EQ(thrownText<yktypes::_container_range_error>([&] { a.subArray(0, 4); }), "range 'at 0 for 4' out of range");
    EXPECT_EQ(thrownText<yktypes::_container_range_error>([&] { a.subArray(-1, 1); }), "range 'at -1 for 1' out of range");
    // An empty range at position 0 is valid even in an empty array, while one element is already
    // too many.
    EXPECT_EQ(Strings{}.subArray(0, 0), Strings{});
    EXPECT_THROW(Strings{}.subArray(0, 1), yktypes::_container_range_error);
}

TEST(Yarray, RandomUsesTheSharedGenerator) {
    EXPECT_EQ(thrownText<yktypes::_container_empty_error>([] { Strings{}.random(); }),
              "'random()' cannot be used on a container with size = 0");

    yarray<int> a{10, 20, 30};
    yktypes::seedRandom(7);
    int first = a.random();
    // Seeding again repeats the draw that random() consumed, so the expected position can be
    // worked out by hand.
    yktypes::seedRandom(7);
    // Scales a draw from 0 to 32767 down to a position: the highest gives 98301 / 32768, which is
    // 2, the last index.
    int expected = a[static_cast<int>(yktypes::randomInt() * 3 / 32768)];
    EXPECT_EQ(first, expected);

    // Arrays above 65,537 elements: the product needs 64 bits, the position stays in range.
    yarray<int> big(200000);
    for (int i = 0; i < 200000; ++i)
        big[i] = i;
    yktypes::seedRandom(1);
    for (int i = 0; i < 2000; ++i) {
        int v = big.random();
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 200000);
    }
}

TEST(RandomGenerator, GivesFifteenBitValuesAndRepeatsAfterSeeding) {
    yktypes::seedRandom(1);
    EXPECT_EQ(yktypes::randomInt(), 41); // the classic C library sequence for seed 1
    EXPECT_EQ(yktypes::randomInt(), 18467);
    // Both start at the opposite end of the range, so the draws have to move them to the true
    // limits.
    int low = 32767, high = 0;
    for (int i = 0; i < 100000; ++i) {
        int v = yktypes::randomInt();
        low = std::min(low, v);
        high = std::max(high, v);
    }
    // The fixed seed makes the draws the same on every run, so expecting both limits to turn up is
    // not left to chance.
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, yktypes::RANDOM_MAX);
}

TEST(Ylist, SubListAndRemove) {
    ylist<ystr> l{"a", "b", "c"};
    EXPECT_EQ(l.subList(1, 2), (ylist<ystr>{"b", "c"}));
    EXPECT_EQ(l.subList(0, 0), ylist<ystr>{});
    // Two elements from position 2 would need a size of 4, and the list has 3.
    EXPECT_EQ(thrownText<yktypes::_container_range_error>([&] { l.subList(2, 2); }), "range 'at 2 for 2' out of range");
    l.remove("b");
    EXPECT_EQ(l, (ylist<ystr>{"a", "c"}));
    // The only "b" is already gone, so a second removal throws.
    EXPECT_THROW(l.remove("b"), yktypes::_container_element_not_found);
}

TEST(Ydeque, SubDeque) {
    ydeque<int> d{1, 2, 3, 4};
    EXPECT_EQ(d.subDeque(1, 2), (ydeque<int>{2, 3}));
    // A count of 0 gives an empty deque, whereas 2 elements from position 3 would pass the end.
    EXPECT_EQ(d.subDeque(3, 0), ydeque<int>{});
    EXPECT_THROW(d.subDeque(3, 2), yktypes::_container_range_error);
}

TEST(Ymap, KeyAndValueQueries) {
    ymap<ystr, int> m;
    // Inserted in reverse, so the check of keys() below also shows that they come back in
    // ascending order.
    m["b"] = 2;
    m["a"] = 1;
    EXPECT_TRUE(m.hasKey("a"));
    EXPECT_FALSE(m.hasKey("c"));
    EXPECT_TRUE(m.hasValue(2));
    EXPECT_FALSE(m.hasValue(3));
    EXPECT_EQ(m.keys(), (Strings{"a", "b"}));
}

} // namespace

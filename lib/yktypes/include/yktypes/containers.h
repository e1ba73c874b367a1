#pragma once

// Standard containers with the checked operations the engine relies on. Misuse throws the
// container exceptions of yktypes/exceptions.h and leaves the container unchanged.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "yktypes/random.h"

namespace yktypes::detail {
// Raise the container exceptions; defined with the exception classes so that this header does not
// need them (yktypes/ystr.h includes it and the exceptions carry a ystr).
[[noreturn]] void throwContainerIndexError(int index, const char* file, int line);
[[noreturn]] void throwContainerEmptyError(const char* operation, const char* file, int line);
[[noreturn]] void throwContainerElementNotFound(const char* file, int line);
[[noreturn]] void throwContainerRangeError(int start, int count, const char* file, int line);

// Checks a sub-range request: true when it selects nothing, throws when it leaves [0, size).
inline bool emptyRange(int start, int count, std::size_t size, const char* file, int line) {
    if (count <= 0)
        return true;
    if (start < 0 || static_cast<std::int64_t>(start) + count > static_cast<std::int64_t>(size))
        throwContainerRangeError(start, count, file, line);
    return false;
}
} // namespace yktypes::detail

// Dynamic array; positions are ints and a negative position counts from the end.
template <class T>
class yarray : public std::vector<T> {
    using base = std::vector<T>;

public:
    using typename base::const_reference;
    using typename base::reference;
    using base::base;

    yarray() = default;
    yarray(const base& other) : base(other) {}
    yarray(base&& other) noexcept : base(std::move(other)) {}

    // Element access; -1 is the last element. Outside the array: std::out_of_range.
    reference operator[](int pos) { return base::at(resolve(pos)); }
    const_reference operator[](int pos) const { return base::at(resolve(pos)); }
    reference at(int pos) { return base::at(resolve(pos)); }
    const_reference at(int pos) const { return base::at(resolve(pos)); }

    bool contains(const T& value) const { return std::find(this->begin(), this->end(), value) != this->end(); }

    int indexOf(const T& value) const {
        auto it = std::find(this->begin(), this->end(), value);
        return it == this->end() ? -1 : static_cast<int>(it - this->begin());
    }

    yarray<int> indexesOf(const T& value) const {
        yarray<int> result;
        for (std::size_t i = 0; i < this->size(); ++i)
            if (base::operator[](i) == value)
                result.push_back(static_cast<int>(i));
        return result;
    }

    yarray& operator<<(const T& value) {
        this->push_back(value);
        return *this;
    }

    yarray operator+(const yarray& other) const {
        yarray result;
        result.reserve(this->size() + other.size());
        result.insert(result.end(), this->begin(), this->end());
        result.insert(result.end(), other.begin(), other.end());
        return result;
    }

    void insertAt(int pos, const T& value) {
        checkInsertPosition(pos);
        this->insert(this->begin() + pos, value);
    }

    void insertAt(int pos, const yarray& other) {
        checkInsertPosition(pos);
        if (&other == this) {
            yarray copy(other);
            this->insert(this->begin() + pos, copy.begin(), copy.end());
        } else {
            this->insert(this->begin() + pos, other.begin(), other.end());
        }
    }

    T removeAt(int pos) {
        if (pos < 0 || static_cast<std::size_t>(pos) >= this->size())
            yktypes::detail::throwContainerIndexError(pos, __FILE__, __LINE__);
        T value = std::move(base::operator[](static_cast<std::size_t>(pos)));
        this->erase(this->begin() + pos);
        return value;
    }

    T removeFirst() {
        if (this->empty())
            yktypes::detail::throwContainerIndexError(0, __FILE__, __LINE__);
        T value = std::move(this->front());
        this->erase(this->begin());
        return value;
    }

    T removeLast() {
        if (this->empty())
            yktypes::detail::throwContainerIndexError(0, __FILE__, __LINE__);
        T value = std::move(this->back());
        this->pop_back();
        return value;
    }

    // Removes the first count elements and returns them.
    yarray removeFirst(int count) {
        if (count > 0 && static_cast<std::size_t>(count) > this->size())
            yktypes::detail::throwContainerRangeError(0, count, __FILE__, __LINE__);
        if (count <= 0)
            return yarray();
        yarray head(std::make_move_iterator(this->begin()), std::make_move_iterator(this->begin() + count));
        this->erase(this->begin(), this->begin() + count);
        return head;
    }

    // Removes the first element equal to value; throws when there is none.
    void remove(const T& value) {
        auto it = std::find(this->begin(), this->end(), value);
        if (it == this->end())
            yktypes::detail::throwContainerElementNotFound(__FILE__, __LINE__);
        this->erase(it);
    }

    // Removes, for each element of other in turn, the first equal element. Stops with an exception at
    // the first element that has no equal one; the removals made before it stay.
    void remove(const yarray& other) {
        const yarray values(other); // other may be this array
        for (const T& value : values)
            remove(value);
    }

    int removeAll(const T& value) {
        const T copy(value); // value may live in this array
        auto it = std::remove(this->begin(), this->end(), copy);
        int removed = static_cast<int>(this->end() - it);
        this->erase(it, this->end());
        return removed;
    }

    int removeAll(const yarray& other) {
        const yarray values(other);
        auto it = std::remove_if(this->begin(), this->end(), [&values](const T& element) { return values.contains(element); });
        int removed = static_cast<int>(this->end() - it);
        this->erase(it, this->end());
        return removed;
    }

    // Keeps the first occurrence of each value, in order.
    void removeDuplicates() {
        auto out = this->begin();
        for (auto it = this->begin(); it != this->end(); ++it) {
            if (std::find(this->begin(), out, *it) == out) {
                if (out != it)
                    *out = std::move(*it);
                ++out;
            }
        }
        this->erase(out, this->end());
    }

    yarray removedDuplicates() const {
        yarray copy(*this);
        copy.removeDuplicates();
        return copy;
    }

    // A copy of an element chosen with the shared generator.
    T random() const {
        if (this->empty())
            yktypes::detail::throwContainerEmptyError("random()", __FILE__, __LINE__);
        std::int64_t pos = static_cast<std::int64_t>(yktypes::randomInt()) * static_cast<std::int64_t>(this->size()) /
                           (yktypes::RANDOM_MAX + 1);
        return base::operator[](static_cast<std::size_t>(pos));
    }

    yarray subArray(int start, int count) const {
        if (yktypes::detail::emptyRange(start, count, this->size(), __FILE__, __LINE__))
            return yarray();
        return yarray(this->begin() + start, this->begin() + start + count);
    }

private:
    std::size_t resolve(int pos) const {
        std::int64_t p = pos < 0 ? static_cast<std::int64_t>(pos) + static_cast<std::int64_t>(this->size()) : pos;
        return p < 0 ? static_cast<std::size_t>(-1) : static_cast<std::size_t>(p);
    }

    void checkInsertPosition(int pos) const {
        if (pos < 0 || static_cast<std::size_t>(pos) > this->size())
            yktypes::detail::throwContainerIndexError(pos, __FILE__, __LINE__);
    }
};

// Doubly linked list.
template <class T>
class ylist : public std::list<T> {
    using base = std::list<T>;

public:
    using base::base;
    ylist() = default;
    ylist(const base& other) : base(other) {}
    ylist(base&& other) noexcept : base(std::move(other)) {}

    // count elements from position start; a count of 0 or less gives an empty list.
    ylist subList(int start, int count) const {
        if (yktypes::detail::emptyRange(start, count, this->size(), __FILE__, __LINE__))
            return ylist();
        auto first = std::next(this->begin(), start);
        return ylist(first, std::next(first, count));
    }

    // Removes the first element equal to value; throws when there is none.
    void remove(const T& value) {
        auto it = std::find(this->begin(), this->end(), value);
        if (it == this->end())
            yktypes::detail::throwContainerElementNotFound(__FILE__, __LINE__);
        this->erase(it);
    }
};

// Double-ended queue.
template <class T>
class ydeque : public std::deque<T> {
    using base = std::deque<T>;

public:
    using base::base;
    ydeque() = default;
    ydeque(const base& other) : base(other) {}
    ydeque(base&& other) noexcept : base(std::move(other)) {}

    // count elements from position start; a count of 0 or less gives an empty deque.
    ydeque subDeque(int start, int count) const {
        if (yktypes::detail::emptyRange(start, count, this->size(), __FILE__, __LINE__))
            return ydeque();
        return ydeque(this->begin() + start, this->begin() + start + count);
    }
};

// Ordered map.
template <class K, class V, class Compare = std::less<K>>
class ymap : public std::map<K, V, Compare> {
    using base = std::map<K, V, Compare>;

public:
    using base::base;
    ymap() = default;
    ymap(const base& other) : base(other) {}
    ymap(base&& other) noexcept : base(std::move(other)) {}

    bool hasKey(const K& key) const { return this->find(key) != this->end(); }

    bool hasValue(const V& value) const {
        for (const auto& entry : *this)
            if (entry.second == value)
                return true;
        return false;
    }

    yarray<K> keys() const {
        yarray<K> result;
        result.reserve(this->size());
        for (const auto& entry : *this)
            result.push_back(entry.first);
        return result;
    }
};

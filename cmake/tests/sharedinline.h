#pragma once

// Inline functions that a library and a test both compile. The linked test keeps one copy of each, the
// test's (its objects come first), and the library's calls reach that copy: the checks the test code is
// built with are the checks the library's calls get. They are kept out of line, as the optimiser keeps an
// inline function too large to inline, so that the library calls them.

namespace sharedinline {

struct Cell {
    int value;
};

// The int at `offset` bytes into `bytes`, read as an int (misaligned unless offset is a multiple of 4).
__attribute__((noinline)) inline int intAt(const unsigned char* bytes, int offset)
{
    return *reinterpret_cast<const int*>(bytes + offset);
}

// The cell's value, through the pointer as it is.
__attribute__((noinline)) inline int valueOf(const Cell* cell)
{
    return cell->value;
}

// The library's calls of the two.
int libraryIntAt(const unsigned char* bytes, int offset);
int libraryValueOf(const Cell* cell);

// The library's own conversion of a float to int, out of range (undefined) beyond int's.
int libraryWholePart(float value);

} // namespace sharedinline

#pragma once
// Where vorn-demo draws what: shared by the program and its end-to-end test, which reads the
// screenshot back and checks these places.

namespace vorn_demo {

constexpr int width = 640;
constexpr int height = 400;

// The picture: a 2 x 2 checker of red, green, blue and white, drawn at this square with nearest
// filtering, so the middle of each quarter is exactly its colour.
constexpr float imageX = 20, imageY = 20, imageSize = 160;

// Rows of text at x = textX, each rowHeight high, starting at firstRowY. The shadowed line (white,
// red shadow) is row shadowRow, the bordered line (white, blue border) row borderRow; no other row
// uses pure red or pure blue.
constexpr float textX = 210, textWidth = 410;
constexpr float firstRowY = 16, rowHeight = 44;
constexpr int shadowRow = 1;
constexpr int borderRow = 2;

} // namespace vorn_demo

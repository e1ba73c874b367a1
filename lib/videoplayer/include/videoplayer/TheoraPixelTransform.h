#pragma once
// Pixel layouts a clip can produce, and the record that describes one picture to convert.

enum class TheoraOutputMode : int {
    TH_UNDEFINED = 0,
    Rgb = 1,
    Rgba = 2,
    Rgbx = 3,
    Argb = 4,
    Xrgb = 5,
    Bgr = 6,
    Bgra = 7,
    Bgrx = 8,
    Abgr = 9,
    Xbgr = 10,
    Grey = 11,
    Grey3 = 12,
    Grey3a = 13,
    Grey3x = 14,
    Agrey3 = 15,
    Xgrey3 = 16,
    Yuv = 17,
    Yuva = 18,
    Yuvx = 19,
    Ayuv = 20,
    Xyuv = 21,
};

constexpr int theoraOutputModeCount = 22;

// Bytes of one output pixel (0 for TH_UNDEFINED and values outside the list).
int theoraBytesPerPixel(TheoraOutputMode mode);
// The modes that take their alpha channel from the right half of a double-width picture.
bool theoraIsAlphaMode(TheoraOutputMode mode);

// How the chroma planes are subsampled: both ways (4:2:0), across only (4:2:2) or not at all (4:4:4).
enum class TheoraChromaLayout : int { Yuv420 = 0, Yuv422 = 1, Yuv444 = 2 };

struct TheoraPixelTransform {
    unsigned char* raw = nullptr;  // input already in the output layout; null for decoded pictures
    unsigned char* y = nullptr;
    unsigned char* u = nullptr;
    unsigned char* v = nullptr;
    unsigned char* out = nullptr;  // packed rows of w pixels
    int w = 0;                     // pixels to produce per row
    int h = 0;                     // rows
    int rawStride = 0;
    int yStride = 0;
    int uStride = 0;
    int vStride = 0;
    TheoraChromaLayout chroma = TheoraChromaLayout::Yuv420;
};

// Converts the planes of t into t.out in the given layout. For alpha modes the alpha of pixel (r, c) comes
// from luma (r, w + c): 0 at or below 16, 255 at or above 235, else (luma - 16) * 255 / 219.
void theoraConvertPicture(TheoraOutputMode mode, const TheoraPixelTransform& t);

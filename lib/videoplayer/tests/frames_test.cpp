// Output layouts against their definitions, frames and the frame queue.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <libyuv.h>

#include "fakeclip.h"
#include "videoplayer/TheoraFrameQueue.h"
#include "videoplayer/TheoraPixelTransform.h"
#include "videoplayer/TheoraVideoFrame.h"

namespace {

// Stretches video-range luma 16..235 to alpha 0..255 and clamps what lies outside. The integer
// division truncates: luma 125 gives 109 * 255 / 219 = 126.9, so 126.
int alphaOf(int luma)
{
    return luma <= 16 ? 0 : luma >= 235 ? 255 : (luma - 16) * 255 / 219;
}

// A synthetic picture of 2w x h: every luma value shows up, chroma varies across and down.
struct Planes {
    // w is the width that is shown; the planes are twice as wide because the alpha modes read
    // their alpha from the right half. The parameters hide the members of the same name inside the
    // constructor.
    Planes(int w, int h, TheoraChromaLayout layout) : w(w), h(h), layout(layout)
    {
        int width = 2 * w;
        shiftX = layout == TheoraChromaLayout::Yuv444 ? 0 : 1;
        shiftY = layout == TheoraChromaLayout::Yuv420 ? 1 : 0;
        // Each stride is a few bytes longer than its row, so a converter that steps by the width
        // instead of the stride reads wrong samples from the second row on.
        yStride = width + 3;
        uStride = ((width + shiftX) >> shiftX) + 5;
        // An odd height still needs a chroma row for its last luma row: 37 rows in 4:2:0 give (37
        // + 1) >> 1 = 19.
        int chromaRows = (h + shiftY) >> shiftY;
        y.resize(std::size_t(yStride) * h);
        u.resize(std::size_t(uStride) * chromaRows);
        v.resize(u.size());
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < width; ++c) y[r * yStride + c] = uint8_t((r * 61 + c * 7 + 3) % 256);
        for (std::size_t i = 0; i < u.size(); ++i) {
            u[i] = uint8_t((i * 37 + 11) % 256);
            v[i] = uint8_t((i * 53 + 200) % 256);
        }
    }
    // The result only points into these planes and into out, so both must outlive it. The casts
    // are there because the transform's plane pointers are not const.
    TheoraPixelTransform transform(uint8_t* out) const
    {
        TheoraPixelTransform t;
        t.y = const_cast<uint8_t*>(y.data());
        t.u = const_cast<uint8_t*>(u.data());
        t.v = const_cast<uint8_t*>(v.data());
        t.yStride = yStride;
        t.uStride = t.vStride = uStride;
        t.out = out;
        t.w = w;
        t.h = h;
        t.chroma = layout;
        return t;
    }
    // B G R A of every pixel, by libyuv's own conversion for the layout.
    std::vector<uint8_t> bgra() const
    {
        std::vector<uint8_t> out(std::size_t(w) * h * 4);
        // The three libyuv functions share one signature, which lets a single pointer stand for
        // the one that fits the layout. libyuv names ARGB by the little-endian word, so the bytes
        // in memory run B, G, R, A.
        auto convert = layout == TheoraChromaLayout::Yuv420   ? libyuv::I420ToARGB
                       : layout == TheoraChromaLayout::Yuv422 ? libyuv::I422ToARGB
                                                              : libyuv::I444ToARGB;
        // Passing w with the full strides converts the left half only, which is the part that
        // holds the colour.
        convert(y.data(), yStride, u.data(), uStride, v.data(), uStride, out.data(), w * 4, w, h);
        return out;
    }
    // shiftX and shiftY turn a luma column or row into its chroma column or row; a shift of 0
    // means chroma at full resolution.
    int w, h, shiftX, shiftY, yStride, uStride;
    TheoraChromaLayout layout;
    std::vector<uint8_t> y, u, v;
};

// Each output byte by its source: R G B from the colour conversion, Y U V from the planes, A the alpha of
// the right half, F the fill value 255.
struct ModeCase {
    TheoraOutputMode mode;
    // One letter for each output byte, in memory order, so the length of the string is also the
    // number of bytes per pixel.
    const char* bytes;
};

const ModeCase modeCases[] = {
    {TheoraOutputMode::Rgb, "RGB"},     {TheoraOutputMode::Rgba, "RGBA"},   {TheoraOutputMode::Rgbx, "RGBF"},
    {TheoraOutputMode::Argb, "ARGB"},   {TheoraOutputMode::Xrgb, "FRGB"},   {TheoraOutputMode::Bgr, "BGR"},
    {TheoraOutputMode::Bgra, "BGRA"},   {TheoraOutputMode::Bgrx, "BGRF"},   {TheoraOutputMode::Abgr, "ABGR"},
    {TheoraOutputMode::Xbgr, "FBGR"},   {TheoraOutputMode::Grey, "Y"},      {TheoraOutputMode::Grey3, "YYY"},
    {TheoraOutputMode::Grey3a, "YYYA"}, {TheoraOutputMode::Grey3x, "YYYF"}, {TheoraOutputMode::Agrey3, "AYYY"},
    {TheoraOutputMode::Xgrey3, "FYYY"}, {TheoraOutputMode::Yuv, "YUV"},     {TheoraOutputMode::Yuva, "YUVA"},
    {TheoraOutputMode::Yuvx, "YUVF"},   {TheoraOutputMode::Ayuv, "AYUV"},   {TheoraOutputMode::Xyuv, "FYUV"},
};

}  // namespace

// Converts the synthetic picture in one layout and checks every byte.
static void checkOutputMode(const ModeCase& mode, TheoraChromaLayout layout, int w, int h)
{
    Planes planes(w, h, layout);
    int bpp = int(std::string(mode.bytes).size());
    // Has to be an ASSERT: the buffer below is sized from bpp, and a converter that writes more
    // bytes per pixel would run past its end.
    ASSERT_EQ(theoraBytesPerPixel(mode.mode), bpp);
    EXPECT_EQ(theoraIsAlphaMode(mode.mode), std::string(mode.bytes).find('A') != std::string::npos);
    // The 16 extra bytes form a guard zone that has to keep its 255 through the conversion.
    std::vector<uint8_t> out(std::size_t(w) * h * bpp + 16, 255);
    theoraConvertPicture(mode.mode, planes.transform(out.data()));
    std::vector<uint8_t> bgra = planes.bgra();
    int mismatches = 0;
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            const uint8_t* colour = &bgra[(std::size_t(r) * w + c) * 4];
            int luma = planes.y[r * planes.yStride + c];
            // In 4:2:0 neighbouring pixels share a chroma sample. With w = 6, uStride is 6 + 5 =
            // 11, so row 3, column 5 reads index 1 * 11 + 2 = 13.
            int chroma = (r >> planes.shiftY) * planes.uStride + (c >> planes.shiftX);
            for (int b = 0; b < bpp; ++b) {
                int expected = 0;
                switch (mode.bytes[b]) {
                case 'R': expected = colour[2]; break;
                case 'G': expected = colour[1]; break;
                case 'B': expected = colour[0]; break;
                case 'Y': expected = luma; break;
                case 'U': expected = planes.u[chroma]; break;
                case 'V': expected = planes.v[chroma]; break;
                // The alpha of column c is the luma w columns further right in the same row.
                case 'A': expected = alphaOf(planes.y[r * planes.yStride + w + c]); break;
                default: expected = 255; break;
                }
                int got = out[(std::size_t(r) * w + c) * bpp + b];
                // mismatches is raised only when the bytes differ. The first four differences are
                // printed, and the rest are just counted for the check after the loops.
                if (got != expected && ++mismatches < 5)
                    ADD_FAILURE() << mode.bytes << " row " << r << " column " << c << " byte " << b << ": " << got
                                  << " != " << expected;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    // Nothing is written past the packed rows.
    for (std::size_t i = std::size_t(w) * h * bpp; i < out.size(); ++i) EXPECT_EQ(out[i], 255);
}

TEST(TheoraOutputModes, MatchTheirDefinitionInEveryChromaLayout)
{
    const char* layoutNames[] = {"4:2:0", "4:2:2", "4:4:4"};
    for (const ModeCase& mode : modeCases)
        for (TheoraChromaLayout layout :
             {TheoraChromaLayout::Yuv420, TheoraChromaLayout::Yuv422, TheoraChromaLayout::Yuv444})
            for (int w : {6, 45}) {
                int h = w == 6 ? 7 : 37;  // the taller picture spans several bands of rows
                // The name is looked up by the enum's numeric value, so layoutNames must stay in
                // the order of the TheoraChromaLayout enumerators.
                SCOPED_TRACE(std::string(mode.bytes) + " " + layoutNames[int(layout)] + " width " + std::to_string(w));
                checkOutputMode(mode, layout, w, h);
            }
}

TEST(TheoraAlpha, MapsStudioRangeLumaToFullRange)
{
    // One row of 256 pixels whose right half holds every luma value.
    std::vector<uint8_t> y(512), chroma(256, 128);
    // The left half stays at luma 0 and the chroma is a flat 128, so only the right half varies.
    for (int i = 0; i < 256; ++i) y[256 + i] = uint8_t(i);
    for (TheoraOutputMode mode : {TheoraOutputMode::Bgra, TheoraOutputMode::Agrey3}) {
        // Alpha is the last byte of B G R A but the first of A Y Y Y.
        int at = mode == TheoraOutputMode::Bgra ? 3 : 0;
        std::vector<uint8_t> out(256 * 4);
        TheoraPixelTransform t;
        t.y = y.data(), t.u = chroma.data(), t.v = chroma.data();
        t.yStride = 512, t.uStride = t.vStride = 256;
        t.out = out.data(), t.w = 256, t.h = 1;
        theoraConvertPicture(mode, t);
        // These three fixed values pin both ends and one middle point without relying on alphaOf,
        // which the loop below uses for its expectations.
        EXPECT_EQ(out[16 * 4 + at], 0);
        EXPECT_EQ(out[125 * 4 + at], 126);
        EXPECT_EQ(out[235 * 4 + at], 255);
        for (int i = 0; i < 256; ++i) EXPECT_EQ(out[i * 4 + at], alphaOf(i)) << "luma " << i;
    }
}

TEST(TheoraVideoFrame, AlphaFramesShowTheLeftHalf)
{
    FakeClip clip(TheoraOutputMode::Rgba, 1, 512, 256);
    EXPECT_EQ(clip.getWidth(), 256);
    TheoraVideoFrame frame(&clip);
    ASSERT_EQ(frame.getBufferSize(), 256u * 256u * 4u);
    // A new frame's buffer is already filled with 255 before anything is decoded into it.
    EXPECT_EQ(frame.getBuffer()[1000], 255);
    Planes planes(256, 256, TheoraChromaLayout::Yuv420);
    // No output pointer is given here; the picture is expected in the frame's own buffer after
    // decode.
    TheoraPixelTransform t = planes.transform(nullptr);
    frame.decode(&t);
    EXPECT_TRUE(frame.ready);
    const uint8_t* pixel = frame.getBuffer() + (std::size_t(100) * 256 + 7) * 4;
    // The shown width is 256, so the alpha of column 7 comes from luma column 263 of the same row.
    EXPECT_EQ(pixel[3], alphaOf(planes.y[100 * planes.yStride + 256 + 7]));
}

TEST(TheoraVideoFrame, CopiesPicturesAlreadyInTheOutputLayout)
{
    FakeClip clip(TheoraOutputMode::Bgr, 1, 4, 2);
    TheoraVideoFrame frame(&clip);
    // Two rows of 20 bytes, of which a 4-pixel BGR row uses 12. The last 8 bytes of each row are
    // padding that must not reach the frame.
    std::vector<uint8_t> raw(2 * 20);
    for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = uint8_t(i);
    TheoraPixelTransform t;
    t.raw = raw.data();
    t.rawStride = 20;
    frame.decode(&t);
    const uint8_t* out = frame.getBuffer();
    EXPECT_EQ(std::vector<uint8_t>(out, out + 12), std::vector<uint8_t>(raw.begin(), raw.begin() + 12));
    // The second output row starts at byte 12, right behind the first, while its source starts at
    // byte 20.
    EXPECT_EQ(std::vector<uint8_t>(out + 12, out + 24), std::vector<uint8_t>(raw.begin() + 20, raw.begin() + 32));
}

TEST(TheoraVideoFrame, RefusesPicturesBeyondTheLargestSide)
{
    // 16384 is the largest side still accepted. A larger or negative side gives 0 bytes, which
    // stands for a refused size.
    EXPECT_EQ(TheoraVideoFrame::bufferBytes(4, 16384, 16384), std::size_t(4) * 16384 * 16384);
    EXPECT_EQ(TheoraVideoFrame::bufferBytes(4, 16385, 16), 0u);
    EXPECT_EQ(TheoraVideoFrame::bufferBytes(4, 16, -1), 0u);
    LogCapture log;
    // The height of 70000 is over the limit, so not one of the 4 frames can be made and the queue
    // stays empty.
    FakeClip clip(TheoraOutputMode::Bgra, 4, 64, 70000);
    clip.load(nullptr);
    EXPECT_EQ(clip.getFrameQueue()->getSize(), 0);
    EXPECT_EQ(LogCapture::all(),
              std::vector<std::string>{"TheoraFrameQueue: unable to create 4 frames, out of memory. Created 0 frames."});
    // An empty queue has no front frame.
    EXPECT_EQ(clip.getFrameQueue()->getFirstAvailableFrame(), nullptr);
    EXPECT_EQ(clip.getFrameQueue()->requestEmptyFrame(), nullptr);
    EXPECT_EQ(clip.getNextFrame(), nullptr);
}

TEST(TheoraFrameQueue, ReservesFramesInPresentationOrderAndPopsToTheBack)
{
    FakeClip clip(TheoraOutputMode::Rgb, 4);
    clip.load(nullptr);
    TheoraFrameQueue* queue = clip.getFrameQueue();
    ASSERT_EQ(queue->getSize(), 4);
    // Takes a fresh copy of the queue's order at every call, to be compared with the order of
    // reservation.
    auto list = [&] { return std::vector<TheoraVideoFrame*>(queue->getFrames().begin(), queue->getFrames().end()); };

    std::vector<TheoraVideoFrame*> reserved;
    reserved.push_back(queue->requestEmptyFrame());
    EXPECT_EQ(list().front(), reserved[0]);
    EXPECT_TRUE(reserved[0]->inUse);
    EXPECT_EQ(queue->getFirstAvailableFrame(), nullptr);  // only reserved
    // The test plays the decoder here: a reserved frame becomes available only once it is marked
    // ready.
    reserved[0]->ready = true;
    EXPECT_EQ(queue->getFirstAvailableFrame(), reserved[0]);
    EXPECT_EQ(queue->getReadyCount(), 1);
    // Each reserved frame is shown after those reserved before it.
    for (int i = 1; i < 4; ++i) reserved.push_back(queue->requestEmptyFrame());
    EXPECT_EQ(list(), reserved);
    // All four frames are reserved, so there is none left to hand out.
    EXPECT_EQ(queue->requestEmptyFrame(), nullptr);

    {
        // pop is called with the queue's mutex already held, unlike popLocked further down, which
        // is called without it.
        TheoraMutex::ScopeLock lock(queue->getMutex());
        queue->pop(3);
    }
    // The three popped frames moved behind reserved[3] in their old order, and both of their flags
    // were reset.
    EXPECT_EQ(list(), (std::vector<TheoraVideoFrame*>{reserved[3], reserved[0], reserved[1], reserved[2]}));
    EXPECT_FALSE(reserved[0]->inUse);
    EXPECT_FALSE(reserved[0]->ready);
    // The frame freed last is used again first, placed behind the frames still in use.
    EXPECT_EQ(queue->requestEmptyFrame(), reserved[2]);
    // reserved[2] was taken from the very back and put right behind reserved[3], the one frame
    // still in use. The free frames 0 and 1 moved back by one.
    EXPECT_EQ(list(), (std::vector<TheoraVideoFrame*>{reserved[3], reserved[2], reserved[0], reserved[1]}));
    queue->popLocked();
    EXPECT_EQ(list().back(), reserved[3]);
}

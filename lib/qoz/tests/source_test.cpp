// Decoders: WAV as outside input, Ogg Vorbis through vorbisfile, FLAC opened but not decoded.

#include "qozfixture.h"

#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

using namespace qoz;
using namespace qoz::testing;
using yktypes::testing::slurp;

namespace {

class SourceTest : public QozTest {
protected:
    // The tests build their sources directly and use the manager just as a silent background.
    SourceTest() { silentManager(); }
};

// Copies count bytes from the stream's position and does not move it. The caller must know that
// many bytes are there, as nothing checks it.
std::string chunkText(yktypes::Stream& stream, int count)
{
    return std::string(reinterpret_cast<const char*>(stream.getBuffer()) + stream.getPosition(), size_t(count));
}

} // namespace

TEST_F(SourceTest, WavFormatsReadTheirHeaderAndData)
{
    // One second: 44100 frames of 2 channels with 2 bytes each, 176400 bytes.
    const std::string stereo = rampData(44100 * 4);
    write("stereo.wav", wavFile(2, 44100, 16, stereo));
    const std::string mono = rampData(22050, 3);
    // The 26-byte LIST chunk sits between the format and the data, so the reader has to step over
    // it to find the samples.
    write("mono.wav", riff(wavChunk("fmt ", fmtBody(1, 22050, 8)) + wavChunk("LIST", std::string(26, 'x')) +
                           wavChunk("data", mono)));

    WAV_Source a("stereo.wav", Disk, LoadNow);
    ASSERT_TRUE(a.open());
    EXPECT_EQ(a.getChannels(), 2);
    EXPECT_EQ(a.getBitsPerSample(), 16);
    EXPECT_EQ(a.getSize(), 176400);
    EXPECT_FLOAT_EQ(a.getDuration(), 1.0f);
    yktypes::Stream whole;
    ASSERT_TRUE(a.load(whole));
    EXPECT_EQ(chunkText(whole, 176400), stereo);

    WAV_Source b("mono.wav", Ram, LoadNow);
    ASSERT_TRUE(b.open());
    EXPECT_EQ(b.getChannels(), 1);
    EXPECT_EQ(b.getSamplingRate(), 22050);
    EXPECT_EQ(b.getSize(), 22050);
    // 22050 bytes at 22050 one-byte frames a second.
    EXPECT_FLOAT_EQ(b.getDuration(), 1.0f);
    yktypes::Stream out;
    EXPECT_EQ(b.loadChunk(out, 1000), 1000);
    EXPECT_EQ(chunkText(out, 1000), mono.substr(0, 1000));
    // Goes back to the first sample, not to the start of the file: the next chunk must begin with
    // the ramp again, not with the RIFF header.
    b.rewind();
    yktypes::Stream again;
    EXPECT_EQ(b.loadChunk(again, 10), 10);
    EXPECT_EQ(chunkText(again, 10), mono.substr(0, 10));
}

// One row of the table below. A row that opens uses size and leaves logged empty; a refused row
// uses logged, and its size is not looked at.
struct BrokenWav {
    const char* name;
    std::string bytes;
    bool opens;
    int size;          // decoded size when it opens
    const char* logged; // part of the logged reason when it does not
};

class BrokenWavTest : public SourceTest, public ::testing::WithParamInterface<BrokenWav> {};

// Every chunk stays inside the file, reads end with the data chunk, and unplayable formats are refused
// with a reason.
TEST_P(BrokenWavTest, OpensOnlyWhatItCanPlayAndReadsOnlyTheData)
{
    const BrokenWav& c = GetParam();
    write("case.wav", c.bytes);
    WAV_Source source("case.wav", Disk, LoadNow);
    EXPECT_EQ(source.open(), c.opens) << c.name;
    if (!c.opens) {
        EXPECT_FALSE(source.isOpen());
        EXPECT_TRUE(log.has(c.logged)) << c.name;
        // A refused source has no data to read, so the rest is for the rows that open.
        return;
    }
    EXPECT_EQ(source.getSize(), c.size) << c.name;
    yktypes::Stream out;
    int total = 0;
    // total is the offset of the current chunk, as it grows after the body has run. 300 bytes come
    // as 100, 100, 100 and then 0, which ends the loop; 40 bytes come as 40 and then 0.
    for (int n; (n = source.loadChunk(out, 100)) > 0; total += n) {
        EXPECT_EQ(chunkText(out, n), rampData(c.size).substr(size_t(total), size_t(n))) << c.name;
        // loadChunk leaves the position at the start of what it wrote. Without this step the next
        // chunk would land on top of it.
        out.seek(n, yktypes::StreamBase::CURRENT);
    }
    EXPECT_EQ(total, c.size) << c.name;
}

// One frame is 2 bytes here, which is why the row with 41 data bytes expects 40: the half sample
// at the end is dropped.
const std::string fmt16 = wavChunk("fmt ", fmtBody(1, 8000, 16));

// A third argument to wavChunk is the size written in the chunk header, whatever the chunk really
// holds. A data chunk that claims too much, 1 << 30 or 0xffffffff, is cut to the bytes present,
// 200 and 40. The same kind of lie in a chunk before the data, 0xfffffff0, hides the data chunk,
// so the file is refused. In the refused format rows one field is off, so that the logged reason
// can be told apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenWavTest,
    ::testing::Values(
        BrokenWav{"list after data", riff(fmt16 + wavChunk("data", rampData(300)) + wavChunk("LIST", "abcdefgh")),
                  true, 300, ""},
        BrokenWav{"odd chunk before data", riff(fmt16 + wavChunk("junk", "abc") + wavChunk("data", rampData(64))),
                  true, 64, ""},
        BrokenWav{"data size past the end", riff(fmt16 + wavChunk("data", rampData(200), 1 << 30)), true, 200, ""},
        BrokenWav{"negative data size", riff(fmt16 + wavChunk("data", rampData(40), 0xffffffffLL)), true, 40, ""},
        BrokenWav{"odd data size", riff(fmt16 + wavChunk("data", rampData(41))), true, 40, ""},
        BrokenWav{"negative chunk size before data",
                  riff(fmt16 + wavChunk("junk", "abcd", 0xfffffff0LL) + wavChunk("data", rampData(40))), false, 0,
                  "no data chunk"},
        BrokenWav{"no data chunk", riff(fmt16 + wavChunk("LIST", "abcd")), false, 0, "no data chunk"},
        BrokenWav{"18-byte fmt", riff(wavChunk("fmt ", fmtBody(1, 8000, 16, 1, 2)) + wavChunk("data", rampData(8))),
                  false, 0, "not 16 bytes"},
        BrokenWav{"not pcm", riff(wavChunk("fmt ", fmtBody(1, 8000, 16, 3)) + wavChunk("data", rampData(8))),
                  false, 0, "not PCM"},
        BrokenWav{"six channels", riff(wavChunk("fmt ", fmtBody(6, 8000, 16)) + wavChunk("data", rampData(24))),
                  false, 0, "mono and stereo"},
        BrokenWav{"24 bits", riff(wavChunk("fmt ", fmtBody(1, 8000, 24)) + wavChunk("data", rampData(24))), false,
                  0, "8 and 16 bits"},
        BrokenWav{"rate 0", riff(wavChunk("fmt ", fmtBody(1, 0, 16)) + wavChunk("data", rampData(24))), false, 0,
                  "sampling rate"},
        BrokenWav{"truncated fmt", riff(wavChunk("fmt ", fmtBody(1, 8000, 16).substr(0, 10), 16)), false, 0,
                  "cut short"},
        BrokenWav{"not riff", std::string("RIFX") + std::string(40, '\0'), false, 0, "not a RIFF WAVE"},
        BrokenWav{"empty", std::string(), false, 0, "not a RIFF WAVE"}),
    [](const ::testing::TestParamInfo<BrokenWav>& info) {
        // GoogleTest takes only letters, digits and underscores in these names, and no duplicates,
        // so "18-byte fmt" becomes "18_byte_fmt". Rows must still differ after the replacement.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST_F(SourceTest, OggDecodesWholeAndInChunks)
{
    write("tone.ogg", oggFile(2, 44100, 44100));
    OGG_Source source("tone.ogg", Disk, LoadNow);
    ASSERT_TRUE(source.open());
    EXPECT_EQ(source.getChannels(), 2);
    EXPECT_EQ(source.getSamplingRate(), 44100);
    EXPECT_EQ(source.getSize(), 176400);
    EXPECT_FLOAT_EQ(source.getDuration(), 1.0f);

    yktypes::Stream whole;
    ASSERT_TRUE(source.load(whole));
    ASSERT_EQ(whole.getSize(), 176400);
    const std::string first = chunkText(whole, 176400);
    // Rules out a decoder that returns the right number of zero bytes, which the size checks and
    // the comparison below would let through.
    EXPECT_NE(first, std::string(176400, '\0'));

    // load() has read to the end, so without this the first loadChunk would return 0.
    source.rewind();
    yktypes::Stream chunks;
    int total = 0;
    int last = 0;
    // 176400 bytes are five chunks of 32768 and one of 12560; the call after that returns 0.
    for (int n; (n = source.loadChunk(chunks, 32768)) > 0; total += n) {
        last = n;
        chunks.seek(n, yktypes::StreamBase::CURRENT);
    }
    EXPECT_EQ(total, 176400);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(chunks.getBuffer()), 176400), first);
    // The last chunk came short and the rest of its room is silence.
    EXPECT_EQ(last, 176400 % 32768);
    // Each call makes room for a full 32768 bytes at the position, even when it decodes nothing.
    // The last call starts at 176400, so the stream ends at 209168.
    EXPECT_EQ(chunks.getSize(), 176400 + 32768); // the room of the final, empty read too
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(chunks.getBuffer()) + 176400, size_t(32768 - last)),
              std::string(size_t(32768 - last), '\0'));
}

TEST_F(SourceTest, OggRefusesWhatItCannotPlay)
{
    // Made with sox (libvorbisenc leaks when a test encodes six channels itself).
    write("six.ogg", slurp(VORN_TEST_DATA "/six-channels.ogg"));
    // Starts with the tag of an Ogg page, so the tag alone must not be enough to open.
    write("junk.ogg", "OggS but not really an ogg file at all");
    OGG_Source six("six.ogg", Disk, LoadNow);
    EXPECT_FALSE(six.open());
    EXPECT_TRUE(log.has("mono and stereo"));
    OGG_Source junk("junk.ogg", Ram, LoadNow);
    EXPECT_FALSE(junk.open());
    EXPECT_TRUE(log.has("OGG: error reading data!"));
    OGG_Source missing("missing.ogg", Disk, LoadNow);
    EXPECT_FALSE(missing.open());
    EXPECT_TRUE(log.has("Unable to open: missing.ogg"));
    yktypes::Stream out;
    // Reading from a source that failed to open is allowed: load gives false and loadChunk 0, and
    // the log says why.
    EXPECT_FALSE(missing.load(out));
    EXPECT_EQ(missing.loadChunk(out, 10), 0);
    EXPECT_TRUE(log.has("File not open: missing.ogg"));
}

namespace {

// Calls change(header) for every page of the file, then makes the page's checksum again.
template <typename Change>
std::string patchPages(std::string file, Change change)
{
    for (size_t at = file.find("OggS"); at != std::string::npos; at = file.find("OggS", at + 1)) {
        ogg_page page;
        page.header = reinterpret_cast<unsigned char*>(&file[at]);
        // An Ogg page header has 27 fixed bytes, the last of them the number of segments, then one
        // length byte per segment. The body is as long as those lengths together: segments of 255,
        // 255 and 10 give a header of 30 bytes and a body of 520.
        page.header_len = 27 + static_cast<unsigned char>(file[at + 26]);
        page.body = page.header + page.header_len;
        long body = 0;
        for (int i = 0; i < page.header[26]; ++i)
            body += page.header[27 + i];
        page.body_len = body;
        // The page points into the string, so change edits the file in place and must keep every
        // length as it is.
        change(page);
        // libogg drops a page whose checksum does not match, so an edited page would otherwise be
        // lost.
        ogg_page_checksum_set(&page);
    }
    return file;
}

} // namespace

// Each link of a chain must play in the format the source reports; one format chains as before.
TEST_F(SourceTest, OggChainsOfDifferentFormatsAreRefused)
{
    // Byte 14 is the lowest byte of the stream's serial number. Links of a chain need different
    // serials, so each page of the second stream gets a new one.
    const std::string second = patchPages(oggFile(1, 11025, 11025), [](ogg_page& page) { page.header[14] = 77; });
    write("mixed.ogg", oggFile(2, 22050, 22050) + second);
    OGG_Source mixed("mixed.ogg", Disk, LoadNow);
    EXPECT_FALSE(mixed.open());
    EXPECT_TRUE(log.has("differ in channels or rate"));

    const std::string same = patchPages(oggFile(2, 22050, 22050), [](ogg_page& page) { page.header[14] = 77; });
    write("chain.ogg", oggFile(2, 22050, 22050) + same);
    OGG_Source chain("chain.ogg", Disk, LoadNow);
    ASSERT_TRUE(chain.open());
    // Both links count: 2 times 22050 frames of 4 bytes, 176400.
    EXPECT_EQ(chain.getSize(), 2 * 22050 * 4);
    yktypes::Stream whole;
    ASSERT_TRUE(chain.load(whole));
    EXPECT_EQ(whole.getSize(), 2 * 22050 * 4);
}

// The rate field is 32 bits wide: 4294967295 fits vorbisfile's long but not the source's int.
TEST_F(SourceTest, OggRateBeyondIntIsRefused)
{
    std::string file = oggFile(2, 44100, 4410);
    // The rate stands in the identification header, which is on the first page. Later pages must
    // stay as they are, so the flag is captured by reference and cleared after the first call.
    bool first = true;
    file = patchPages(file, [&first](ogg_page& page) {
        if (first)
            for (int i = 0; i < 4; ++i)
                page.body[12 + i] = 0xFF; // packet type, "vorbis", version, channels, then the rate
        first = false;
    });
    write("rate.ogg", file);
    OGG_Source source("rate.ogg", Disk, LoadNow);
    EXPECT_FALSE(source.open());
    EXPECT_TRUE(log.has("no sampling rate"));
}

// A length read from the file is computed in 64 bits and capped, never wrapped or trusted for memory.
TEST_F(SourceTest, OggLengthFromTheFileIsCapped)
{
    // 2^34 frames of 4 bytes are 2^36 bytes, which would come out as 0 in 32 bits.
    write("huge.ogg", withLastGranule(oggFile(2, 44100, 44100 * 5), int64_t(1) << 34)); // several pages
    OGG_Source source("huge.ogg", Disk, LoadNow);
    ASSERT_TRUE(source.open());
    EXPECT_EQ(source.getSize(), OGG_Source::maxDecodedSize);
    // The cap is on the size alone: the duration still follows the claimed length, about 389566
    // seconds.
    EXPECT_GT(source.getDuration(), 1e5f);
    EXPECT_TRUE(log.has("capped"));
    yktypes::Stream out;
    EXPECT_EQ(source.loadChunk(out, 32768), 32768);

    // A whole decode ends where the data ends: its size and length follow what was decoded.
    source.rewind();
    yktypes::Stream whole;
    ASSERT_TRUE(source.load(whole));
    // Without the true last granule the final block is not trimmed: at most a block more.
    EXPECT_NEAR(whole.getSize(), 44100 * 5 * 4, 2048 * 4);
    // Until load() this was the capped size; the decode replaces it with the real one.
    EXPECT_EQ(source.getSize(), whole.getSize());
    // The extra block of up to 2048 frames is about 0.046 seconds, just inside the tolerance.
    EXPECT_NEAR(source.getDuration(), 5.0f, 0.05f);
    // The real data is about 882000 bytes. A capacity under 4 MB shows that the buffer grew with
    // the decoded data and was not reserved from the claimed length.
    EXPECT_LT(whole.getCapacity(), 4 << 20);
}

TEST_F(SourceTest, FlacOpensButDecodesNothing)
{
    // The file has the tag but no stream information, so the 2 channels and 44100 Hz below are not
    // read from it.
    write("a.flac", "fLaC....");
    FLAC_Source source("a.flac", Disk, LoadNow);
    ASSERT_TRUE(source.open());
    EXPECT_EQ(source.getSize(), 0);
    EXPECT_EQ(source.getChannels(), 2);
    EXPECT_EQ(source.getSamplingRate(), 44100);
    yktypes::Stream out;
    // Loading succeeds with nothing written, and loadChunk gives 0 at once, so a reading loop ends
    // instead of waiting for data.
    EXPECT_TRUE(source.load(out));
    EXPECT_EQ(source.loadChunk(out, 100), 0);
    EXPECT_EQ(out.getSize(), 0);
}

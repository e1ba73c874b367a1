#pragma once
// Sound files made in memory for tests, benchmarks and fuzz seeds: RIFF/WAVE files chunk by chunk, and
// Ogg Vorbis files encoded with libvorbisenc from a generated tone.

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace qoz::testing {

inline void putLe(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xff);
}

// One chunk: identifier, the size as declared (the real size unless given), the body and, for an odd
// body, the pad byte.
inline std::string wavChunk(const std::string& id, const std::string& body, int64_t declaredSize = -1, bool pad = true)
{
    std::string out = id;
    putLe(out, uint32_t(declaredSize < 0 ? body.size() : uint64_t(declaredSize)), 4);
    out += body;
    if (pad && body.size() % 2)
        out += '\0';
    return out;
}

inline std::string fmtBody(int channels, int rate, int bits, int tag = 1, int extraBytes = 0)
{
    std::string out;
    putLe(out, uint32_t(tag), 2);
    putLe(out, uint32_t(channels), 2);
    putLe(out, uint32_t(rate), 4);
    putLe(out, uint32_t(rate * channels * bits / 8), 4);
    putLe(out, uint32_t(channels * bits / 8), 2);
    putLe(out, uint32_t(bits), 2);
    if (extraBytes)
        out += std::string(size_t(extraBytes), '\0');
    return out;
}

inline std::string riff(const std::string& chunks)
{
    std::string out = "RIFF";
    putLe(out, uint32_t(chunks.size() + 4), 4);
    return out + "WAVE" + chunks;
}

// Samples counting up byte by byte, so every position of the data is recognisable.
inline std::string rampData(int bytes, int seed = 0)
{
    std::string out(size_t(bytes), '\0');
    for (int i = 0; i < bytes; ++i)
        out[size_t(i)] = char((i * 7 + seed) & 0xff);
    return out;
}

inline std::string wavFile(int channels, int rate, int bits, const std::string& data)
{
    return riff(wavChunk("fmt ", fmtBody(channels, rate, bits)) + wavChunk("data", data));
}

// An Ogg Vorbis file of frames sample frames: a sine per channel (a different pitch each).
inline std::string oggFile(int channels, int rate, long frames, float quality = 0.1f)
{
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
        vorbis_info_clear(&info);
        return {};
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state os;
    ogg_stream_init(&os, 1234);
    std::string out;
    auto writePage = [&out](const ogg_page& page) {
        out.append(reinterpret_cast<const char*>(page.header), size_t(page.header_len));
        out.append(reinterpret_cast<const char*>(page.body), size_t(page.body_len));
    };
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &headerComment);
    ogg_stream_packetin(&os, &headerCode);
    ogg_page page;
    while (ogg_stream_flush(&os, &page))
        writePage(page);
    long done = 0;
    bool eos = false;
    while (!eos) {
        const long n = std::min<long>(4096, frames - done);
        if (n > 0) {
            float** in = vorbis_analysis_buffer(&dsp, int(n));
            for (int c = 0; c < channels; ++c)
                for (long i = 0; i < n; ++i)
                    in[c][i] = 0.4f * std::sin(float(done + i) * 0.03f * float(c + 1));
            done += n;
        }
        vorbis_analysis_wrote(&dsp, int(n > 0 ? n : 0));
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page)) {
                    writePage(page);
                    if (ogg_page_eos(&page))
                        eos = true;
                }
            }
        }
        if (n <= 0 && !eos) {
            while (ogg_stream_flush(&os, &page)) {
                writePage(page);
                if (ogg_page_eos(&page))
                    eos = true;
            }
            eos = true;
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// The file with the granule position of its last page replaced (and the page's checksum made again).
inline std::string withLastGranule(std::string file, int64_t granule)
{
    const size_t at = file.rfind("OggS");
    ogg_page page;
    page.header = reinterpret_cast<unsigned char*>(&file[at]);
    page.header_len = 27 + static_cast<unsigned char>(file[at + 26]);
    page.body = page.header + page.header_len;
    page.body_len = long(file.size() - at) - page.header_len;
    for (int i = 0; i < 8; ++i)
        page.header[6 + i] = static_cast<unsigned char>(uint64_t(granule) >> (8 * i));
    ogg_page_checksum_set(&page);
    return file;
}

} // namespace qoz::testing

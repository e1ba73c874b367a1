#pragma once
// A renderer with DejaVu Sans registered as "DejaVu" (20 px, the default font), drawing into the
// recording render system, with the warnings of the renderer captured.

#include "merok/renderer.h"
#include "merokttf/fontttf.h"
#include "merokttf/merokttf.h"
#include "recordingrendersystem.h"
#include "yktypes/testing/logcapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace layouttesting {

inline const char* const dejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tarvo::renderSystem = &renderSystem;
        merok::init();
        merokttf::init();
        font = new merokttf::FontTtf(dejaVuSans, "DejaVu", 20.0f, 1.0f, 24.0f);
        renderer().registerFont(font, true);
        log.emplace(merok::logTag);
    }
    void TearDown() override
    {
        log.reset();
        merok::destroy();
        merokttf::destroy();
        tarvo::renderSystem = nullptr;
    }

    static merok::Renderer& renderer() { return *merok::renderer; }

    // The renderer's warnings since the setup or the last log->clear(), without their "WARNING: ".
    std::vector<std::string> warnings() const
    {
        const std::string prefix = "WARNING: ";
        std::vector<std::string> out;
        for (const std::string& message : log->messages())
            if (message.compare(0, prefix.size(), prefix) == 0)
                out.push_back(message.substr(prefix.size()));
        return out;
    }

    const merok::CharacterDefinition& def(unsigned int c)
    {
        font->hasCharacter(c);
        const merok::CharacterDefinition* d = font->getCharacter(c);
        return d ? *d : none;
    }
    // The sum of the advances of an ASCII text at a glyph scale.
    float advances(const std::string& text, float scale = 1.0f)
    {
        float sum = 0.0f;
        for (unsigned char c : text)
            sum += def(c).advance * scale;
        return sum;
    }
    // The visual width of an ASCII word: the last glyph's right edge (no glyph starts left of the pen).
    float fullWidth(const std::string& text, float scale = 1.0f)
    {
        if (text.empty())
            return 0.0f;
        const merok::CharacterDefinition& last = def(static_cast<unsigned char>(text.back()));
        const float pen = advances(text.substr(0, text.size() - 1), scale);
        return pen + std::max(last.advance * scale, (last.rect.w + last.bearingX) * scale);
    }

    // A width that holds a word of three 'm's but not of four. A character fits when its right extent
    // plus the visual width of the word so far does, so the overhang of an 'm' counts twice.
    float threeEms()
    {
        const float overhang = fullWidth("m") - def('m').advance;
        return fullWidth("mmm") + overhang + 0.5f;
    }

    yarray<merok::RenderLine> layout(const ystr& text, merok::Alignment horizontal, merok::Alignment vertical,
                                     const vtypes::Rectangle& rect, const vtypes::Vector2& offset = {})
    {
        return renderer().makeRenderLines("DejaVu", text, horizontal, vertical, tarvo::Color(), rect, offset);
    }

    static std::vector<std::string> texts(const yarray<merok::RenderLine>& lines)
    {
        std::vector<std::string> result;
        for (const merok::RenderLine& line : lines)
            result.push_back(line.text);
        return result;
    }
    static std::vector<std::string> texts(const yarray<merok::RenderWord>& words)
    {
        std::vector<std::string> result;
        for (const merok::RenderWord& word : words)
            result.push_back(word.text);
        return result;
    }

    recording::RecordingRenderSystem renderSystem;
    merokttf::FontTtf* font = nullptr; // owned by the renderer
    std::optional<yktypes::testing::LogCapture> log; // the renderer's lines from after the setup
    merok::CharacterDefinition none;
};

} // namespace layouttesting

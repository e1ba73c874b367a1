// Text layout: words, lines, wrapping and alignment, and the measuring entry points.

#include "merok/layout.h"
#include "merok/renderer.h"

#include "yktypes/log.h"
#include "yktypes/numeric.h"

#include "utf8.h"

#include <algorithm>
#include <cstring>

namespace merok {

namespace {

// Wrapping alignments break lines at the rectangle's width and drop the spaces at both ends of a
// line; the others break only at newlines.
bool wraps(Alignment horizontal)
{
    switch (horizontal) {
    case Alignment::LeftWrapped:
    case Alignment::RightWrapped:
    case Alignment::CenterWrapped:
    case Alignment::Justified:
        return true;
    default:
        return false;
    }
}

bool isNewlineWord(const RenderWord& word)
{
    return word.count == 1 && word.text[0] == '\n';
}

// The length of the text up to its first zero byte, warning when the zero byte comes before the end.
size_t usableLength(const ystr& text)
{
    const void* zero = std::memchr(text.data(), '\0', text.size());
    if (!zero)
        return text.size();
    yktypes::Log::warnf(logTag, "Text '%s' has \\0 character before the actual end!", text.c_str());
    return static_cast<const char*>(zero) - text.data();
}

// Moves a line and its words right by `shift`.
void shiftLine(RenderLine& line, float shift)
{
    line.rect.x += shift;
    for (RenderWord& word : line.words)
        word.rect.x += shift;
}

// Whether a word of other characters than spaces ends after c, its `characters`-th character; `next`
// is the rest of the text.
bool endsWordAfter(const Renderer& renderer, unsigned int c, int characters, const unsigned char* next,
                   size_t remaining)
{
    if (renderer.getStrictPunctuationBreaks())
        return isClosingPunctuation(c);
    if (renderer.getUseIdeographWords()) {
        if (!isIdeograph(c) && !isClosingPunctuation(c))
            return false;
        // Closing punctuation stays with the character before it: the word ends here only when the
        // text ends or the next character is not such a mark.
        if (remaining == 0)
            return true;
        size_t length;
        return !isClosingPunctuation(utf8::decode(next, remaining, length));
    }
    return characters >= 2 && isClosingPunctuation(c);
}

} // namespace

// ---- Words ----

yarray<RenderWord> Renderer::makeRenderWords(const ystr& text, const yarray<FormatTag>& tags, float x, float y,
                                             float maxWidth)
{
    resetFormatting(tags);
    yarray<RenderWord> words;
    const size_t end = usableLength(text);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());

    // Each space ends at most two runs; pieces of words too wide for a line may add more.
    const auto spaceCount = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), ' ');
    words.reserve(2 * static_cast<size_t>(spaceCount) + 2);
    // Runs of spaces and runs of other characters alternate, starting with spaces; a run that
    // finds no character of its kind makes no word and only flips the kind. All words get the same
    // x and y, since LineBuilder settles their place in a line later.
    bool spaceRun = true;
    size_t i = 0;
    yarray<float> advances;
    while (i < end) {
        const size_t start = i;
        float pen = 0.0f;
        float visual = 0.0f;
        int characters = 0;
        bool tooWide = false;
        advances.clear();
        while (i < end) {
            size_t length;
            const unsigned int c = utf8::decode(bytes + i, end - i, length);
            // Tags take effect before the character is measured. When the run stops at this byte,
            // the next run meets it again and applies the same tags a second time.
            if (formatting.hasTagsAt(static_cast<int>(i)))
                applyLayoutFormatTags(static_cast<int>(i));
            if (c == '\n') {
                if (characters == 0) {
                    i += length;
                    characters = 1;
                }
                break;
            }
            if ((c == ' ') != spaceRun)
                break;
            const CharacterMetrics m = formatting.measure(c, pen);
            // The first space of a run is taken even when it is wider than the rectangle, and then
            // makes a word of its own: neither kind of run could take it otherwise, and word building
            // would stall.
            const bool firstSpace = spaceRun && characters == 0;
            // With a width of 25 and letters whose extent and advance are 10, the third letter
            // gives 10 + 20 = 30 and ends the word, so "abcde" becomes "ab", "cd" and "e".
            if (m.extent + visual > maxWidth && !firstSpace) {
                tooWide = !spaceRun;
                break;
            }
            // visual is where the last glyph ends, pen where the next one starts; they differ when
            // a glyph's extent is not its advance.
            visual = m.extent + pen;
            pen += m.advance;
            advances.push_back(m.advance);
            i += length;
            ++characters;
            if (spaceRun) {
                if (firstSpace && m.extent > maxWidth)
                    break;
            } else if (endsWordAfter(*this, c, characters, bytes + i, end - i)) {
                break;
            }
        }
        if (characters > 0) {
            RenderWord& word = words.emplace_back();
            word.text.assign(text, start, i - start);
            word.rect = vtypes::Rectangle(x, y, pen, 0.0f);
            word.start = static_cast<int>(start);
            word.count = static_cast<int>(i - start);
            word.spaces = spaceRun ? word.count : 0;
            word.fullWidth = visual;
            word.charAdvances = advances;
        } else if (tooWide) {
            // Not even one character fits, and no later run could get past it, so the rest of the
            // text is left out.
            yktypes::Log::warn(logTag, "String does not fit in rect: " + text);
            break;
        }
        spaceRun = !spaceRun;
    }
    return words;
}

// ---- Lines ----

namespace {

// Builds lines out of the words, walked in order. The words of the line in progress are a range of
// the word array, moved into the line when it is flushed.
class LineBuilder {
public:
    // Keeps references to words, lines and rect, which must outlive the builder. flush moves words
    // out of the array, so a word placed in a line must not be read from there again.
    LineBuilder(yarray<RenderWord>& words, yarray<RenderLine>& lines, const vtypes::Rectangle& rect,
                float lineHeight, float fontHeight, bool wrapping)
        : words(words), lines(lines), rect(rect), lineHeight(lineHeight), fontHeight(fontHeight), wrapping(wrapping)
    {
    }

    bool empty() const { return first == end; }
    float width() const { return runningWidth; }

    // The first word walked while the line has none yet gives the line its start, newlines included.
    void walk(size_t index)
    {
        // An overflowing word is walked a second time after the flush. A flushed newline is
        // stepped over here, since first and end both jump to the new index.
        if (first == end) {
            first = end = index;
            start = words[static_cast<int>(index)].start;
        }
    }

    // Adds the word just walked.
    void add()
    {
        RenderWord& word = words[static_cast<int>(end)];
        // lines holds the finished lines, so its size is the index of the one in progress: with
        // two done and a height of 20 the word goes down by 40. Its x waits for flush, where
        // leading spaces may be dropped.
        word.rect.y += static_cast<float>(lines.size()) * lineHeight;
        count += word.count;
        runningWidth += word.rect.w;
        ++end;
    }

    // Turns the words [first, end) into a line even when there are none: an empty line keeps its
    // place and height, with width 0. start and count still cover the spaces trimmed here, while
    // the line's text, spaces and width do not.
    void flush(bool terminated)
    {
        size_t from = first;
        size_t to = end;
        if (wrapping) {
            while (from < to && words[static_cast<int>(from)].spaces > 0)
                ++from;
            while (to > from && words[static_cast<int>(to - 1)].spaces > 0)
                --to;
        }
        RenderLine& line = lines.emplace_back();
        line.rect = vtypes::Rectangle(rect.x, rect.y + static_cast<float>(lines.size() - 1) * lineHeight, 0.0f,
                                      fontHeight);
        line.start = start;
        line.count = count;
        line.terminated = terminated;
        if (from < to) {
            RenderWord& lastWord = words[static_cast<int>(to - 1)];
            // The last glyph may reach past its advance: a word with w 18 and fullWidth 20 counts
            // as 20, so that right alignment leaves room for it. This follows the trimming, which
            // decides the last word.
            lastWord.rect.w = std::max(lastWord.rect.w, lastWord.fullWidth);
            size_t textSize = 0;
            for (size_t i = from; i < to; ++i)
                textSize += words[static_cast<int>(i)].text.size();
            line.text.reserve(textSize);
            line.words.reserve(to - from);
            float x = words[static_cast<int>(from)].rect.x;
            for (size_t i = from; i < to; ++i) {
                RenderWord& word = words[static_cast<int>(i)];
                word.rect.x = x;
                x += word.rect.w;
                line.text += word.text;
                line.spaces += word.spaces;
                line.rect.w += word.rect.w;
                line.words.push_back(std::move(word));
            }
        }
        first = end;
        start = 0;
        count = 0;
        runningWidth = 0.0f;
    }

private:
    yarray<RenderWord>& words;
    yarray<RenderLine>& lines;
    const vtypes::Rectangle& rect;
    float lineHeight;
    float fontHeight;
    bool wrapping;
    // The line in progress: its words [first, end), start, byte count and width so far.
    size_t first = 0;
    size_t end = 0;
    int start = 0;
    int count = 0;
    float runningWidth = 0.0f;
};

// Stretches a line to the given width by sharing the free room among its spaces; line.spaces must
// be above 0, as it divides. Words of 30, 20 and 20 with single spaces of 5 in a width of 100
// leave 30, so each space gets 15: the second word moves by 10, the third by 20, and the line ends
// at 100. line.rect.w keeps the unstretched width.
void justify(RenderLine& line, float width, float offsetX)
{
    float solid = 0.0f;
    for (const RenderWord& word : line.words)
        if (word.spaces == 0)
            solid += word.rect.w;
    const float spacing = (width - solid) / static_cast<float>(line.spaces);
    // The extra room so far. It is summed unrounded and rounded only where a word is moved, so
    // rounding errors do not add up along the line.
    float total = 0.0f;
    for (RenderWord& word : line.words) {
        if (word.spaces > 0)
            total += static_cast<float>(word.spaces) * spacing - word.rect.w;
        else
            word.rect.x += static_cast<float>(yktypes::roundToInt(total)) - offsetX;
    }
    line.rect.x -= offsetX;
    line.words.erase(std::remove_if(line.words.begin(), line.words.end(),
                                    [](const RenderWord& word) { return word.spaces > 0; }),
                     line.words.end());
}

// Needs at least one line. The shift is subtracted, so a positive offset moves the text up. Two
// lines of 20 with a descender of 4 in a height of 100 give (40 - 100 + 4) / 2 = -28 when centred,
// which moves them 28 down, and -56 at the bottom; other alignments use the offset alone.
void alignVertically(yarray<RenderLine>& lines, Alignment vertical, const vtypes::Rectangle& rect,
                     const vtypes::Vector2& offset, const FormattingState& formatting)
{
    float n = static_cast<float>(lines.size());
    // A newline at the end opens one more line, which has no entry in lines but takes up height.
    if (lines.back().terminated)
        n += 1.0f;
    const float lh = formatting.lineHeight;
    const float d = formatting.descender;
    float shift = offset.y;
    if (vertical == Alignment::Center)
        shift = (n * lh - rect.h + d) * 0.5f + offset.y;
    else if (vertical == Alignment::Bottom)
        shift = n * lh - rect.h + d + offset.y;
    if (shift == 0.0f)
        return;
    for (RenderLine& line : lines) {
        line.rect.y -= shift;
        for (RenderWord& word : line.words)
            word.rect.y -= shift;
    }
}

void alignHorizontally(yarray<RenderLine>& lines, Alignment horizontal, const vtypes::Rectangle& rect,
                       const vtypes::Vector2& offset, bool justifiedEnabled)
{
    const float W = rect.w;
    if (horizontal == Alignment::Justified && justifiedEnabled) {
        const size_t last = lines.size() - 1;
        // The last line and lines ended by a newline stay left aligned; another line without
        // spaces to stretch is centred.
        for (size_t index = 0; index < lines.size(); ++index) {
            RenderLine& line = lines[static_cast<int>(index)];
            if (index == last || line.terminated) {
                shiftLine(line, -offset.x);
            } else if (line.spaces <= 0) {
                shiftLine(line, (W - line.rect.w) * 0.5f - offset.x);
            } else {
                justify(line, W, offset.x);
            }
        }
        return;
    }
    for (RenderLine& line : lines) {
        const float L = line.rect.w;
        switch (horizontal) {
        case Alignment::Left:
        case Alignment::LeftWrapped:
        case Alignment::Justified:
            shiftLine(line, -offset.x);
            break;
        case Alignment::Center:
        case Alignment::CenterWrapped:
            shiftLine(line, (W - L) * 0.5f - offset.x);
            break;
        case Alignment::Right:
        case Alignment::RightWrapped:
            shiftLine(line, W - offset.x - L);
            break;
        default: // top and bottom leave the lines where they are
            break;
        }
    }
}

} // namespace

yarray<RenderLine> Renderer::buildRenderLines(const ystr& text, const yarray<FormatTag>& tags, Alignment horizontal,
                                              Alignment vertical, const vtypes::Rectangle& rect,
                                              const vtypes::Vector2& offset)
{
    yarray<RenderWord> words = makeRenderWords(text, tags, rect.x, rect.y, rect.w);
    // Read only now, because makeRenderWords resets the formatting and applies the tags; this one
    // height serves all lines.
    const float lineHeight = formatting.lineHeight;
    const bool wrapping = wraps(horizontal);

    yarray<RenderLine> lines;
    LineBuilder builder(words, lines, rect, lineHeight, formatting.fontHeight, wrapping);
    const size_t count = words.size();
    for (size_t i = 0; i < count;) {
        const RenderWord& word = words[static_cast<int>(i)];
        builder.walk(i);
        if (isNewlineWord(word)) {
            builder.flush(true);
            ++i;
            continue;
        }
        // A line at 85 of 100 and a word of 20 reach 105: the line is flushed and the word tried
        // again on an empty one, where it is taken even if still too wide. No word is tried more
        // than twice, so the loop ends.
        const bool overflows = wrapping && word.fullWidth + builder.width() > rect.w;
        if (overflows && !builder.empty()) {
            builder.flush(false); // the word is walked again against the next line
            continue;
        }
        builder.add();
        ++i;
        // A word too wide for the rectangle gets a line to itself. When the last word is a
        // newline, its own flush has already closed the line and no empty one follows.
        if (overflows || i == count)
            builder.flush(false);
    }
    if (lines.empty())
        return lines;

    // This comes before the culling, because the shift depends on the full number of lines.
    alignVertically(lines, vertical, rect, offset, formatting);
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [&rect](const RenderLine& line) {
                                   // Lines without width or height, such as those of bare
                                   // newlines, are kept wherever they lie. The others still begin
                                   // at rect.x, so in effect their vertical position decides.
                                   const vtypes::Rectangle& r = line.rect;
                                   if (r.w == 0.0f || r.h == 0.0f)
                                       return false;
                                   return !(rect.x < r.x + r.w && r.x < rect.x + rect.w && rect.y < r.y + r.h &&
                                            r.y < rect.y + rect.h);
                               }),
                lines.end());
    if (!lines.empty())
        alignHorizontally(lines, horizontal, rect, offset, justifiedEnabled);
    return lines;
}

// ---- Entry points ----

yarray<RenderLine> Renderer::makeRenderLines(const ystr& fontName, const ystr& text, Alignment horizontal,
                                             Alignment vertical, const tarvo::Color& color,
                                             const vtypes::Rectangle& rect, const vtypes::Vector2& offset)
{
    // The key takes the text with its tags, so a hit needs neither parsing nor layout and leaves
    // the formatting state untouched. Settings such as justifiedEnabled are not in the key: a
    // stored layout keeps those it was made with until it is evicted or cleared.
    const CacheKeyTextArgs key{text, fontName, rect, static_cast<int>(horizontal), static_cast<int>(vertical),
                               color, offset};
    const std::uint32_t hash = key.hash();
    if (const yarray<RenderLine>* cached = linesCache.find(key, hash))
        return *cached;
    ystr stripped = text;
    const yarray<FormatTag> tags = prepareFormatting(fontName, stripped, color);
    yarray<RenderLine> lines = buildRenderLines(stripped, tags, horizontal, vertical, rect, offset);
    linesKey.assign(key);
    // The cache gets a copy and the local lines are returned, because update may evict even the
    // new entry when the capacity is 0. Passing the hash saves computing it twice.
    linesCache.set(linesKey, yarray<RenderLine>(lines), hash);
    linesCache.update();
    return lines;
}

yarray<RenderLine> Renderer::makeRenderLinesUnformatted(const ystr& fontName, const ystr& text,
                                                        Alignment horizontal, Alignment vertical,
                                                        const tarvo::Color& color, const vtypes::Rectangle& rect,
                                                        const vtypes::Vector2& offset)
{
    const CacheKeyTextArgs key{text, fontName, rect, static_cast<int>(horizontal), static_cast<int>(vertical),
                               color, offset};
    const std::uint32_t hash = key.hash();
    // Markup is laid out as plain characters here, so the same arguments can give other lines than
    // makeRenderLines does and need a cache of their own.
    if (const yarray<RenderLine>* cached = unformattedLinesCache.find(key, hash))
        return *cached;
    const yarray<FormatTag> tags = prepareFormattingUnformatted(fontName, color);
    yarray<RenderLine> lines = buildRenderLines(text, tags, horizontal, vertical, rect, offset);
    linesKey.assign(key);
    unformattedLinesCache.set(linesKey, yarray<RenderLine>(lines), hash);
    unformattedLinesCache.update();
    return lines;
}

RenderLine Renderer::makeRenderLine(const ystr& fontName, const ystr& text, const yarray<FormatTag>& tags,
                                    const vtypes::Rectangle& rect)
{
    lineKey.text.assign(text);
    lineKey.fontName.assign(fontName);
    // Only the width and height enter the key, so a hit carries the position of the rectangle that
    // was measured first. getTextWidth reads nothing but the width.
    lineKey.size = vtypes::Vector2(rect.w, rect.h);
    lineKey.tags = tags;
    const std::uint32_t hash = lineKey.hash();
    if (const RenderLine* cached = lineCalculationCache.find(lineKey, hash))
        return *cached;
    RenderLine line = buildRenderLine(text, tags, rect);
    lineCalculationCache.set(lineKey, RenderLine(line), hash);
    lineCalculationCache.update();
    return line;
}

RenderLine Renderer::buildRenderLine(const ystr& text, const yarray<FormatTag>& tags, const vtypes::Rectangle& rect)
{
    resetFormatting(tags);
    const size_t end = usableLength(text);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    float pen = 0.0f;
    float width = 0.0f;
    size_t i = 0;
    while (i < end) {
        size_t length;
        const unsigned int c = utf8::decode(bytes + i, end - i, length);
        if (c == '\n')
            break;
        if (formatting.hasTagsAt(static_cast<int>(i)))
            applyLayoutFormatTags(static_cast<int>(i));
        const CharacterMetrics m = formatting.measure(c, pen);
        // With pen 30, advance 10 and extent 12 the character reaches 42, while the next one
        // starts at 40. The first character to reach past rect.w ends the line, and the text is
        // cut before it.
        const float reach = pen + std::max(m.advance, m.extent);
        if (reach > rect.w)
            break;
        width = reach;
        pen += m.advance;
        i += length;
    }
    RenderLine line;
    line.text.assign(text, 0, i);
    line.count = static_cast<int>(i);
    line.rect = vtypes::Rectangle(rect.x, rect.y, width, formatting.fontHeight);
    return line;
}

float Renderer::getTextWidth(const ystr& fontName, const ystr& text)
{
    if (text.empty())
        return 0.0f;
    ystr stripped = text;
    const yarray<FormatTag> tags = prepareFormattingFontOnly(fontName, stripped);
    if (stripped.empty())
        return 0.0f;
    const vtypes::Rectangle rect(0.0f, 0.0f, 100000.0f, 1.0f);
    float widest = 0.0f;
    size_t from = 0;
    // For "ab" and "cd" with a newline between them the pieces are [0, 2) and [3, 5); from then
    // becomes 6, past the size of 5, and the loop ends. Empty pieces are skipped, as they have no
    // width.
    while (from <= stripped.size()) {
        size_t to = stripped.find('\n', from);
        if (to == ystr::npos)
            to = stripped.size();
        if (to > from) {
            const ystr piece(stripped.data() + from, to - from);
            widest = std::max(widest, makeRenderLine(fontName, piece, tags, rect).rect.w);
        }
        from = to + 1;
    }
    return widest;
}

float Renderer::getTextHeight(const ystr& fontName, const ystr& text, float maxWidth)
{
    // The negated comparison also turns a NaN width into a height of 0.
    if (text.empty() || !(maxWidth > 0.0f))
        return 0.0f;
    ystr stripped = text;
    const yarray<FormatTag> tags = prepareFormattingFontOnly(fontName, stripped);
    if (stripped.empty())
        return 0.0f;
    // Lays the text out anew on each call, without the caches. The height of 100000 leaves room so
    // that lines are not culled before they are counted; three lines of 20 with a descender of 4
    // give 64.
    const yarray<RenderLine> lines = buildRenderLines(stripped, tags, Alignment::LeftWrapped, Alignment::Top,
                                                      vtypes::Rectangle(0.0f, 0.0f, maxWidth, 100000.0f),
                                                      vtypes::Vector2(0.0f, 0.0f));
    // The metrics of the leading font tag, which looked the same name up.
    return formatting.lineHeight * static_cast<float>(lines.size()) + formatting.descender;
}

} // namespace merok

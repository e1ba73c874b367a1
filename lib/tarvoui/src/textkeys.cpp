/*
 * Turns localized text files into a map from key to text, and expands formatted keys such as "{%s:
 * %s}name {Bob}". The reader takes a file line by line and keeps its block state in members
 * between calls. Formatting is a chain run by formatKey: split the arguments, expand "%f", then
 * fill in "%s". The steps signal trouble by throwing Failure, which formatKey turns into log
 * entries and the unchanged key.
 */
#include "textkeys.h"

#include "tarvoui/tarvoui.h"

#include <yktypes/log.h>

#include <string>

namespace tarvoui {
namespace textkeys {

void TextFileReader::read(yarray<ystr> lines) {
    if (!lines.empty()) {
        // Bytes above ASCII at the very start: a byte-order mark.
        ystr& first = lines[0];
        std::size_t skip = 0;
        while (skip < first.size() && static_cast<unsigned char>(first[skip]) >= 0x80)
            ++skip;
        first.erase(0, skip);
    }
    for (const ystr& line : lines) {
        if (!inBlock) {
            // The match is exact: a brace with spaces around it is read as a key line here and as
            // text inside a block.
            if (line == "{") {
                valueLines.clear();
                inBlock = true;
            } else {
                const std::size_t hash = line.find('#');
                // A line outside a block replaces the key, so the one directly above "{" names the
                // block: "ok # button" gives "ok". A blank or comment line there gives an empty
                // key, and the block is dropped.
                key = ystr(hash == ystr::npos ? line : line.substr(0, static_cast<int>(hash))).trim(' ');
            }
        } else if (line == "}") {
            inBlock = false;
            if (!key.empty()) {
                ystr text;
                // Newlines go between the lines but not after the last; an empty block stores an
                // empty text.
                for (std::size_t i = 0; i < valueLines.size(); ++i) {
                    if (i)
                        text += '\n';
                    text += valueLines[static_cast<int>(i)];
                }
                // A repeated key overwrites, so the last block read wins. The key is not cleared,
                // so a second block right below would replace this text.
                texts[key] = text;
            }
        } else {
            valueLines.push_back(line);
        }
    }
}

namespace {

using Text = std::u32string;

// A step that fails carries its message.
struct Failure {
    ystr message;
};

ystr utf8(const Text& text) { return ystr::fromUtf32(text.c_str()); }

Text trimSpaces(const Text& text) {
    const std::size_t first = text.find_first_not_of(U' ');
    if (first == Text::npos)
        return Text();
    // For "  a b " first is 2 and the last non-space is 4, so 3 characters are kept.
    return text.substr(first, text.find_last_not_of(U' ') - first + 1);
}

void appendWordArguments(const Text& words, yarray<Text>& args, const std::function<ystr(const ystr&)>& lookup) {
    std::size_t pos = 0;
    while (pos < words.size()) {
        std::size_t end = words.find(U' ', pos);
        if (end == Text::npos)
            end = words.size();
        if (end > pos)
            args.push_back(lookup(utf8(words.substr(pos, end - pos))).toUtf32());
        pos = end + 1;
    }
}

// Walks the brace groups from left to right. Text outside them is split into words that are looked
// up; text inside is one literal argument, spaces included. "a {b c} d" gives lookup(a), "b c",
// lookup(d), and "{}" gives an empty argument. Groups do not nest, since the first '}' closes.
yarray<Text> processTextKeyArgs(Text rest, const std::function<ystr(const ystr&)>& lookup) {
    yarray<Text> args;
    for (;;) {
        const std::size_t open = rest.find(U'{');
        const std::size_t close = rest.find(U'}');
        if (open == Text::npos || close == Text::npos) {
            if (open != Text::npos || close != Text::npos)
                throw Failure{"'{' without '}' or '}' without '{'."};
            appendWordArguments(rest, args, lookup);
            return args;
        }
        if (close < open)
            throw Failure{"'}' before '{'."};
        appendWordArguments(rest.substr(0, open), args, lookup);
        args.push_back(rest.substr(open + 1, close - open - 1));
        rest = rest.substr(close + 1);
    }
}

Failure unsupported(char32_t c) {
    return Failure{"Unsupported formatting '%" + ystr::fromCodePoint(static_cast<unsigned int>(c)) + "'!"};
}

// The number of "%s" directives of a format.
std::size_t scanTextKeyFormat(const Text& format) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != U'%')
            continue;
        if (i + 1 == format.size())
            throw Failure{"Last character is '%'!"};
        // Stepping over the second character makes "%%s" an escaped percent followed by a plain s,
        // not a directive.
        const char32_t next = format[++i];
        if (next == U's')
            ++count;
        else if (next != U'%')
            throw unsupported(next);
    }
    return count;
}

// Expands every "%f" by its sub-format argument, so that only "%s" and "%%" remain.
void preprocessTextKeyFormat(const Text& format, const yarray<Text>& args, Text& newFormat, yarray<Text>& newArgs) {
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != U'%') {
            newFormat += format[i];
            continue;
        }
        if (i + 1 == format.size())
            throw Failure{"Last character is '%'!"};
        const char32_t directive = format[++i];
        if (directive == U'%') {
            newFormat += U"%%";
        } else if (directive == U's') {
            if (next >= args.size())
                throw Failure{"Not enough args!"};
            newFormat += U"%s";
            newArgs.push_back(args[static_cast<int>(next++)]);
        } else if (directive == U'f') {
            if (next >= args.size())
                throw Failure{"Not enough args!"};
            // With format "%f!" and arguments "<%s>" and "a", the new format is "<%s>!" and "a" is
            // the one argument left.
            const Text& sub = args[static_cast<int>(next++)];
            // The scan rejects "%f" inside a sub-format, so the expansion is one level deep.
            const std::size_t n = scanTextKeyFormat(sub);
            // next is at most args.size() here, so the unsigned subtraction cannot wrap.
            if (args.size() - next < n)
                throw Failure{"Not enough args!"};
            newFormat += sub;
            for (std::size_t k = 0; k < n; ++k)
                newArgs.push_back(args[static_cast<int>(next++)]);
        } else {
            throw unsupported(directive);
        }
    }
    // Surplus arguments are passed on; the last step accepts more than it needs.
    while (next < args.size())
        newArgs.push_back(args[static_cast<int>(next++)]);
}

Text processTextKeyFormat(const Text& format, const yarray<Text>& args) {
    // Besides the count, this rejects a trailing '%' and unknown directives, so the indexing and
    // the extra ++i below stay in range.
    if (scanTextKeyFormat(format) > args.size())
        throw Failure{"Not enough args!"};
    Text result;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == U'%' && i + 1 < format.size()) {
            if (format[i + 1] == U's') {
                result += args[static_cast<int>(next++)];
                ++i;
                continue;
            }
            result += U'%';  // "%%": kept whole until the final reduction
            result += format[++i];
            continue;
        }
        result += format[i];
    }
    Text reduced;
    // Runs after the arguments are in place, so a doubled percent inside an argument is halved as
    // well.
    for (std::size_t i = 0; i < result.size(); ++i) {
        reduced += result[i];
        if (result[i] == U'%' && i + 1 < result.size() && result[i + 1] == U'%')
            ++i;
    }
    return reduced;
}

}  // namespace

ystr formatKey(const ystr& key, const std::function<ystr(const ystr&)>& lookup) {
    const Text text = key.toUtf32();
    const std::size_t close = text.find(U'}');
    if (close == Text::npos) {
        yktypes::Log::error(logTag, ystr::format("Could not parse formatted key '%s'.", key.c_str()));
        return key;
    }
    const Text format = text.substr(1, close - 1);
    const Text argsText = trimSpaces(text.substr(close + 1));
    // Names the step in progress for the handler below, so it has to be updated before a step
    // starts.
    const char* stage = "- while processing args: '%s' with args '%s'.";
    try {
        const yarray<Text> args = processTextKeyArgs(argsText, lookup);
        stage = "- while preprocessing format: '%s' with args '%s'.";
        Text newFormat;
        yarray<Text> newArgs;
        preprocessTextKeyFormat(format, args, newFormat, newArgs);
        stage = "- while processing format: '%s' with args '%s'.";
        return utf8(processTextKeyFormat(newFormat, newArgs));
    } catch (const Failure& failure) {
        yktypes::Log::error(logTag, failure.message);
        yktypes::Log::write(logTag, ystr::format(stage, utf8(format).c_str(), utf8(argsText).c_str()),
                            yktypes::Log::INFO);
        return key;
    }
}

}  // namespace textkeys
}  // namespace tarvoui

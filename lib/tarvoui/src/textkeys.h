#pragma once
// The localized text file format and the formatted text-key language.

#include <yktypes/containers.h>
#include <yktypes/ystr.h>

#include <functional>

namespace tarvoui {
namespace textkeys {

// Reads text files block by block. The state carries over from one file to the next: the files of one
// folder form one stream, so a block left open at the end of a file continues in the next.
class TextFileReader {
public:
    explicit TextFileReader(ymap<ystr, ystr>& texts) : texts(texts) {}
    // The lines of one file ("\r" already removed).
    void read(yarray<ystr> lines);

private:
    ymap<ystr, ystr>& texts;
    bool inBlock = false;
    ystr key;
    yarray<ystr> valueLines;
};

// The text of a formatted key ("{" FORMAT "}" ARGS), word arguments looked up with lookup. A key that
// cannot be formatted is logged and returned unchanged.
ystr formatKey(const ystr& key, const std::function<ystr(const ystr&)>& lookup);

}  // namespace textkeys
}  // namespace tarvoui

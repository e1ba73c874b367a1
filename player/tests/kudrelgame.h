/*
 * Builds a game folder for tests in two passes: the library's test data is copied first, then
 * generated pictures and fonts are added. The target must not hold this data yet, since the copies
 * refuse to overwrite existing files.
 */
#pragma once
// The cross-promotion library's test data laid into a game folder as the player finds it: the system
// folder under "data/kudrel/system" (with its pictures and fonts) and the games a, b and c under
// "data/kudrel/games/test/games".

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <kudreltesting.h>

namespace vornplayer::testing {

inline void addKudrelData(const std::string& folder)
{
    namespace fs = std::filesystem;
    // Resolves names against the game folder, so the calls below use the relative paths the player
    // uses.
    struct Game {
        std::string path;
        std::string operator/(const std::string& name) const { return path + "/" + name; }
        void mkdir(const std::string& name) const { fs::create_directories(*this / name); }
        void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const
        {
            // The temporary stream closes at the end of the statement, so the file is complete on
            // return. It creates no folders; they must exist.
            std::ofstream(*this / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
    } game{folder};
    // Also creates "data/kudrel", which the copy of the system folder needs: fs::copy makes the
    // last folder of a path, not its parents.
    game.mkdir("data/kudrel/games/test/games");
    fs::copy(std::string(KUDREL_DATA) + "/system", game / "data/kudrel/system", fs::copy_options::recursive);
    const std::array<std::uint8_t, 3> colours[] = {{200, 40, 40}, {40, 200, 40}, {40, 40, 200}};
    const char* ids[] = {"a", "b", "c"};
    // Colours and ids run in step: a gets the reddish pictures, b the green and c the blue, which
    // lets a test tell the games apart by a pixel.
    for (int i = 0; i < 3; ++i) {
        const std::string folder = "data/kudrel/games/test/games/" + std::string(ids[i]);
        fs::copy(std::string(KUDREL_DATA) + "/games/" + ids[i], game / folder, fs::copy_options::recursive);
        const auto& c = colours[i];
        game.write(folder + "/thumbnail.png", kudrel::testing::solidPng(160, 90, c[0], c[1], c[2]));
        game.write(folder + "/logo.png", kudrel::testing::solidPng(64, 32, c[0], c[1], c[2]));
    }
    game.write("data/kudrel/system/upsell/slides.png",
               kudrel::testing::stripesPng(100, 60, {{{255, 0, 0}}, {{0, 255, 0}}, {{0, 0, 255}}, {{255, 255, 0}}}));
    game.write("data/kudrel/system/upsell/dots.png", kudrel::testing::stripesPng(8, 8, {{{255, 255, 255}}, {{60, 60, 60}}}));
    game.mkdir("data/kudrel/system/fonts");
    // One test font stands in for each font file name the library's tests list.
    for (const char* name : kudrel::testing::fontFiles)
        fs::copy_file(KUDREL_TEST_FONT, game / ("data/kudrel/system/fonts/" + std::string(name)));
}

} // namespace vornplayer::testing

// The player UI's search for the promoted games' folder, on folders made by the test.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include <vorn/core/Config.h>
#include <vornplayer/VornPlayerBelmirKudrelUI.h>
#include <yktypes/path.h>
#include <yktypes/testing/tempdir.h>

using namespace vorn;
using namespace vornplayer;

namespace {

// Each case gets its own scratch folder and makes it the working folder, because the paths
// searched and expected are relative to it.
TEST(PlayerUI, TheGamesFolderIsTheConfiguredOneElseTheOnlyTheTestOrTheFirstSubFolder)
{
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    const struct {
        std::vector<std::string> folders;
        std::string configured;
        std::string expected; // "*": the first the system lists
    } cases[] = {
        {{"a", "b"}, "", "*"},
        {{"a", "test", "z"}, "", "data/kudrel/games/test"},
        {{"z"}, "", "data/kudrel/games/z"},
        {{}, "", ""},
        {{"a"}, "x", "x"},
    };
    for (const auto& c : cases) {
        const yktypes::testing::TempDir folder;
        folder.mkdir("data/kudrel/games");
        for (const std::string& name : c.folders)
            folder.mkdir("data/kudrel/games/" + name);
        // A plain file beside the folders: with no folders made the answer must still be empty, so
        // the search may not take a file for a folder.
        folder.write("data/kudrel/games/file", "not a folder");
        ASSERT_EQ(chdir(folder.path.c_str()), 0);
        // The settings map is shared by the whole process; clearing it keeps one case's configured
        // path out of the next.
        cfgMap().clear();
        if (!c.configured.empty())
            cfgMap()["kudrel_games_path"] = c.configured;
        // The listing's order is the system's, so with "a" and "b" the test asks for the first
        // name instead of assuming it. This must run after chdir, as the path is relative.
        const std::string expected =
            c.expected == "*" ? "data/kudrel/games/" + yktypes::ResourceDir::directories("data/kudrel/games", false)[0]
                              : c.expected;
        EXPECT_EQ(findKudrelGamesPath(), expected) << c.folders.size() << " folders";
        ASSERT_EQ(chdir(previous), 0);
    }
    cfgMap().clear();
}

} // namespace

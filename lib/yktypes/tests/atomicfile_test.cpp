/*
 * Tests replaceFile on real files in a temporary folder. One test plants leftovers and lookalikes
 * beside the target and compares the folder's names before and after a failed and a successful
 * replacement. The other lets two threads replace the same file and checks that the result is
 * whole and that nothing else stays behind.
 */
#include "yktypes/atomicfile.h"
#include "yktypes/exceptions.h"

#include "yktypes/testing/tempdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

using yktypes::testing::slurp;
using yktypes::testing::TempDir;

namespace {

// Every entry of the folder, links included.
std::set<std::string> namesIn(const TempDir& tmp)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(tmp.path))
        names.insert(entry.path().filename().string());
    return names;
}

void replace(const std::string& path, const std::string& text)
{
    yktypes::replaceFile(path, text.data(), text.size());
}

} // namespace

TEST(ReplaceFile, ASuccessfulReplaceRemovesTheStaleTemporariesOfItsTargetOnly)
{
    TempDir tmp;
    const std::string target = tmp.write("vars.diff", "old");
    // Lies in a subfolder, which namesIn does not enter; its content is compared at the end.
    const std::string precious = tmp.write("keep/precious.txt", "precious");
    // Left by replacements that were killed, and names that only look like theirs.
    tmp.write("vars.diff.tmp-a1B2c3", "stale");
    // The name has the form of a stale temporary, but it is a link to the file above.
    ASSERT_EQ(symlink(precious.c_str(), (tmp / "vars.diff.tmp-LINK00").c_str()), 0);
    tmp.mkdir("vars.diff.tmp-DIR000");
    // Near misses: another target name, a suffix of five or seven characters, or six with
    // punctuation among them.
    for (const char* name : {"vars.diff.backup.tmp-a1B2c3", "vars.diff.tmp-short", "vars.diff.tmp-toolong",
                             "vars.diff.tmp-a-b_c.", "vars.dif.tmp-a1B2c3", "xvars.diff.tmp-a1B2c3"})
        tmp.write(name, "kept");
    const std::set<std::string> before = namesIn(tmp);

    // A replacement that fails removes nothing.
    EXPECT_THROW(replace(tmp / "vars.diff.tmp-DIR000", "x"), yktypes::exception);
    // The target was a directory, so the replacement failed, and even the stale file had to stay.
    EXPECT_EQ(namesIn(tmp), before);

    replace(target, "new");
    EXPECT_EQ(slurp(target), "new");
    std::set<std::string> expected = before;
    // Just the stale file and the link go; the directory stays although its name fits the pattern.
    expected.erase("vars.diff.tmp-a1B2c3");
    expected.erase("vars.diff.tmp-LINK00");
    EXPECT_EQ(namesIn(tmp), expected);
    EXPECT_EQ(slurp(precious), "precious") << "a link is removed, never followed";
}

TEST(ReplaceFile, ThreadsReplacingOneFileNeverTakeEachOthersTemporary)
{
    TempDir tmp;
    const std::string target = tmp / "shared.txt";
    std::atomic<int> failures{0};
    auto writer = [&](const std::string& text) {
        for (int i = 0; i < 40; ++i) {
            // An exception leaving a thread function would end the whole process, so failures are
            // counted and checked after the joins.
            try {
                replace(target, text);
            } catch (const yktypes::exception&) {
                ++failures;
            }
        }
    };
    // Each writer uses a single letter, so a mixture of both texts or a short one would match
    // neither comparison below.
    std::thread first(writer, std::string(4096, 'a'));
    std::thread second(writer, std::string(4096, 'b'));
    first.join();
    second.join();
    EXPECT_EQ(failures, 0);
    const std::string text = slurp(target);
    EXPECT_TRUE(text == std::string(4096, 'a') || text == std::string(4096, 'b'));
    EXPECT_EQ(namesIn(tmp), std::set<std::string>{"shared.txt"}) << "no temporary left";
}

/*
 * Checks path handling in two layers: Dir's pure text functions, which need no files, and the
 * calls that create, list, resolve and remove real folders. The file system tests each build a
 * small tree in a TempDir, and those on ResourceDir also change the working folder. Much of it
 * guards rules that are easy to break: links are not followed on removal, existing entries are not
 * taken over, and letter case counts only when asked for.
 */
#include "yktypes/path.h"

#include "yktypes/testing/tempdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

using yktypes::Dir;
using yktypes::ResourceDir;
using yktypes::testing::slurp;
using yktypes::testing::TempDir;
using yktypes::testing::WorkingDir;

namespace {

// Turns the library's own array and string types into standard ones, which gtest can compare and
// print.
std::vector<std::string> plain(const yarray<ystr>& names)
{
    return std::vector<std::string>(names.begin(), names.end());
}

// For listings whose order the file system decides; use plain() where the order itself is under
// test.
std::vector<std::string> sorted(const yarray<ystr>& names)
{
    std::vector<std::string> result = plain(names);
    std::sort(result.begin(), result.end());
    return result;
}

struct TextCase {
    const char* input;
    const char* expected;
};

} // namespace

TEST(PathText, NormalizeResolvesDotsAndSeparators)
{
    // A ".." cancels the component before it, and one with nothing left to cancel stays: "a/../.."
    // loses "a" and keeps "..". A path that cancels out entirely becomes ".", while an empty one
    // stays empty.
    const TextCase cases[] = {
        {"./x", "x"},           {".", "."},           {"a/..", "."},       {"a/./b/../c", "a/c"},
        {"../../x", "../../x"}, {"a/../..", ".."},    {"/a/../b", "/b"},   {"a\\b\\", "a/b"},
        {"", ""},               {"data/ui/./ui.dts", "data/ui/ui.dts"},    {"/tmp//x/", "/tmp/x"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(std::string(Dir::normalize(c.input)), c.expected) << c.input;
    EXPECT_EQ(std::string(Dir::normalizeSeparators("a\\\\b////c")), "a/b/c");
}

TEST(PathText, JoinPathPutsExactlyOneSlashAtTheSeam)
{
    struct Case {
        const char* a;
        const char* b;
        const char* expected;
    };
    // An empty left side still gets the slash, so joining "" with "b" gives the absolute "/b".
    const Case cases[] = {
        {"a/", "/b", "a/b"}, {"a", "b", "a/b"}, {"", "b", "/b"}, {"a", "", "a/"}, {"a/", "b", "a/b"}, {"a", "/b", "a/b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(Dir::joinPath(c.a, c.b)), c.expected) << c.a << " + " << c.b;
    EXPECT_EQ(std::string(Dir::joinPath("a\\\\", "b", true)), "a/b");
    EXPECT_EQ(std::string(Dir::joinPaths(yarray<ystr>{})), "");
    EXPECT_EQ(std::string(Dir::joinPaths(yarray<ystr>{"a"})), "a");
    EXPECT_EQ(std::string(Dir::joinPaths(yarray<ystr>{"a", "b", "c"})), "a/b/c");
    EXPECT_EQ(std::string(Dir::joinPaths(yarray<ystr>{"", "x"})), "/x");
}

// joinPaths gives what folding joinPath from the right gives, for every seam.
TEST(PathText, JoinPathsIsJoinPathFoldedFromTheRight)
{
    const char* const pieces[] = {"", "/", "a", "a/", "/b", "/c/", "d\\", "\\e"};
    const int n = int(std::size(pieces));
    for (bool normalize : {false, true})
        for (int i = 0; i < n * n * n; ++i) {
            // Reads i as a number of three base-8 digits, one per piece, so 512 values cover all
            // triples. With i = 83 the digits are 3, 2 and 1, giving "a/", "a" and "/".
            const yarray<ystr> parts{pieces[i % n], pieces[i / n % n], pieces[i / n / n]};
            ystr folded = parts.back();
            // k is a signed int so that the loop can end below 0.
            for (int k = int(parts.size()) - 2; k >= 0; --k)
                folded = Dir::joinPath(parts[k], folded, normalize);
            EXPECT_EQ(std::string(Dir::joinPaths(parts, normalize)), std::string(folded))
                << parts[0] << " | " << parts[1] << " | " << parts[2] << " " << normalize;
        }
}

TEST(PathText, SplitKeepsEmptyComponents)
{
    // A leading or doubled slash yields an empty component, while a trailing one adds nothing.
    EXPECT_EQ(plain(Dir::splitPath("/a//b/")), (std::vector<std::string>{"", "a", "b"}));
    EXPECT_EQ(plain(Dir::splitPath("")), (std::vector<std::string>{""}));
    EXPECT_EQ(plain(Dir::splitPath("/")), (std::vector<std::string>{""}));
    EXPECT_EQ(plain(Dir::splitPath("c:\\x\\y.png")), (std::vector<std::string>{"c:", "x", "y.png"}));
}

TEST(PathText, BaseDirAndBaseName)
{
    // "/a" gives an empty folder, not "/", which fits joinPath: "" and "a" make "/a" again. A bare
    // name lies in ".".
    const TextCase dirs[] = {{"a", "."}, {"a/b/c", "a/b"}, {"/a", ""}, {"", "."}};
    for (const TextCase& c : dirs)
        EXPECT_EQ(std::string(Dir::baseDir(c.input)), c.expected) << c.input;
    const TextCase names[] = {{"a/b/", "b"}, {"c:\\x\\y.png", "y.png"}, {"", ""}, {"x", "x"}};
    for (const TextCase& c : names)
        EXPECT_EQ(std::string(Dir::baseName(c.input)), c.expected) << c.input;
}

TEST(PathText, PrependDirectorySkipsTheEmptyFolder)
{
    yarray<ystr> names{"a", "b"};
    Dir::prependDirectory("", names);
    EXPECT_EQ(plain(names), (std::vector<std::string>{"a", "b"}));
    Dir::prependDirectory("d/", names);
    EXPECT_EQ(plain(names), (std::vector<std::string>{"d/a", "d/b"}));
}

TEST(Folders, CreateMakesEveryMissingParentUnderTheUmask)
{
    TempDir tmp;
    tmp.mkdir("u");
    // Fixes the umask so that the 0755 below does not depend on who runs the test. It belongs to
    // the whole process, hence the immediate restore.
    mode_t previous = umask(022);
    EXPECT_TRUE(Dir::create(tmp / "u/v/w"));
    umask(previous);
    EXPECT_TRUE(Dir::exists(tmp / "u/v", true));
    EXPECT_TRUE(Dir::exists(tmp / "u/v/w", true));
    struct stat info;
    // Looks at the parent made along the way, whose mode could differ from that of the last
    // folder.
    ASSERT_EQ(stat((tmp / "u/v").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u) << "folders must never be world-writable";
    // false also means "nothing was made", so callers cannot read it as a failure without asking
    // exists().
    EXPECT_FALSE(Dir::create(tmp / "u/v/w")) << "an existing folder";
    EXPECT_FALSE(Dir::create(""));
}

TEST(Folders, CreateNewMakesOneFolderAndNeverTakesWhatIsThere)
{
    TempDir tmp;
    tmp.write("file", "x");
    tmp.mkdir("folder");
    // A link to nowhere looks absent to a check that follows links, yet its name is taken.
    // createNew must answer EXISTS and not create the target.
    ASSERT_EQ(symlink((tmp / "nowhere").c_str(), (tmp / "dangling").c_str()), 0);
    mode_t previous = umask(022);
    ystr reason;
    EXPECT_EQ(Dir::createNew(tmp / "fresh", 0700, reason), Dir::Made::MADE);
    umask(previous);
    struct stat info;
    ASSERT_EQ(stat((tmp / "fresh").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    for (const char* taken : {"file", "folder", "dangling", "fresh"}) {
        EXPECT_EQ(Dir::createNew(tmp / taken, 0700, reason), Dir::Made::EXISTS) << taken;
        EXPECT_TRUE(Dir::entryExists(tmp / taken)) << taken;
    }
    EXPECT_FALSE(Dir::exists(tmp / "nowhere", true)) << "the dangling link was not followed";
    // The reason is still empty after one success and four EXISTS results; it is filled in for
    // FAILED.
    EXPECT_TRUE(reason.empty());
    // Unlike create, createNew does not make missing parents, so this fails with ENOENT and leaves
    // "missing" absent.
    EXPECT_EQ(Dir::createNew(tmp / "missing/child", 0700, reason), Dir::Made::FAILED);
    EXPECT_EQ(reason, ystr(std::strerror(ENOENT)));
    EXPECT_FALSE(Dir::entryExists(tmp / "missing"));
    EXPECT_FALSE(Dir::entryExists(""));
}

TEST(Folders, RealPathFollowsLinksUpToTheDeepestPartThatExists)
{
    TempDir tmp;
    tmp.mkdir("target/sub");
    ASSERT_EQ(symlink((tmp / "target").c_str(), (tmp / "link").c_str()), 0);
    // Resolved first and used as the base of the expected paths, because the temporary folder may
    // itself lie behind a link.
    const ystr target = Dir::realPath(tmp / "target");
    ASSERT_FALSE(target.empty());
    EXPECT_EQ(target[0], '/');
    EXPECT_EQ(Dir::realPath(tmp / "link/sub"), target + "/sub");
    // The link is resolved, and the two parts that do not exist are appended as they are.
    EXPECT_EQ(Dir::realPath(tmp / "link/missing/deeper"), target + "/missing/deeper");
    EXPECT_EQ(Dir::realPath(tmp / "link/./sub/../sub"), target + "/sub");
    // For a relative name of which nothing exists the result is empty.
    EXPECT_EQ(Dir::realPath("no-such-folder-here"), "");
    EXPECT_EQ(Dir::realPath(""), "");
}

TEST(Folders, ExistsMatchesLetterCaseOnlyWhenAsked)
{
    TempDir tmp;
    tmp.mkdir("data");
    tmp.write("file.txt", "x");
    // Must hold on case-sensitive file systems too, where asking the system for "Data" would find
    // nothing.
    EXPECT_TRUE(Dir::exists(tmp / "Data", false));
    EXPECT_FALSE(Dir::exists(tmp / "Data", true));
    EXPECT_FALSE(Dir::exists(tmp / "file.txt", true)) << "a file is not a folder";
    EXPECT_FALSE(Dir::exists(tmp / "missing", false));
    // Longer than PATH_MAX, so the system calls refuse it; the answer is "not there" and an empty
    // listing.
    std::string tooLong = tmp.path + "/" + std::string(PATH_MAX, 'a');
    EXPECT_FALSE(Dir::exists(tooLong, true));
    EXPECT_TRUE(Dir::entries(tooLong).empty());
}

TEST(Folders, ListingsSeparateFoldersAndFiles)
{
    TempDir tmp;
    tmp.mkdir("only-files");
    tmp.write("only-files/a.txt", "a");
    tmp.write("mixed/f.txt", "f");
    tmp.mkdir("mixed/sub");
    EXPECT_TRUE(Dir::directories(tmp / "only-files").empty());
    EXPECT_EQ(sorted(Dir::entries(tmp / "mixed")), (std::vector<std::string>{"f.txt", "sub"}));
    EXPECT_EQ(plain(Dir::directories(tmp / "mixed")), (std::vector<std::string>{"sub"}));
    EXPECT_EQ(plain(Dir::files(tmp / "mixed")), (std::vector<std::string>{"f.txt"}));
    EXPECT_TRUE(Dir::entries(tmp / "missing").empty());
    // Root can read files whatever their mode, so the check would fail there.
    if (geteuid() != 0) {
        std::string locked = tmp.write("mixed/locked.txt", "x");
        chmod(locked.c_str(), 0);
        EXPECT_EQ(plain(Dir::files(tmp / "mixed")), (std::vector<std::string>{"f.txt"})) << "unreadable files are not listed";
    }
}

TEST(Folders, RemoveDeletesTheTree)
{
    TempDir tmp;
    tmp.write("tree/a.txt", "a");
    tmp.write("tree/sub/deeper/b.txt", "b");
    Dir::remove(tmp / "tree");
    EXPECT_FALSE(Dir::exists(tmp / "tree", true));
    Dir::remove(tmp / "missing"); // nothing happens
    Dir::remove("");
}

TEST(Folders, RemoveUnlinksSymbolicLinksWithoutFollowingThem)
{
    TempDir tmp;
    std::string keptFile = tmp.write("outside/keep.txt", "keep");
    tmp.write("tree/own.txt", "x");
    // One link to a folder and one to a file: a removal that followed the first would empty
    // "outside", and the file in it is compared afterwards.
    ASSERT_EQ(symlink((tmp / "outside").c_str(), (tmp / "tree/link-to-folder").c_str()), 0);
    ASSERT_EQ(symlink(keptFile.c_str(), (tmp / "tree/link-to-file").c_str()), 0);
    Dir::remove(tmp / "tree");
    EXPECT_FALSE(Dir::exists(tmp / "tree", true));
    EXPECT_EQ(slurp(keptFile), "keep");
    EXPECT_TRUE(Dir::exists(tmp / "outside", true));

    // A link given as the folder itself goes, its target stays.
    ASSERT_EQ(symlink((tmp / "outside").c_str(), (tmp / "link").c_str()), 0);
    Dir::remove(tmp / "link");
    struct stat info;
    // lstat fails only if the link itself is gone; stat would also fail for a link that merely
    // lost its target.
    EXPECT_NE(lstat((tmp / "link").c_str(), &info), 0);
    EXPECT_EQ(slurp(keptFile), "keep");
}

TEST(ResourceFolders, ListFoldersBeforeFilesRelativeToTheWorkingFolder)
{
    TempDir tmp;
    tmp.write("data/b.txt", "b");
    tmp.mkdir("data/sub");
    tmp.mkdir("Data2");
    // Declared after tmp, so it is destroyed before the temporary folder is.
    WorkingDir inside(tmp.path);
    EXPECT_TRUE(ResourceDir::exists("", true));
    EXPECT_TRUE(ResourceDir::exists(".", true));
    EXPECT_TRUE(ResourceDir::exists("./data//", true));
    EXPECT_TRUE(ResourceDir::exists("data2", false));
    EXPECT_FALSE(ResourceDir::exists("data2", true));
    // "sub" comes before "b.txt" although it sorts after it, so plain() is used here to check
    // folders first.
    EXPECT_EQ(plain(ResourceDir::entries("data", false)), (std::vector<std::string>{"sub", "b.txt"}));
    EXPECT_EQ(plain(ResourceDir::entries("data", true)), (std::vector<std::string>{"data/sub", "data/b.txt"}));
    // The folder is put in front as the caller wrote it: "./data" is not shortened to "data".
    EXPECT_EQ(plain(ResourceDir::files("./data", true)), (std::vector<std::string>{"./data/b.txt"}));
    EXPECT_EQ(plain(ResourceDir::directories("data", false)), (std::vector<std::string>{"sub"}));
}

/*
 * Exercises reading, writing, copying and opening through the yktypes stream classes, against real
 * files in temporary folders. The parameterised tests fetch their stream from a factory table, so
 * one test body runs on three stream classes holding equal bytes. The remaining tests build their
 * objects directly, because they depend on open modes, links, permissions or the file system
 * itself. Order matters in many of them: a write leaves the position behind the data, so a test
 * seeks before it reads back, and a File is closed or destroyed before its content is compared on
 * disk.
 */
#include "yktypes/memorystream.h"
#include "yktypes/path.h"
#include "yktypes/stream.h"

#include "yktypes/testing/fifo.h"
#include "yktypes/testing/tempdir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <ctime>
#include <functional>
#include <memory>

using yktypes::File;
using yktypes::FileBase;
using yktypes::Resource;
using yktypes::Stream;
using yktypes::StreamBase;
using yktypes::testing::slurp;
using yktypes::testing::TempDir;
using yktypes::testing::WorkingDir;

namespace {

// The text helpers must behave alike on every member of the family: each case runs on a File, a
// Resource and a memory Stream holding the same bytes.
struct StreamKind {
    const char* name;
    // The stream may be backed by a file inside the given folder, so the TempDir has to outlive
    // what this returns.
    std::function<std::unique_ptr<StreamBase>(const TempDir&, const std::string&)> make;
};

// GoogleTest finds this by argument-dependent lookup, which is why it sits in the same namespace
// as StreamKind. Without it a failing case would show the parameter as raw bytes instead of the
// kind's name.
void PrintTo(const StreamKind& kind, std::ostream* out)
{
    *out << kind.name;
}

// Must stand above the INSTANTIATE_TEST_SUITE_P that reads it: both are initialised at namespace
// scope, in the order they appear here. A further row makes the whole TextHelpers suite run on
// that kind too.
const StreamKind KINDS[] = {
    {"File", [](const TempDir& tmp, const std::string& bytes) -> std::unique_ptr<StreamBase> {
         return std::make_unique<File>(tmp.write("f.bin", bytes), File::READ);
     }},
    {"Resource", [](const TempDir& tmp, const std::string& bytes) -> std::unique_ptr<StreamBase> {
         tmp.write("res/r.bin", bytes);
         // The return value is built before this guard is destroyed, so the relative path below is
         // looked up while the guard is in force.
         WorkingDir inside(tmp.path);
         // Names the file written as res/r.bin; the spelling with "./" and a doubled slash has to
         // lead to the same place.
         return std::make_unique<Resource>("./res//r.bin");
     }},
    {"Stream", [](const TempDir&, const std::string& bytes) -> std::unique_ptr<StreamBase> {
         // Tests go on reading after the string given to open is gone, so they rely on the stream
         // not needing these bytes any longer.
         return std::make_unique<Stream>(bytes.data(), int(bytes.size()));
     }},
};

class TextHelpers : public testing::TestWithParam<StreamKind> {
protected:
    // Builds a stream of the current kind over the bytes and keeps it in the fixture. A second
    // call destroys the previous stream, so a reference from an earlier call must not be used
    // after it. The tests that open several streams finish with one before asking for the next.
    StreamBase& open(const std::string& bytes)
    {
        stream = GetParam().make(tmp, bytes);
        return *stream;
    }
    // Declared before the stream because members are destroyed in reverse order: the stream goes
    // first, and its folder is removed only afterwards.
    TempDir tmp;
    std::unique_ptr<StreamBase> stream;
};

// Takes ints so that values such as 0xff can be listed without a cast; a brace list of char would
// reject them as narrowing where char is signed.
ystr bytes(std::initializer_list<int> values)
{
    ystr result;
    for (int v : values)
        result.push_back(char(v));
    return result;
}

} // namespace

// The four bytes are a, CR, LF, b. The first call returns "a" but consumes three bytes, and the
// second is ended by the end of the stream, at position 4.
TEST_P(TextHelpers, ReadLineDropsCarriageReturnsAndStopsAfterTheLineEnd)
{
    StreamBase& s = open("a\r\nb");
    EXPECT_EQ(std::string(s.readLine()), "a");
    EXPECT_EQ(s.getPosition(), 3);
    EXPECT_EQ(std::string(s.readLine()), "b");
    EXPECT_EQ(s.getPosition(), 4);
}

TEST_P(TextHelpers, ReadLinesKeepsTheEmptyLastPart)
{
    // The newline after y ends that line and starts an empty one, so two newlines give three
    // parts.
    yarray<ystr> lines = open("x\ny\n").readLines();
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()), (std::vector<std::string>{"x", "y", ""}));
}

// A delimiter that does not occur is no error: the whole text comes back and the position ends at
// the stream's end, here 10000.
TEST_P(TextHelpers, ReadUntilAMissingDelimiterReadsToTheEnd)
{
    std::string text(10000, 'q');
    StreamBase& s = open(text);
    EXPECT_EQ(std::string(s.readUntil("zz")), text);
    EXPECT_EQ(s.getPosition(), 10000);
}

TEST_P(TextHelpers, ReadUntilFindsADelimiterAcrossChunks)
{
    // The two dashes lie at offsets 4095 and 4096, so a reader that takes 4096 bytes at a time
    // meets one in its first block and the other in the next.
    std::string text = std::string(4095, 'a') + "--b";
    StreamBase& s = open(text);
    EXPECT_EQ(std::string(s.readUntil("--")), std::string(4095, 'a'));
    // The delimiter is consumed but not returned: 4095 bytes of text plus 2 dashes. The empty
    // delimiter in the next call means reading to the end.
    EXPECT_EQ(s.getPosition(), 4097);
    EXPECT_EQ(std::string(s.readUntil("")), "b");
}

// The explicit length of 11 is needed because a std::string built from the bare literal would stop
// at the NUL.
TEST_P(TextHelpers, ReadLineCountsBytesBehindANul)
{
    // A NUL ends a chunk's text, but the position after the line must still be right.
    StreamBase& s = open(std::string("ab\ncd\0ef\ngh", 11));
    EXPECT_EQ(std::string(s.readLine()), "ab");
    EXPECT_EQ(s.getPosition(), 3);
}

TEST_P(TextHelpers, LoadIntAndStringAreLittleEndianAndBounded)
{
    // The first four bytes are the length, 3, lowest byte first. After "abc" only 0x34 and 0x12
    // are left for a four-byte integer, which gives 0x00001234.
    StreamBase& s = open(bytes({3, 0, 0, 0, 'a', 'b', 'c', 0x34, 0x12}));
    EXPECT_EQ(std::string(s.loadString()), "abc");
    EXPECT_EQ(s.loadInt32(), 0x1234) << "missing bytes read as 0";

    // A length beyond what remains is cut to it; a negative one reads nothing.
    StreamBase& big = open(bytes({0xff, 0xff, 0xff, 0x7f, 'x', 'y'}));
    // The stored length is 0x7fffffff, with only two bytes behind it.
    EXPECT_EQ(std::string(big.loadString()), "xy");
    StreamBase& negative = open(bytes({0xff, 0xff, 0xff, 0xff, 'x'}));
    EXPECT_EQ(std::string(negative.loadString()), "");
    // The length field, -1 here, has been consumed, while the x behind it stays unread.
    EXPECT_EQ(negative.getPosition(), 4);
}

TEST_P(TextHelpers, ReadToEndKeepsEveryByteFromThePositionOn)
{
    // Longer than one read block, with NUL bytes and carriage returns the text readers would drop.
    std::string text = std::string("x\0\r\n", 4) + std::string(70000, 'b') + std::string("\0", 1);
    StreamBase& s = open(text);
    // The text is 70005 bytes long, so starting at 1 leaves 70004 to come back unchanged. The
    // second call then starts at the end and has to give an empty string.
    s.seek(1, StreamBase::START);
    EXPECT_EQ(s.readToEnd(), text.substr(1));
    EXPECT_EQ(s.readToEnd(), "");
}

TEST_P(TextHelpers, ReadToEndRefusesMoreThanItsLimit)
{
    const std::string text(70001, 'z');
    // The limit is inclusive: 70001 bytes fit a limit of 70001, and one less is refused. Even on
    // refusal, out may not have grown past the limit, though what it then holds is left open.
    struct { std::size_t limit; bool whole; } cases[] = {
        {70001, true}, {70000, false}, {65536, false}, {10, false}, {0, false},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(open(text).readToEnd(out, c.limit), c.whole) << c.limit;
        EXPECT_LE(out.size(), c.limit);
        if (c.whole) {
            EXPECT_EQ(out, text);
        }
    }
    std::string appended = "head:";
    // Five bytes of "head:" and four of "tail" make exactly 9, so 9 passes and the 8 below fails.
    // New data goes behind what the string already holds.
    EXPECT_TRUE(open("tail").readToEnd(appended, 9));
    EXPECT_EQ(appended, "head:tail");
    std::string full = "head:";
    EXPECT_FALSE(open("tail").readToEnd(full, 8)) << "the limit counts what out holds already";
    std::string nothing;
    // An empty stream has nothing to exceed the limit with, so even 0 succeeds.
    EXPECT_TRUE(open("").readToEnd(nothing, 0));
}

// The last argument names the instances, so a test appears as AllStreams/TextHelpers.<test>/File
// rather than with an index. GoogleTest needs these names to be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(AllStreams, TextHelpers, testing::ValuesIn(KINDS),
                         [](const testing::TestParamInfo<StreamKind>& info) { return std::string(info.param.name); });

TEST(FileStream, TextReadersSeeWhatWriteDataAddedBehindTheRecordedSize)
{
    // writeData alone leaves the recorded size behind; the readers must still see the bytes.
    TempDir tmp;
    File file(tmp / "rw.bin", File::READ_WRITE_CREATE);
    Stream memory;
    // Both pointers are cast to the base class because the elements of a brace list in a range-for
    // must have one common type.
    for (StreamBase* s : {static_cast<StreamBase*>(&file), static_cast<StreamBase*>(&memory)}) {
        SCOPED_TRACE(s->getName());
        const ystr text = bytes({3, 0, 0, 0, 'a', 'b', 'c', 'x', '\n', 'y'});
        ASSERT_EQ(s->writeData(text.data(), 1, int(text.size())), int(text.size()));
        EXPECT_EQ(s->getDataSize(), 0);
        // Writing left the position behind the ten bytes. From the start they read as length 3,
        // "abc", the line "x", and a last line "y" without a newline.
        s->seek(0, StreamBase::START);
        EXPECT_EQ(std::string(s->loadString()), "abc");
        EXPECT_EQ(std::string(s->readLine()), "x");
        EXPECT_EQ(std::string(s->readLine()), "y");
    }
}

TEST(FileStream, WriteHelpersUpdateTheDataSize)
{
    TempDir tmp;
    std::string name = tmp / "out.txt";
    {
        // The inner block ends the File's life before slurp reads the result from disk. The size
        // counts 4 bytes for "one" and its newline, then 5 for "2-two", which makes 9.
        File f(name, File::WRITE);
        f.writeLine("one");
        f.writef("%d-%s", 2, "two");
        EXPECT_EQ(f.getDataSize(), 9);
        EXPECT_EQ(f.writeRaw("!", 1), 1);
        EXPECT_EQ(f.getDataSize(), 10);
    }
    EXPECT_EQ(slurp(name), "one\n2-two!");
    {
        // APPEND keeps the ten bytes already there and writes behind them.
        File f(name, File::APPEND);
        f.writeLine("more");
    }
    EXPECT_EQ(slurp(name), "one\n2-two!more\n");
}

TEST(FileStream, ClosedStreamsAndResourcesRefuseWork)
{
    TempDir tmp;
    std::string name = tmp.write("a.txt", "abc");
    File f(name, File::READ);
    f.close();
    char buffer[4];
    try {
        f.readData(buffer, 1, 1);
        // FAIL returns from the test function, so the checks below are skipped when nothing was
        // thrown.
        FAIL() << "no exception";
    } catch (const yktypes::_file_not_open& e) {
        EXPECT_NE(std::string(e.message()).find("'" + name + "' is not open!"), std::string::npos) << e.message();
    }
    EXPECT_THROW(f.readLine(), yktypes::_file_not_open);
    EXPECT_THROW(f.getPosition(), yktypes::_file_not_open);

    WorkingDir inside(tmp.path);
    // A Resource is for reading: the write is refused with an exception type different from the
    // one for a closed stream, and the file is still intact for the checks that follow.
    Resource r("a.txt");
    try {
        r.writeRaw("x", 1);
        FAIL() << "no exception";
    } catch (const yktypes::_file_not_writeable& e) {
        EXPECT_NE(std::string(e.message()).find("'a.txt' is not writeable!"), std::string::npos) << e.message();
    }
    EXPECT_EQ(std::string(r.getName()), "a.txt");
    EXPECT_EQ(Resource::getSize("a.txt"), 3);
    EXPECT_EQ(std::string(Resource::readText("./a.txt")), "abc");
    EXPECT_TRUE(Resource::exists("a.txt"));
    // Resource lookups respect case, so the name must match the one on disk exactly.
    EXPECT_FALSE(Resource::exists("A.txt"));
}

TEST(FileStream, OpenFailureTellsWhy)
{
    TempDir tmp;
    tmp.write("logs/Game.LOG", "x");
    tmp.mkdir("Data/ui");
    struct Case {
        std::string name;
        std::string sentence;
    };
    // The cases are a missing file, a file whose own name differs in case, a path with a folder
    // that differs in case, and a folder in the file's place. In the third, the hint names only
    // the path up to the first differing part, Data, and not ui below it.
    const Case cases[] = {
        {tmp / "logs/missing.txt", "' could not be opened! File not found! System error: No such file or directory"},
        {tmp / "logs/game.log", "' could not be opened! But there is a file with a different case: " + (tmp / "logs/Game.LOG")},
        {tmp / "data/ui/x.png", "' could not be opened! But part of the path seems to have a different case: " + (tmp / "Data")},
        {tmp / "logs", "' could not be opened! File not found! System error: Is a directory"},
    };
    for (const Case& c : cases) {
        try {
            File f(c.name, File::READ);
            ADD_FAILURE() << "opened " << c.name;
        } catch (const yktypes::_file_could_not_open& e) {
            std::string message = e.message();
            // Searching for a substring leaves the text before the bracket open. In the two
            // different-case messages the system error comes after the hint, so it is looked for
            // separately.
            EXPECT_NE(message.find("] '" + c.name + c.sentence), std::string::npos) << message;
            if (c.sentence.find("different case") != std::string::npos) {
                EXPECT_NE(message.find(" System error: No such file or directory"), std::string::npos) << message;
            }
        }
    }
    // Root is not held back by permission bits and would open the file for writing, so this part
    // runs only for other users.
    if (geteuid() != 0) {
        std::string readOnly = tmp.write("ro.txt", "x");
        chmod(readOnly.c_str(), 0444);
        try {
            File f(readOnly, File::WRITE);
            ADD_FAILURE() << "opened a read-only file for writing";
        } catch (const yktypes::_file_could_not_open& e) {
            EXPECT_NE(std::string(e.message()).find("' could not be opened! File appears to be in use. System error: Permission denied"),
                      std::string::npos)
                << e.message();
        }
    }
}

TEST(FileStream, RegularOnlyOpensWorkOnRegularFilesAsTheOthersDo)
{
    TempDir tmp;
    const std::string name = tmp.write("f.txt", "old");
    for (FileBase::Accept accept : {FileBase::REGULAR_FILE, FileBase::REGULAR_FILE_NO_LINK}) {
        EXPECT_EQ(std::string(File(name, File::READ, accept).readUntil("")), "old");
        // The unnamed File is destroyed at the end of this statement, before slurp looks at the
        // disk.
        File(name, File::APPEND, accept).writeRaw("+", 1);
        EXPECT_EQ(slurp(name), "old+");
        File(name, File::WRITE, accept).writeRaw("new", 3);
        EXPECT_EQ(slurp(name), "new") << "emptied before writing";
        // Puts the old content back for the next round, which starts from "old" again.
        tmp.write("f.txt", "old");
    }
    // Refusing links does not get in the way of creating: with nothing at that path, WRITE makes a
    // regular file.
    File(tmp / "made.txt", File::WRITE, FileBase::REGULAR_FILE_NO_LINK).writeRaw("m", 1);
    EXPECT_EQ(slurp(tmp / "made.txt"), "m");
    // A missing file is reported as one that could not be opened, not as one that is not regular.
    EXPECT_THROW(File(tmp / "missing.txt", File::READ, FileBase::REGULAR_FILE), yktypes::_file_could_not_open);
    // A link is followed unless refused.
    ASSERT_EQ(symlink(name.c_str(), (tmp / "link.txt").c_str()), 0);
    EXPECT_EQ(std::string(File(tmp / "link.txt", File::READ, FileBase::REGULAR_FILE).readUntil("")), "old");
}

// Runs five kinds of obstacle against four open modes. In each combination the open must throw,
// must not wait on a FIFO, and must leave what stood there in place.
TEST(FileStream, RegularOnlyOpensRefuseWhatElseStandsInTheFilesPlaceWithoutWaitingOnIt)
{
    struct Case {
        const char* what;
        FileBase::Accept accept;
        std::function<void(const TempDir&, const std::string&)> make;
    };
    const Case cases[] = {
        {"a FIFO", FileBase::REGULAR_FILE,
         [](const TempDir&, const std::string& file) { ASSERT_TRUE(yktypes::testing::makeFifo(file)); }},
        {"a link to a FIFO", FileBase::REGULAR_FILE,
         [](const TempDir& tmp, const std::string& file) {
             // ASSERT macros in these lambdas return only from the lambda. A setup that fails
             // leaves no target behind, and the lstat check in the loop then stops the test.
             ASSERT_TRUE(yktypes::testing::makeFifo(tmp / "pipe"));
             ASSERT_EQ(symlink((tmp / "pipe").c_str(), file.c_str()), 0);
         }},
        {"a link to a device", FileBase::REGULAR_FILE,
         [](const TempDir&, const std::string& file) { ASSERT_EQ(symlink("/dev/zero", file.c_str()), 0); }},
        {"a folder", FileBase::REGULAR_FILE, [](const TempDir& tmp, const std::string&) { tmp.mkdir("target"); }},
        {"a link to a file, refused", FileBase::REGULAR_FILE_NO_LINK,
         [](const TempDir& tmp, const std::string& file) {
             ASSERT_EQ(symlink(tmp.write("precious.txt", "precious").c_str(), file.c_str()), 0);
         }},
    };
    for (const Case& c : cases) {
        for (int mode : {File::READ, File::WRITE, File::APPEND, File::READ_WRITE_CREATE}) {
            SCOPED_TRACE(std::string(c.what) + ", mode " + std::to_string(mode));
            // A new folder for each mode, since make creates "target" and would collide with the
            // one from the mode before.
            TempDir tmp;
            const std::string file = tmp / "target";
            c.make(tmp, file);
            struct stat before {};
            // lstat describes a link itself, not what it points to. The comparison after the open
            // therefore notices a link that was replaced, which stat would not show reliably.
            ASSERT_EQ(lstat(file.c_str(), &before), 0);
            // Picks the FIFO to watch: the target itself, or the pipe a link leads to. In the
            // cases without a FIFO this path does not exist.
            const std::string fifo = S_ISFIFO(before.st_mode) ? file : tmp / "pipe";
            bool refused = false;
            EXPECT_FALSE(yktypes::testing::waitsOnFifo(fifo, [&] {
                try {
                    File opened(file, mode, c.accept);
                } catch (const yktypes::exception&) {
                    // The base class is caught because the kind of refusal may differ with the
                    // obstacle and the mode; only being refused counts here.
                    refused = true;
                }
            }));
            EXPECT_TRUE(refused);
            struct stat after {};
            ASSERT_EQ(lstat(file.c_str(), &after), 0);
            EXPECT_EQ(after.st_mode, before.st_mode);
            // An equal inode together with an equal mode tells that the object was neither removed
            // and recreated nor turned into something else.
            EXPECT_EQ(after.st_ino, before.st_ino);
            // Only the refused-link case creates this file. WRITE is the telling mode, as it would
            // have emptied the file through the link.
            if (File::exists(tmp / "precious.txt")) {
                EXPECT_EQ(slurp(tmp / "precious.txt"), "precious");
            }
        }
    }
    // What a FIFO gives for reading, a device for any mode: its own refusal.
    TempDir tmp;
    ASSERT_TRUE(yktypes::testing::makeFifo(tmp / "pipe"));
    try {
        File opened(tmp / "pipe", File::READ, FileBase::REGULAR_FILE);
        ADD_FAILURE() << "opened a FIFO";
    } catch (const yktypes::_file_not_regular& e) {
        // Here the exact exception type and message matter, while the loop above accepts anything
        // derived from yktypes::exception.
        EXPECT_NE(e.message().find("] '" + (tmp / "pipe") + "' is not a regular file"), std::string::npos) << e.message();
    }
}

TEST(FileStream, DescriptorOpensReportTheSizeAndStayNonBlockingOnlyWhenAsked)
{
    // The size is the file's, or 0 once emptied; a descriptor asked for O_NONBLOCK keeps it (it changes
    // nothing for a regular file), the others are put back in blocking mode.
    struct Case {
        int flags;
        long long size;
        bool nonBlocking;
    };
    const Case cases[] = {
        {O_WRONLY | O_APPEND, 5, false},
        {O_WRONLY | O_APPEND | O_NONBLOCK, 5, true},
        {O_WRONLY | O_TRUNC | O_NONBLOCK, 0, true},
        {O_RDONLY, 5, false},
    };
    TempDir tmp;
    for (const Case& c : cases) {
        // Written anew for each case because the O_TRUNC one leaves the file empty.
        tmp.write("five.txt", "12345");
        int fd = -1;
        long long size = -1;
        // The descriptor comes back through fd and belongs to the caller, so the test closes it
        // itself.
        ASSERT_EQ(FileBase::openRegular(tmp / "five.txt", c.flags, false, fd, &size), FileBase::Opened::REGULAR);
        EXPECT_EQ(size, c.size) << c.flags;
        EXPECT_EQ((fcntl(fd, F_GETFL) & O_NONBLOCK) != 0, c.nonBlocking) << c.flags;
        ::close(fd);
        // Compares with the file on disk, so a reported 0 must come from a real truncation and not
        // just from the flag.
        EXPECT_EQ(File::getSize(tmp / "five.txt"), c.size) << c.flags;
    }
}

TEST(FileStatics, CreateTruncateRemove)
{
    TempDir tmp;
    std::string existing = tmp.write("e.txt", "keep");
    // create refuses an existing file and leaves its content alone; truncate is the reverse,
    // needing a file that is already there.
    EXPECT_FALSE(File::create(existing));
    EXPECT_EQ(slurp(existing), "keep");
    EXPECT_TRUE(File::truncate(existing));
    EXPECT_EQ(slurp(existing), "");
    EXPECT_FALSE(File::truncate(tmp / "missing.txt"));

    std::string nested = tmp / "new/deeper/n.txt";
    // The two folders above n.txt do not exist yet, so create has to make them as well.
    EXPECT_TRUE(File::create(nested));
    EXPECT_TRUE(File::exists(nested));
    EXPECT_TRUE(File::createOrTruncate(nested));
    EXPECT_TRUE(File::remove(nested));
    EXPECT_FALSE(File::exists(nested));
    EXPECT_FALSE(File::remove(nested));
    EXPECT_FALSE(File::exists(tmp / "new")) << "a folder is not a file";
    // With false as the second argument, E.TXT finds e.txt; with true the case has to match.
    EXPECT_TRUE(FileBase::exists(tmp / "E.TXT", false));
    EXPECT_FALSE(FileBase::exists(tmp / "E.TXT", true));
}

TEST(FileStatics, InfoAndText)
{
    TempDir tmp;
    std::string name = tmp.write("t.txt", "line1\r\nline2\r\n");
    // The size counts bytes on disk: twice five characters plus CR and LF make 14. readText below
    // drops the carriage returns, so its result is shorter than this size.
    yktypes::FileInfo info = File::getInfo(name);
    EXPECT_EQ(info.size, 14);
    EXPECT_EQ(File::getSize(name), 14);
    int64_t now = int64_t(time(nullptr));
    EXPECT_NEAR(double(info.modificationTime), double(now), 60.0);
    EXPECT_NEAR(double(info.creationTime), double(now), 60.0);
    EXPECT_NEAR(double(info.accessTime), double(now), 60.0);
    yktypes::FileInfo missing = File::getInfo(tmp / "missing");
    // The fields are joined with a bitwise or, so the result is 0 only if all four are 0. A
    // missing file gives an empty record, not an exception.
    EXPECT_EQ(missing.size | missing.creationTime | missing.accessTime | missing.modificationTime, 0);
    EXPECT_EQ(std::string(File::readText(name)), "line1\nline2\n");
    // Reading stops before the first "2", and the delimiter is not part of the result.
    EXPECT_EQ(std::string(File::readText(name, "2")), "line1\nline");
    EXPECT_THROW(File::readText(tmp / "missing"), yktypes::_file_could_not_open);
}

TEST(FileStatics, ExtensionsAndResourcePaths)
{
    struct Case {
        const char* path;
        const char* extension;
        const char* without;
    };
    // A dot in a folder name does not start an extension, and of several dots in the file name
    // only the last one counts.
    const Case cases[] = {
        {"a.b/c", "", "a.b/c"},
        {"dir/game.log", "log", "dir/game"},
        {"x.tar.gz", "gz", "x.tar"},
        {"noext", "", "noext"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(FileBase::getExtension(c.path)), c.extension) << c.path;
        EXPECT_EQ(std::string(FileBase::withoutExtension(c.path)), c.without) << c.path;
    }
    // The doubled backslash is a single one in the string; it is turned into a slash, while "./"
    // and the repeated slash disappear.
    EXPECT_EQ(std::string(Resource::makeFullPath("./data//ui\\x.png")), "data/ui/x.png");
    EXPECT_EQ(std::string(Resource::makeFullPath("data/ui/./ui.dts")), "data/ui/ui.dts");
    EXPECT_EQ(std::string(Resource::getCwd()), ".");
    EXPECT_EQ(std::string(Resource::getBasePath()), "");
}

TEST(FileStatics, CopyCopiesEveryByteAndReportsShortWrites)
{
    TempDir tmp;
    std::string content;
    // Since 7 is odd, i * 7 runs through all 256 byte values in every 256 steps. NUL, CR and LF
    // are therefore among the bytes to be copied.
    for (int i = 0; i < 10000; ++i)
        content.push_back(char(i * 7));
    std::string source = tmp.write("src.bin", content);
    EXPECT_TRUE(File::copy(source, tmp / "made/for/copy.bin"));
    EXPECT_EQ(slurp(tmp / "made/for/copy.bin"), content);
    EXPECT_FALSE(File::copy(tmp / "missing", tmp / "never.bin"));
    // A copy whose source is missing must fail before it creates the destination.
    EXPECT_FALSE(File::exists(tmp / "never.bin"));
    // On Linux, writes to this device fail for lack of space. A copy that buffers its output may
    // learn this only when it flushes, so that result has to be checked too.
    if (File::exists("/dev/full")) {
        EXPECT_FALSE(File::copy(source, "/dev/full")) << "a full disk must not count as a copy";
    }
}

TEST(FileStatics, CopyOntoItselfIsRefusedAndLeavesTheFile)
{
    TempDir tmp;
    std::string source = tmp.write("dir/same.txt", "precious");
    ASSERT_EQ(symlink(source.c_str(), (tmp / "link.txt").c_str()), 0);
    ASSERT_EQ(link(source.c_str(), (tmp / "hard.txt").c_str()), 0);
    // Four ways to name the same file: the same path, a detour through "..", a symbolic link and a
    // hard link. Comparing path text cannot recognise the hard link, and opening the destination
    // for writing first would already have emptied the source.
    for (const std::string& destination : {source, tmp / "dir/../dir/./same.txt", tmp / "link.txt", tmp / "hard.txt"}) {
        EXPECT_FALSE(File::copy(source, destination)) << destination;
        EXPECT_EQ(slurp(source), "precious") << destination;
    }
}

TEST(FileStream, CopyingBetweenStreamsLeavesTheSourcePosition)
{
    TempDir tmp;
    std::string name = tmp.write("in.txt", "0123456789");
    File in(name, File::READ);
    in.seek(2, StreamBase::START);
    Stream memory;
    // Copies from the source's position to its end, "23456789", and then puts the position back at
    // 2. That is why the next call, limited to 3 bytes, adds "234" from the same place.
    EXPECT_EQ(memory.writeFromStream(in), 8);
    EXPECT_EQ(in.getPosition(), 2);
    EXPECT_EQ(memory.getDataSize(), 8);
    EXPECT_EQ(memory.writeFromStreamCount(in, 3), 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(memory.getBuffer()), size_t(memory.getSize())), "23456789234");

    File out(tmp / "out.txt", File::WRITE);
    memory.seek(8, StreamBase::START);
    // Starts at the memory stream's position as well: from 8, the last three of its 11 bytes are
    // left.
    EXPECT_EQ(out.writeFromMemory(memory), 3);
    EXPECT_EQ(memory.getPosition(), 8);
    // A count beyond what remains is cut to it: 100 becomes the 8 bytes from position 2. With the
    // three written before, the file holds 11.
    EXPECT_EQ(out.writeFromStreamCount(in, 100), 8);
    EXPECT_EQ(in.getPosition(), 2);
    EXPECT_EQ(out.getDataSize(), 11);
    out.close();
    EXPECT_EQ(slurp(tmp / "out.txt"), "23423456789");
}

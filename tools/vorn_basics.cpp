// vorn-basics: walks through the base library once. It reads a resource, makes and lists folders,
// writes and reads files through the stream family, logs under several tags and levels to the console
// and to rolling segment files that are joined into the log file at the end, runs named threads, and
// shows what happens when a thread locks a mutex it already holds.
//
// Usage: vorn-basics [work folder]   (default: a new folder under /tmp, kept for inspection)

#include "yktypes/yktypes.h"

#include <fcntl.h>
#include <pthread.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <vector>

using namespace yktypes;

namespace {

const char* const TAG = "vorn";

void readResource()
{
    char* cwd = get_current_dir_name();
    Log::writef(TAG, "-- resources (names resolve against %s)", cwd ? cwd : "?");
    free(cwd);
    if (Resource::exists("README.md")) {
        Resource readme("README.md");
        Log::writef(TAG, "README.md holds %d bytes; its first line: %s", readme.getDataSize(), readme.readLine().c_str());
    }
    try {
        Resource wrongCase("readme.MD");
    } catch (const exception& e) {
        Log::warn(TAG, e.message());
    }
}

void foldersAndFiles(const ystr& work)
{
    Log::writef(TAG, "-- folders and files in %s", work.c_str());
    Dir::create(Dir::joinPath(work, "saves/slot1"));
    Dir::create(Dir::joinPath(work, "saves/slot2"));

    ystr profile = Dir::joinPath(work, "saves/slot1/profile.txt");
    {
        File out(profile, File::WRITE);
        out.writeLine("name=Player");
        out.writef("chapter=%d\r\n", 3);
        out.writeLine("music=0.8");
    }
    File::copy(profile, Dir::joinPath(work, "saves/slot2/profile.txt"));
    for (const ystr& folder : Dir::directories(Dir::joinPath(work, "saves")))
        Log::writef(TAG, "folder saves/%s holds: %s", folder.c_str(),
                    Dir::files(Dir::joinPath(work, "saves/" + folder)).size() == 1 ? "profile.txt" : "?");

    File in(Dir::joinPath(work, "saves/slot2/profile.txt"), File::READ);
    for (const ystr& line : in.readLines())
        if (!line.empty())
            Log::writef(TAG, "read back: %s", line.c_str());

    // A memory stream filled from the file, then read as text.
    in.seek(0, StreamBase::START);
    Stream memory;
    memory.writeFromStream(in);
    memory.seek(0, StreamBase::START);
    Log::writef(TAG, "memory stream: %d bytes, first line '%s'", memory.getDataSize(), memory.readLine().c_str());

    FileInfo info = File::getInfo(profile);
    Log::writef(TAG, "profile.txt: %d bytes, modified at %d (seconds since 1970)", info.size, info.modificationTime);
    Log::debug(TAG, "debug messages are dropped");
    Log::error("qoz", "an error, in red on a terminal");
}

// Many lines from several named threads; their console output is muted so the segments can fill.
void threadsAndSegments()
{
    Log::writef(TAG, "-- named threads logging into segment files");
    std::vector<std::unique_ptr<Thread>> workers;
    const char* names[] = {"TARVO async loader", "QOZ update", "QOZ async decoder"};
    fflush(stdout);
    int savedStdout = dup(1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
    for (const char* name : names) {
        workers.push_back(std::make_unique<Thread>(
            [](Thread* self) {
                char osName[16] = {};
                pthread_getname_np(pthread_self(), osName, sizeof osName);
                for (int i = 0; i < 900; ++i)
                    Log::writef("worker", "%s (system name '%s') line %d", self->getName().c_str(), osName, i);
            },
            name));
        workers.back()->start();
    }
    // Each worker ends on its own after its lines; join then only collects it.
    for (auto& worker : workers) {
        while (worker->isRunning())
            usleep(1000);
        worker->join();
    }
    fflush(stdout);
    dup2(savedStdout, 1);
    close(savedStdout);
    Log::writef(TAG, "%d threads wrote %d lines; the log is now in segment %d (%s)", int(workers.size()),
                int(workers.size()) * 900, Log::getSegmentIndex(), Log::getSegmentFilename(Log::getSegmentIndex()).c_str());
}

void relockedMutex()
{
    Log::writef(TAG, "-- a mutex locked twice by one thread");
    Mutex mutex("demo mutex");
    Mutex::ScopeLock hold(&mutex);
    try {
        Mutex::ScopeLock again(&mutex);
    } catch (const exception& e) {
        Log::warnf(TAG, "the second lock was refused: %s", e.message().c_str());
    }
}

} // namespace

int main(int argc, char** argv)
{
    ystr work;
    if (argc > 1) {
        work = Dir::normalize(argv[1]);
    } else {
        char pattern[] = "/tmp/vorn-basics-XXXXXX";
        if (!mkdtemp(pattern)) {
            perror("mkdtemp");
            return 1;
        }
        work = pattern;
    }
    ystr logFile = Dir::joinPath(work, "game.log");
    Log::setFilename(logFile);
    Log::writef(TAG, "Initializing VORN basics; log file %s", logFile.c_str());

    readResource();
    foldersAndFiles(work);
    threadsAndSegments();
    relockedMutex();

    Log::writef(TAG, "VORN basics done; joining the log segments");
    Log::finalize();
    yarray<ystr> lines = File(logFile, File::READ).readLines();
    printf("%s: %d bytes, %d lines; segment folder left behind: %s\n", logFile.c_str(), File::getSize(logFile),
           int(lines.size()) - 1, Dir::exists(logFile + ".ylog", true) ? "yes" : "no");
    return 0;
}

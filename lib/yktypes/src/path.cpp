/*
 * Handles slash-separated paths as text, and the folders they name through POSIX calls. The text
 * side splits a path into parts, resolves them and puts them back together with joinPaths; exists,
 * create, remove and the listings normalize their path that way before touching the disk. Listings
 * read through a Handle, which closes its DIR when deleted. ResourceDir turns a name into a full
 * path with Resource::makeFullPath and then uses the same Dir functions.
 */
#include "yktypes/path.h"

#include "yktypes/stream.h"

#include "fileprobe.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace yktypes {

// The entry is really opened instead of judged by its mode bits, so the answer includes
// permissions. A folder can open too, which is why fstat has to rule it out.
bool detail::opensForReadingAt(int folder, const char* name, bool noFollow)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the name is a FIFO.
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0);
    int fd = openat(folder, name, flags);
    if (fd < 0)
        return false;
    struct stat info;
    bool isFile = fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
    ::close(fd);
    return isFile;
}

namespace {

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// Removes what the folder open at fd holds: subfolders first (recursively), then symbolic links and
// the files that open for reading. Links are unlinked, never followed. Takes ownership of fd.
void removeContents(int fd)
{
    // On success the listing owns fd and closedir() closes it; on failure fd is still ours and
    // must be closed here.
    DIR* listing = fdopendir(fd);
    if (!listing) {
        ::close(fd);
        return;
    }
    // Names are gathered before anything is deleted, so the folder does not change while readdir()
    // walks it.
    yarray<std::string> folders, others;
    while (dirent* entry = readdir(listing)) {
        if (isDotOrDotDot(entry->d_name))
            continue;
        struct stat info;
        if (fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        (S_ISDIR(info.st_mode) ? folders : others).push_back(entry->d_name);
    }
    for (const std::string& name : folders) {
        // O_NOFOLLOW makes this fail if the name has become a symbolic link since it was listed,
        // so the recursion stays inside the tree.
        int sub = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0)
            continue;
        removeContents(sub);
        // Fails on a folder that is not empty, so a file left behind below keeps its whole chain
        // of parent folders.
        unlinkat(fd, name.c_str(), AT_REMOVEDIR);
    }
    for (const std::string& name : others) {
        struct stat info;
        if (fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISLNK(info.st_mode) || detail::opensForReadingAt(fd, name.c_str(), true))
            unlinkat(fd, name.c_str(), 0);
    }
    // Closes fd as well, so it has to come after the last call that uses fd.
    closedir(listing);
}

} // namespace

class Dir::Handle {
public:
    explicit Handle(DIR* listing) : listing(listing) {}
    ~Handle() { closedir(listing); }
    DIR* listing;
};

void Dir::HandleDeleter::operator()(Handle* handle) const
{
    delete handle;
}

// Turns backslashes into slashes and each run of slashes into one: "a\b//c/" gives "a/b/c/". A
// slash at the end stays.
ystr Dir::normalizeSeparators(const ystr& path)
{
    ystr result;
    result.reserve(path.size());
    for (char c : path) {
        if (c == '\\')
            c = '/';
        if (c == '/' && !result.empty() && result.back() == '/')
            continue;
        result.push_back(c);
    }
    return result;
}

yarray<ystr> Dir::splitPath(const ystr& path)
{
    ystr normalized = normalizeSeparators(path);
    // Trailing slashes are cut before splitting, so "a/b/" gives "a" and "b" with no empty part
    // after them.
    size_t end = normalized.size();
    while (end > 0 && normalized[end - 1] == '/')
        --end;
    normalized.resize(end);
    return normalized.split('/');
}

// Puts one slash at the seam: "a/" and "/b" give "a/b". Empty text counts as having no slash, so
// "" and "b" give "/b", and "a" and "" give "a/".
ystr Dir::joinPath(const ystr& a, const ystr& b, bool normalize)
{
    bool aSlash = !a.empty() && a.back() == '/';
    bool bSlash = !b.empty() && b.front() == '/';
    ystr result;
    if (aSlash && bSlash)
        result = ystr(a.substr(0, a.size() - 1)) + b;
    else if (aSlash || bSlash)
        result = a + b;
    else
        result = a + "/" + b;
    return normalize ? normalizeSeparators(result) : result;
}

// The text of folding the parts from the right with joinPath, built in one pass from the left: the seam
// after a part depends only on its last character and on whether the text folded behind it starts with
// a slash, which is the next part's first character (a text behind an empty part starts with one).
ystr Dir::joinPaths(const yarray<ystr>& parts, bool normalize)
{
    const int count = int(parts.size());
    if (count == 0)
        return ystr();
    if (count == 1)
        return parts.back();
    size_t length = 0;
    for (const ystr& part : parts)
        length += part.size() + 1;
    ystr result;
    std::string& text = result;
    text.reserve(length);
    for (int i = 0; i + 1 < count; ++i) {
        const std::string& part = parts[i];
        const std::string& next = parts[i + 1];
        // With "a", "", "b" the first part gets no slash, because the empty part adds one at its
        // own seam: the result is "a/b", not "a//b".
        const bool nextStartsWithSlash = next.empty() ? i + 2 < count : next.front() == '/';
        const bool endsWithSlash = !part.empty() && part.back() == '/';
        if (endsWithSlash && nextStartsWithSlash) {
            text.append(part, 0, part.size() - 1);
        } else {
            text.append(part);
            if (!endsWithSlash && !nextStartsWithSlash)
                text.push_back('/');
        }
    }
    text.append(parts.back());
    return normalize ? normalizeSeparators(result) : result;
}

ystr Dir::baseDir(const ystr& path)
{
    yarray<ystr> parts = splitPath(path);
    if (parts.size() <= 1)
        return ".";
    parts.pop_back();
    return joinPaths(parts);
}

ystr Dir::baseName(const ystr& path)
{
    yarray<ystr> parts = splitPath(path);
    return parts.back();
}

// Works on the text alone and never asks the disk, so "link/.." becomes "." wherever the link
// leads. A ".." removes the part before it, but stays when there is none or when that part is
// itself "..": "a/../../b" gives "../b".
ystr Dir::normalize(const ystr& path)
{
    yarray<ystr> result;
    for (const ystr& part : splitPath(path)) {
        if (part == ".")
            continue;
        if (part == "..") {
            if (!result.empty() && !(result.back() == ".."))
                result.pop_back();
            else
                result.push_back(part);
            continue;
        }
        result.push_back(part);
    }
    if (result.empty())
        return ".";
    return joinPaths(result);
}

void Dir::prependDirectory(const ystr& folder, yarray<ystr>& names)
{
    // Without this return, joinPath would put a slash in front of every name.
    if (folder.empty())
        return;
    for (ystr& name : names)
        name = joinPath(folder, name);
}

Dir::HandlePtr Dir::openDir(const ystr& path)
{
    if (path.empty() || path.size() >= PATH_MAX)
        return nullptr;
    DIR* listing = opendir(path.c_str());
    if (!listing)
        return nullptr;
    return HandlePtr(new Handle(listing));
}

// A null handle reads as an empty folder, so entries() needs no check of its own when openDir
// fails. `name` is left untouched when the result is false.
bool Dir::readDir(Handle* handle, ystr& name)
{
    if (!handle)
        return false;
    while (dirent* entry = readdir(handle->listing)) {
        if (isDotOrDotDot(entry->d_name))
            continue;
        name = entry->d_name;
        return true;
    }
    return false;
}

bool Dir::exists(const ystr& path, bool caseSensitive)
{
    ystr normalized = normalize(path);
    if (openDir(normalized))
        return true;
    if (caseSensitive)
        return false;
    // Only the last part is compared without regard to case; the parent folder is opened under the
    // exact spelling given.
    ystr wanted = baseName(normalized).toLower();
    for (const ystr& name : directories(baseDir(normalized)))
        if (name.toLower() == wanted)
            return true;
    return false;
}

yarray<ystr> Dir::entries(const ystr& path)
{
    yarray<ystr> names;
    HandlePtr handle = openDir(normalize(path));
    ystr name;
    while (readDir(handle.get(), name))
        names.push_back(name);
    return names;
}

yarray<ystr> Dir::directories(const ystr& path)
{
    ystr folder = normalize(path);
    yarray<ystr> names;
    // Opening is the test for a folder: a link to a folder is listed, and a folder that cannot be
    // opened is left out.
    for (const ystr& name : entries(folder))
        if (openDir(joinPath(folder, name)))
            names.push_back(name);
    return names;
}

yarray<ystr> Dir::files(const ystr& path)
{
    ystr folder = normalize(path);
    yarray<ystr> names;
    for (const ystr& name : entries(folder))
        if (File::exists(joinPath(folder, name)))
            names.push_back(name);
    return names;
}

bool Dir::create(const ystr& path, unsigned mode)
{
    ystr normalized = normalize(path);
    if (normalized.empty() || exists(normalized, true))
        return false;
    yarray<ystr> parts = normalized.split('/');
    ystr prefix = parts[0];
    // For "a/b/c" this tries "a", "a/b" and "a/b/c" in turn. Results are ignored because leading
    // folders may already be there; the check at the end decides.
    mkdir(prefix.c_str(), mode_t(mode));
    for (size_t i = 1; i < parts.size(); ++i) {
        prefix = joinPath(prefix, parts[int(i)]);
        mkdir(prefix.c_str(), mode_t(mode));
    }
    return exists(normalized, true);
}

// Makes one folder with a single mkdir and no check beforehand, so of several callers racing for a
// path only one gets MADE. EXISTS also covers a file or link of that name. `reason` is set only
// with FAILED.
Dir::Made Dir::createNew(const ystr& path, unsigned mode, ystr& reason)
{
    if (mkdir(path.c_str(), mode_t(mode)) == 0)
        return Made::MADE;
    if (errno == EEXIST)
        return Made::EXISTS;
    reason = std::strerror(errno);
    return Made::FAILED;
}

bool Dir::entryExists(const ystr& path)
{
    struct stat info;
    // lstat looks at the link itself, so a link whose target is gone still counts.
    return lstat(path.c_str(), &info) == 0;
}

ystr Dir::realPath(const ystr& path)
{
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer))
        return ystr(buffer);
    // The path does not resolve, so its parent is resolved instead and the last part put back as
    // text. If only "/data" exists, "/data/new/x" goes back two steps and returns as
    // "/data/new/x". Running out of slashes, or reaching one at the very start, gives an empty
    // result.
    const std::string& text = path;
    const std::size_t slash = text.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
        return ystr();
    const ystr parent = realPath(ystr(text.substr(0, slash)));
    return parent.empty() ? ystr() : parent + text.substr(slash);
}

void Dir::remove(const ystr& path)
{
    ystr normalized = normalize(path);
    if (normalized.empty() || !exists(normalized, true))
        return;
    struct stat info;
    if (lstat(normalized.c_str(), &info) != 0)
        return;
    // exists() follows links, so a link to a folder gets this far. Only the link is removed; the
    // folder it points to keeps its contents.
    if (S_ISLNK(info.st_mode)) {
        unlink(normalized.c_str());
        return;
    }
    int fd = open(normalized.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    removeContents(fd);
    rmdir(normalized.c_str());
}

bool ResourceDir::exists(const ystr& name, bool caseSensitive)
{
    ystr normalized = Dir::normalize(name);
    // The resource root is reported as present without looking at the disk.
    if (normalized.empty() || normalized == ".")
        return true;
    return Dir::exists(Resource::makeFullPath(name), caseSensitive);
}

namespace {

yarray<ystr> finishListing(yarray<ystr> names, const ystr& name, bool prependDir)
{
    names.removeDuplicates();
    if (prependDir)
        Dir::prependDirectory(name, names);
    return names;
}

} // namespace

yarray<ystr> ResourceDir::directories(const ystr& name, bool prependDir)
{
    return finishListing(Dir::directories(Resource::makeFullPath(name)), name, prependDir);
}

yarray<ystr> ResourceDir::files(const ystr& name, bool prependDir)
{
    return finishListing(Dir::files(Resource::makeFullPath(name)), name, prependDir);
}

yarray<ystr> ResourceDir::entries(const ystr& name, bool prependDir)
{
    // Bare names are requested here so that finishListing adds the folder once, after dropping
    // names found in both lists.
    yarray<ystr> names = directories(name, false);
    yarray<ystr> fileNames = files(name, false);
    names.insert(names.end(), fileNames.begin(), fileNames.end());
    return finishListing(std::move(names), name, prependDir);
}

} // namespace yktypes

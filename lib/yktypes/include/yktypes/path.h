#pragma once
// Path text helpers, folder listing and folder creation and removal.
//
// Paths are UTF-8 texts with "/" as the separator; a backslash is accepted on input and turned into
// "/" by normalization. No operation here throws for a missing folder: listings come back empty,
// exists and create return false, remove does nothing.

#include "yktypes/containers.h"
#include "yktypes/ystr.h"

#include <memory>

namespace yktypes {

class Dir {
public:
    // An open folder listing; release it by destroying it (the listing operations do so on every way out).
    class Handle;
    struct HandleDeleter {
        void operator()(Handle* handle) const;
    };
    using HandlePtr = std::unique_ptr<Handle, HandleDeleter>;

    // ---- path text, no file-system access ----

    // Every "\" becomes "/" and runs of "/" collapse into one.
    static ystr normalizeSeparators(const ystr& path);
    // normalizeSeparators, trailing "/" removed, then cut at every "/" keeping empty parts:
    // "/a//b/" gives "", "a", "b"; "" and "/" give one empty part.
    static yarray<ystr> splitPath(const ystr& path);
    // a and b with exactly one "/" between them ("" and "x" give "/x").
    static ystr joinPath(const ystr& a, const ystr& b, bool normalizeSeparators = false);
    // The parts folded from the right with joinPath, built in one pass; "" for no parts.
    static ystr joinPaths(const yarray<ystr>& parts, bool normalizeSeparators = false);
    // Every component but the last; "." when the path has one component or none.
    static ystr baseDir(const ystr& path);
    // The last component ("" for the empty path).
    static ystr baseName(const ystr& path);
    // Resolves "." and ".." textually: "a/./b/../c" gives "a/c", "../../x" stays, "a/.." gives ".".
    static ystr normalize(const ystr& path);
    // When folder is not empty, every name becomes joinPath(folder, name).
    static void prependDirectory(const ystr& folder, yarray<ystr>& names);

    // ---- folders on disk (every path is normalized first) ----

    // True when the path names a folder that can be listed. With caseSensitive false, a folder whose
    // name differs only in ASCII letter case from the last component also counts.
    static bool exists(const ystr& path, bool caseSensitive);
    // Every name in the folder except "." and "..", in the order the system lists them.
    static yarray<ystr> entries(const ystr& path);
    // The names in the folder that are themselves folders (exists with case-sensitive matching).
    static yarray<ystr> directories(const ystr& path);
    // The names in the folder that open for reading as files (File::exists).
    static yarray<ystr> files(const ystr& path);
    // Makes the folder and every missing parent; mode is filtered by the process umask.
    // False for the empty path or a folder that already exists; otherwise whether it exists afterwards.
    static bool create(const ystr& path, unsigned mode = 0777);
    // Removes the folder with everything in it. Symbolic links inside are unlinked, never followed;
    // a file that cannot be opened for reading is left in place, and so is its folder.
    static void remove(const ystr& path);

    // ---- one entry, at the path exactly as given (not normalized) ----

    enum class Made { MADE, EXISTS, FAILED };
    // Makes one folder in a parent that exists, never taking over what is there: EXISTS when anything
    // is at the path already (a folder, a file, a link, even a dangling one); FAILED, with the
    // system's reason in `reason`, for every other failure. Mode as for create.
    static Made createNew(const ystr& path, unsigned mode, ystr& reason);
    // True when anything is at the path; a symbolic link counts as itself, dangling or not.
    static bool entryExists(const ystr& path);
    // The absolute path with every link followed; for a path that does not resolve, that of its deepest
    // parent that does with the rest appended as written; empty when no parent resolves either.
    static ystr realPath(const ystr& path);

    // ---- listing primitives ----

    // Null for the empty path, a path too long for the system, or a folder that does not open.
    static HandlePtr openDir(const ystr& path);
    // The next entry's name, "." and ".." skipped; false when the listing is exhausted.
    static bool readDir(Handle* handle, ystr& name);
};

// Listings of the game's read-only data folders, addressed by resource names.
class ResourceDir {
public:
    // True for "" and "." without touching the disk; otherwise Dir::exists of the resolved path.
    static bool exists(const ystr& name, bool caseSensitive);
    static yarray<ystr> directories(const ystr& name, bool prependDir);
    static yarray<ystr> files(const ystr& name, bool prependDir);
    // Folders first, then files.
    static yarray<ystr> entries(const ystr& name, bool prependDir);
};

} // namespace yktypes

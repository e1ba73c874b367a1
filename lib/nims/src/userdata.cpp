#include "nims/desktop.h"

#include <yktypes/exceptions.h>
#include <yktypes/numeric.h>
#include <yktypes/path.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace nims {

namespace {

ystr dataHome()
{
    const ystr xdg = yktypes::getEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.empty() && xdg[0] == '/') // a relative value is to be ignored
        return xdg;
    ystr home = yktypes::getEnvironmentVariable("HOME");
    if (home.empty()) {
        if (const passwd* entry = getpwuid(getuid()))
            home = entry->pw_dir;
    }
    return yktypes::Dir::joinPath(home, ".local/share");
}

// One folder name: no separator, not "." or "..", not empty.
ystr folderName(const ystr& name)
{
    ystr safe = name;
    for (char& c : safe)
        if (c == '/' || c == '\0')
            c = '_';
    if (safe.empty() || safe == "." || safe == "..")
        return "_";
    return safe;
}

[[noreturn]] void refuse(const ystr& path, const ystr& why)
{
    throw yktypes::exception("User data folder '" + path + "' cannot be used: " + why, __FILE__, __LINE__);
}

class Fd {
public:
    explicit Fd(int fd) : fd(fd) {}
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd(other.fd) { other.fd = -1; }
    Fd& operator=(Fd&& other) noexcept
    {
        std::swap(fd, other.fd);
        return *this;
    }
    int get() const { return fd; }

private:
    int fd;
};

// Opens (making it first when missing) the private folder `name` inside the open folder `parent`.
Fd openPrivateFolder(const Fd& parent, const ystr& name, const ystr& path)
{
    if (::mkdirat(parent.get(), name.c_str(), 0700) != 0 && errno != EEXIST)
        refuse(path, ystr("it could not be created (") + std::strerror(errno) + ")");
    Fd folder(::openat(parent.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0)
        refuse(path, errno == ELOOP || errno == ENOTDIR ? ystr("it is a symbolic link or not a folder")
                                                        : ystr(std::strerror(errno)));
    struct stat info {};
    if (::fstat(folder.get(), &info) != 0)
        refuse(path, std::strerror(errno));
    if (info.st_uid != ::geteuid())
        refuse(path, "it belongs to another user");
    // Others could have put anything in a folder they can write to: nothing in it is trusted, and the
    // player is told how to make it private again rather than having it closed over what is there.
    if ((info.st_mode & 022) != 0)
        refuse(path, "other users can write to it, so nothing in it can be trusted; make it private (chmod 700) "
                     "after checking what it holds, or remove it");
    // Only readable by others: closed without further ado.
    if ((info.st_mode & 077) != 0 && ::fchmod(folder.get(), 0700) != 0)
        refuse(path, ystr("it is open to other users and could not be closed (") + std::strerror(errno) + ")");
    return folder;
}

} // namespace

ystr makeUserDataPath(const ystr& company, const ystr& game, int)
{
    return yktypes::Dir::joinPath(yktypes::Dir::joinPath(dataHome(), folderName(company)), folderName(game));
}

ystr getUserDataFolder(const ystr& company, const ystr& game, int mode)
{
    const ystr path = makeUserDataPath(company, game, mode);
    const ystr base = dataHome();
    yktypes::Dir::create(base, 0700); // the user's own data folder: links in it are the user's choice
    Fd folder(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        refuse(path, "'" + base + "' could not be opened (" + std::strerror(errno) + ")");
    const ystr companyPath = yktypes::Dir::joinPath(base, folderName(company));
    folder = openPrivateFolder(folder, folderName(company), companyPath);
    folder = openPrivateFolder(folder, folderName(game), path);
    return path + "/";
}

} // namespace nims

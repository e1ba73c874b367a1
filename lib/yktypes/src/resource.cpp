/*
 * Opens files for reading only, at paths that makeFullPath() builds from getBasePath(), getCwd()
 * and the name. The constructor opens the file at once, and getSize and readText each use a
 * temporary Resource for one query. Writing throws.
 */
#include "yktypes/stream.h"

#include "yktypes/path.h"

#include <sys/stat.h>

#include <climits>

namespace yktypes {

Resource::Resource(const ystr& name) : FileBase(name)
{
    open(name);
}

void Resource::open(const ystr& name)
{
    FileBase::open(makeFullPath(name), READ, 0, 100.0);
}

int Resource::writeData(const void*, int, int)
{
    throw _file_not_writeable(filename, __FILE__, __LINE__);
}

void Resource::updateDataSize()
{
    // A resource is never written: its size is the file's.
    checkOpen();
    struct stat info;
    // fstat leaves the read position alone. Larger sizes are capped at INT_MAX, and anything but a
    // regular file is measured by seeking.
    if (fstat(fileno(handle), &info) == 0 && S_ISREG(info.st_mode))
        dataSize = info.st_size > INT_MAX ? INT_MAX : int(info.st_size);
    else
        StreamBase::updateDataSize();
}

ystr Resource::makeFullPath(const ystr& name)
{
    // A leading slash does not escape the folder: "/a" becomes "./a" and then "a".
    ystr path = Dir::joinPath(getCwd(), name);
    ystr base = getBasePath();
    if (!base.empty() && !(base == "."))
        path = Dir::joinPath(base, path);
    return Dir::normalize(path);
}

ystr Resource::getCwd()
{
    return ".";
}

ystr Resource::getBasePath()
{
    return ystr();
}

bool Resource::exists(const ystr& name)
{
    return FileBase::exists(makeFullPath(name), true);
}

int Resource::getSize(const ystr& name)
{
    Resource resource(name);
    return resource.getDataSize();
}

ystr Resource::readText(const ystr& name, const ystr& delimiter)
{
    Resource resource(name);
    return resource.readUntil(delimiter);
}

} // namespace yktypes

#include "qoz/sound.h"

#include "qoz/audiomanager.h"
#include "qoz/source.h"

#include "yktypes/path.h"
#include "yktypes/stream.h"

namespace qoz {

Sound::Sound(const ystr& filename, Category* category, const ystr& prefix)
    : filename(filename), category(category)
{
    resolvedFilename = _resolveLinkFile();
    buffer = manager->_createBuffer(this);
    name = prefix + yktypes::FileBase::withoutExtension(yktypes::Dir::baseName(filename));
}

Sound::~Sound()
{
    if (manager)
        manager->_buffers().removeAll(buffer);
    delete buffer;
}

// A ".qln" link is a text file holding a path relative to its own folder, with or without extension.
ystr Sound::_resolveLinkFile() const
{
    if (!filename.endsWith(".qln") || !yktypes::Resource::exists(filename))
        return filename;
    const ystr text = yktypes::Resource::readText(filename, "");
    const ystr path = yktypes::Dir::normalize(yktypes::Dir::joinPath(yktypes::Dir::baseDir(filename), text));
    return manager->_locateAudioFile(path);
}

} // namespace qoz

#include <vorn/core/Config.h>
#include <vorn/core/Engine.h>

#include <nims/desktop.h>

namespace vorn {

namespace {

const char* const kCompany = "Belmir Games";
// Named once per process: a reloaded configuration keeps the folder of the first load.
ystr userFolder;

} // namespace

ystr getUserFolder()
{
    if (userFolder.empty())
        userFolder = nims::getUserDataFolder(kCompany, getCfgValue("title"),
                                             getCfgValue("user_folder_no_unicode") == "1" ? 5 : 0);
    return userFolder;
}

} // namespace vorn

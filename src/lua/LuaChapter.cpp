// Chapter look-up for script functions that take a dataset name.
#include <tarvoui/exceptions.h>
#include <tarvoui/tarvoui.h>
#include <vorn/core/Chapter.h>
#include <vorn/lua/LuaInterface.h>

namespace vorn {

Chapter* LuaInterface::getChapter(lua_State* L, const ystr& name)
{
    // A missing dataset's exception reaches the guard, which raises its text.
    if (Chapter* chapter = dynamic_cast<Chapter*>(tarvoui::getDataset(name)))
        return chapter;
    raiseError(L, "Dataset '" + name + "' found, but it's not a Chapter class, dynamic cast failed.");
}

} // namespace vorn

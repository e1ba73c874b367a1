// Chapter look-up for script functions that take a dataset name.
#include <tarvoui/exceptions.h>
#include <tarvoui/tarvoui.h>
#include <vorn/Chapter.h>
#include <vorn/LuaInterface.h>

Chapter* LuaInterface::getChapter(lua_State* L, const ystr& name)
{
    ystr message;
    try {
        tarvoui::Dataset* dataset = tarvoui::getDataset(name);
        if (Chapter* chapter = dynamic_cast<Chapter*>(dataset))
            return chapter;
        message = "Dataset '" + name + "' found, but it's not a Chapter class, dynamic cast failed.";
    } catch (const yktypes::exception& e) {
        message = e.getMessage();
    }
    raiseError(L, message);
}

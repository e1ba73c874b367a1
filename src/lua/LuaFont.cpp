// The script namespace font: TrueType fonts of the game's font folder loaded into the text renderer,
// text measurement, the default font and the renderer's global effect settings.

#include <merok/renderer.h>
#include <merokttf/fontttf.h>
#include <vorn/lua/LuaInterface.h>
#include <vtypes/vector2.h>
#include <yktypes/stream.h>

namespace vorn {

namespace {
namespace luafont {

using LuaInterface::raiseError;

const char* const kFontFolder = "data/ui/fonts/";

// The text renderer; scripts that run before it starts (the game's library) get a Lua error.
merok::Renderer& renderer(lua_State* L)
{
    if (!merok::renderer)
        raiseError(L, "The text renderer is not running yet");
    return *merok::renderer;
}

float toFloat(lua_State* L, int index)
{
    return static_cast<float>(lua_tonumber(L, index));
}

// Argument 1 naming a registered font, a ":" and a scale allowed after the name.
ystr getFontArg(lua_State* L)
{
    const ystr font = LuaInterface::toString(L, 1);
    const std::size_t colon = font.find(':');
    const ystr name = colon == ystr::npos ? font : font.substr(0, int(colon));
    if (!renderer(L).hasFont(name))
        raiseError(L, "Error, font '" + font + "' not found!");
    return font;
}

int getTextHeight(lua_State* L)
{
    const ystr font = getFontArg(L);
    const ystr text = LuaInterface::toString(L, 2);
    return LuaInterface::pushFloat(L, renderer(L).getTextHeight(font, text, toFloat(L, 3)));
}

int getTextWidth(lua_State* L)
{
    const ystr font = getFontArg(L);
    const ystr text = LuaInterface::toString(L, 2);
    return LuaInterface::pushFloat(L, renderer(L).getTextWidth(font, text));
}

// font.create(file, name, size, scale[, lineHeight[, descender]]): the first font becomes the default.
int create(lua_State* L)
{
    merok::Renderer& fonts = renderer(L);
    const ystr path = kFontFolder + ystr(LuaInterface::toString(L, 1));
    if (!yktypes::Resource::exists(path))
        raiseError(L, "Unable to create font resource '" + path + "', file not found!");
    const int count = lua_gettop(L);
    const ystr name = LuaInterface::toString(L, 2);
    const float size = toFloat(L, 3);
    const float scale = toFloat(L, 4);
    const float lineHeight = count >= 5 ? toFloat(L, 5) : 0.0f;
    merokttf::FontTtf* font = count == 6 ? new merokttf::FontTtf(path, name, size, scale, lineHeight, toFloat(L, 6))
                                         : new merokttf::FontTtf(path, name, size, scale, lineHeight);
    // The loader keeps a font it could not read, without glyphs: such a font is no font.
    if (!font->isFaceLoaded()) {
        delete font;
        raiseError(L, "Unable to create font '" + name + "' from '" + path + "', the file is not a readable font");
    }
    ystr failure;
    try {
        fonts.registerFont(font, true);
        if (!fonts.hasFont(""))
            fonts.setDefaultFont(name);
        return 0;
    } catch (const yktypes::exception& e) {
        failure = e.getMessage();
    }
    delete font;
    raiseError(L, failure);
}

int exists(lua_State* L)
{
    const ystr name = LuaInterface::toString(L, 1);
    lua_pushboolean(L, renderer(L).hasFont(name));
    return 1;
}

// An unknown font is a script warning, not an error.
int destroy(lua_State* L)
{
    merok::Renderer& fonts = renderer(L);
    merok::Font* font = fonts.getFont(LuaInterface::toString(L, 1));
    ystr failure;
    try {
        fonts.unregisterFont(font);
        delete font;
        return 0;
    } catch (const yktypes::exception& e) {
        failure = e.getMessage();
    }
    LuaInterface::warning(L, failure);
    return 0;
}

int setBorderOffset(lua_State* L)
{
    renderer(L).setBorderOffset(toFloat(L, 1));
    return 0;
}

int setShadowOffset(lua_State* L)
{
    renderer(L).setShadowOffset(vtypes::Vector2(toFloat(L, 1), toFloat(L, 2)));
    return 0;
}

// Any one value, taken by its truth.
int setUseIdeographWords(lua_State* L)
{
    renderer(L).setUseIdeographWords(lua_toboolean(L, 1) != 0);
    return 0;
}

int getDefaultFont(lua_State* L)
{
    return LuaInterface::pushString(L, renderer(L).getDefaultFontName());
}

int setDefaultFont(lua_State* L)
{
    const ystr name = LuaInterface::checkString(L, 1);
    renderer(L).setDefaultFont(name);
    return 0;
}

using tarvolua::anyArguments;
using tarvolua::argumentRange;
using tarvolua::arguments;
using tarvolua::noArguments;

// The namespace's script functions: name, function, the argument check run before it, what it does.
const tarvolua::Function scriptFunctions[] = {
    {"font.getTextHeight", getTextHeight, arguments(3, "ssn", "font, text, width"),
     "the height of a text in a font, wrapped at a width"},
    {"font.getTextWidth", getTextWidth, arguments(2, "ss", "font, text"), "the width of a text in a font, on one line"},
    {"font.create", create, argumentRange(4, 6, "ssnnnn", "file, name, size, scale, line height, descender"),
     "loads `data/ui/fonts/<file>` as a font; the first one becomes the default"},
    {"font.exists", exists, arguments(1, "s", "name"), "whether a font of that name is loaded"},
    {"font.destroy", destroy, arguments(1, "s", "name"), "unloads a font"},
    {"font.setBorderOffset", setBorderOffset, arguments(1, "n", "offset"), "the offset of the fonts' borders"},
    {"font.setShadowOffset", setShadowOffset, arguments(2, "nn", "x, y"), "the offset of the fonts' shadows"},
    // Checked as "font.setUseIdiographWords", the name its errors have always shown: kept on purpose.
    {"font.setUseIdeographWords", setUseIdeographWords,
     arguments(1, nullptr, "on").reportedAs("font.setUseIdiographWords"),
     "whether ideographs wrap as words (any value but nil and false is on)"},
    {"font.getDefaultFont", getDefaultFont, noArguments(), "the default font's name"},
    {"font.setDefaultFont", setDefaultFont, anyArguments("name"), "makes a font the default"},
};

} // namespace luafont
} // namespace

void LuaInterface::registerFontFunctions()
{
    registerFunctions(luafont::scriptFunctions);
}

} // namespace vorn

#pragma once
// The script value classes vvec2 (a 2-D vector of floats) and vspline (a spline through 2-D points),
// and how engine code exchanges them with scripts.

#include <lua.h>

#include <vtypes/spline.h>
#include <vtypes/vector2.h>

namespace vorn {

namespace LuaInterface {

// The vector inside the vvec2 at index. Any other value raises Lua's argument error ("userdata
// expected, got ..." for a value that is no userdata, else "vvec2 expected, got ...").
vtypes::Vector2* toVvec2(lua_State* L, int index);
// Pushes a new vvec2 holding a copy of `value`.
void pushVvec2(lua_State* L, const vtypes::Vector2& value);

// The spline of the vspline at argument 1, checked as toVvec2 checks its vector.
vtypes::Spline* toVspline(lua_State* L);
// Pushes a new vspline owning a copy of `spline`.
void pushVspline(lua_State* L, const vtypes::Spline& spline);

} // namespace LuaInterface

} // namespace vorn

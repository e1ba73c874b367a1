// Every script function the engine registers that takes an object, an image or a table, found as the
// script reference finds them (the functions registered from the namespaces' tables that the globals
// reach), called with valid arguments while the game lies in wait at each door through which its code
// runs where no call is written:
//  - finalizers: the collector set to finish a whole cycle at every allocation, with a finalizer that
//    re-arms itself, made as a game may make one: a proxy's own metatable, debug.setmetatable of a bare
//    proxy, or a __gc of the game's on io's file-handle metatable, which every file handle has;
//  - metamethods: a metatable on every table handed in (the references among them), on the object
//    namespace and on its class tables;
//  - replaced functions: the namespace's getProperty, which references call;
//  - text: a userdata key, or value, in every table handed in, whose __tostring is game code.
// There the game destroys every object of the scene and the case's images and texture and calls the
// functions that carry out the queued switch and reset, at the first place game code runs during the
// call, then at the second, and so on. The call runs as the queue's statement does, with the turn to
// switch or reset at once, which nothing it reaches may take. Each call does its work or raises a Lua
// error; a freed object used shows as a sanitizer report.

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <lualib.h>
#include <tarvolua/boundary.h>
#include <tarvolua/registered.h>
#include <vorn/testing/luatesting.h>
#include <vorn/testing/scenetesting.h>

using namespace vorn;

namespace {
namespace luanamespacestest {

using vorn::testing::LuaTest;
using vorn::testing::SceneTest;

// What a function is handed for an argument of that name: the kind of value ('o' an object, 'i' an
// image, 't' a table, 'v' any other value, '-' nothing: the call leaves it and what follows out) and
// a Lua expression over the case's values (A, made afresh for each call by makeCase).
struct ArgumentValue {
    const char* name;
    char kind;
    const char* lua;
};

const ArgumentValue kArguments[] = {
    // objects: a reference, made by the case (with the hostile metatable when tables carry one)
    {"object", 'o', "A.label"},
    {"reference", 'o', "A.label"},
    {"parent", 'o', "A.parent"},
    {"ancestor", 'o', "A.parent"},
    {"from", 'o', "A.label"},
    {"to", 'o', "A.parent"},
    // images, by their full names
    {"image", 'i', "'ch1.bait_image'"},
    // tables
    {"{x=, y=, w=, h=, property=, ...}", 't', "A.table{x = 5, y = 6, w = 7, h = 8}"},
    {"{step, ...}", 't', "A.table{'bait_steps = 1', A.table{function() end}}"},
    {"{button=code}", 't', "A.table{ok = 'bait_button = 1'}"},
    {"{button=title}", 't', "A.table{ok = 'OK'}"},
    {"scene or {scene=, time=, effect=}", 't', "A.table{scene = 'ch1.room2', time = 0, effect = 'none'}"},
    {"{type=, text=, priority=, <name>_button=code, ...}", 't', "A.table{type = 'bait', text = 'hi'}"},
    {"{parent=, x=, y=, w=, h=, zorder=, environment=}", 't', "A.table{parent = A.parent, x = 1, y = 2}"},
    {"vars", 't', "A.table{}"},
    {"points", 't', "A.table{vvec2.new(0, 0), vvec2.new(10, 10)}"},
    // other values; numbers where text is read, which Lua turns into text by allocating
    {"property", 'v', "'text'"},
    {"key", 'v', "'text'"},
    {"value", 'v', "5"},
    {"event", 'v', "'Click'"},
    {"code or function", 'v', "function() end"},
    {"code", 'v', "'bait_code = 1'"},
    {"type", 'v', "'ImageBox'"},
    {"name", 'v', "'bait_new'"},
    {"title", 'v', "'bait'"},
    {"text", 'v', "'bait'"},
    {"map", 'v', "'doors'"},
    {"x", 'v', "5"},
    {"y", 'v', "6"},
    {"w", 'v', "7"},
    {"h", 'v', "8"},
    {"speed", 'v', "100"},
    {"delay s", 'v', "0"},
    {"angle deg", 'v', "45"},
    {"scale", 'v', "2"},
    {"alpha 0-255", 'v', "128"},
    {"raw", 'v', "true"},
    {"start tangent", 'v', "vvec2.new(1, 0)"},
    {"end tangent", 'v', "vvec2.new(0, 1)"},
    {"closed", 'v', "false"},
    {"...", '-', ""},
};

// Functions whose arguments mean something else than their names say elsewhere: the whole argument list.
struct CallArguments {
    const char* function;
    const char* lua;
};

const CallArguments kCalls[] = {
    // Values of every kind, each read as text before the texture is taken.
    {"image.create", "A.table{dataset = 'ch1', name = 'bait_new', texture = bait_texture, w = 4, h = 4, "
                     "clip_x = 1, clip_y = '1', clip_w = 2.5, clip_h = 2, color = '0xff8000ff', rotated = true, "
                     "invert_x = false, blend_mode = 'add', color_mode = 'lerp', color_mode_factor = 0.5}"},
    {"image.setProperty", "'ch1.bait_composite', 'references', A.table{"
                          "A.table{image = 'ch1.bait_image', x = 1, y = 2, w = 3, h = 4}, "
                          "A.table{image = 'bait_part', x = 5, y = 6, w = 3, h = 4}, "
                          "A.table{image = 'ch1.bait_image', x = '1', y = '2', w = '3', h = '4'}, "
                          "A.table{image = 'bait_part', x = 0.5, y = 6, w = 1e3, h = 4}, "
                          "A.table{image = 'ch1.bait_image', x = 9, y = 9, w = 1, h = 1}}"},
    {"image.getProperty", "'ch1.bait_composite', 'references'"},
    {"image.destroy", "'ch1', 'bait_image'"},
    {"image.exists", "'ch1', 'bait_image'"},
    {"image.preload", "'ch1', 'bait_image'"},
    // Many properties, of every kind, each read as text.
    {"object.create", "'ImageBox', 'bait_new', A.parent, A.table{x = 5, y = '6', w = 7.5, h = 8, alpha = 128, "
                      "angle = '45', visible = true, red = 1, green = '2', blue = 3, center_x = 0.25, "
                      "center_y = '0.5', scale_x = 2, scale_y = 2, scale = '2,2', color = 'ffffff80', "
                      "inherit_alpha = false, hit_test = 'disabled', [1] = 'skipped', ['2'] = 'skipped'}"},
    // An event name given as a number, which is read as text.
    {"object.assignEvent", "A.label, 5, function() end"},
    {"vars.___index", "A.table{}, 'prev_scene'"},
    {"vars.___newindex", "A.table{}, 'prev_scene', 'ch1.room1'"},
    // The functions of a class, on an object of it.
    {"object.VideoObject.play", "A.video"},
    {"object.VideoObject.pause", "A.video"},
    {"object.VideoObject.stop", "A.video"},
    {"object.Particle.reset", "A.particle"},
    {"object.ParticleSystem.reset", "A.system"},
    // Registered one by one, outside the tables; constructors called on their class table.
    {"error", "'bait'"},
    {"ui.__dismissMessageBox", ""},
    {"vvec2", "1, 2"},
    {"vspline", "A.table{0, 0, 10, 10}"},
    // Called on the class table, as vspline(...) is.
    {"vspline.new", "vspline, A.table{0, 0, 10, 10}, vvec2.new(1, 0), vvec2.new(0, 1), 0"},
};

// The game's side: the case's values, the havoc, the finalizer that re-arms itself and the hostile
// metatable, with the hooks that would tell a switch or reset done at once.
const char* const kGame = R"(
bait_acted = 0
function ui.OnSceneResetting() bait_acted = bait_acted + 1 end
function ui.OnSceneChanging() bait_acted = bait_acted + 1 end

-- Every object under the scene's root, one by one: a root that holds a kept part refuses to lose all
-- its children at once.
function destroyTheScenesObjects()
  local ok, children = pcall(object.children, 'ch1.room1_sceneRootObject')
  if not ok then return end
  for _, child in ipairs(children) do pcall(object.destroy, child) end
end

-- The case's images, each destroyed before the images it draws.
bait_images = {'bait_new', 'bait_composite', 'bait_part', 'bait_image'}

-- Destroys every object of the scene and the case's images and texture, and, run from inside the call
-- (deeper than the statement's own code, which may switch or reset at once), calls the functions that
-- carry out the queued switch and reset. Only while armed, at the fire_at-th time game code runs during
-- the call (so that each place a call runs game code gets its turn at finding the objects gone); never
-- inside itself.
function havoc()
  if not armed then return end
  runs = runs + 1
  if runs ~= fire_at then return end
  armed = false
  if bait_level() > case_level then havocs = havocs + 1 end
  destroyTheScenesObjects()
  for _, name in ipairs(bait_images) do pcall(image.destroy, 'ch1', name) end
  pcall(image.destroyTexture, 'ch1', bait_texture)
  if bait_level() > case_level then
    pcall(scene._queued_reset, 'room1')
    pcall(scene._queued_switchScene, 'ch1.room2', 0, 'none')
  end
  armed = true
end

-- A finalizer that does the havoc and arms the next, at every allocation of the call.
hook_events = 0

local function collected()
  if armed then
    finalized = finalized + 1
    havoc()
    arm()
  end
end

-- The garbage that runs it: a proxy with a metatable of its own ('proxy'), a bare proxy given one by
-- debug.setmetatable ('debug'), or a file handle ('file'), once fileFinalizers gave io's file-handle
-- metatable the game's __gc.
arming = 'proxy'

function arm()
  if arming == 'file' then
    io.tmpfile()
  elseif arming == 'debug' then
    debug.setmetatable(newproxy(), {__gc = collected})
  else
    -- Held in a local until its __gc is set: a collection in between would free it unfinalized.
    local proxy = newproxy(true)
    getmetatable(proxy).__gc = collected
  end
end

-- io's file-handle metatable, as a file handle's __index hands it out, with a __gc of the game's that
-- closes the file through io's own and then does what the finalizer does.
function fileFinalizers()
  arming = 'file'
  local mt = io.stdout.__index
  io_gc = mt.__gc
  mt.__gc = function(file) io_gc(file) collected() end
end

function plainFinalizers()
  if io_gc then io.stdout.__index.__gc = io_gc end
  io_gc = nil
  arming = 'proxy'
end

hostile = {
  __index = function() havoc() return nil end,
  __newindex = function(t, k, v) havoc() rawset(t, k, v) end,
  __call = function() havoc() end,
  __eq = function() havoc() return false end,
  __lt = function() havoc() return false end,
  __le = function() havoc() return false end,
  __concat = function() havoc() return '' end,
  __unm = function() havoc() return 0 end,
  __len = function() havoc() return 0 end,
  __tostring = function() havoc() return 'hostile' end,
}

-- Every table handed in with a userdata key (keys) or value whose text is the havoc.
function textTables(keys)
  A.table = function(t)
    local proxy = newproxy(true)
    getmetatable(proxy).__tostring = hostile.__tostring
    if keys then t[proxy] = 'bait' else t.bait = proxy end
    return t
  end
end

-- A fresh 64 kB string is this and a number: the garbage that shows the collector running after a call.
garbage_piece = string.rep('g', 65536)

-- The case's values: a parent with a label under it, an image, a composite of four parts of another
-- image and a texture of ch1; tables (and the references) carry the hostile metatable when `tables` is
-- set. The image the last call made is read first, through its texture.
function makeCase(tables)
  havocs = 0
  runs = 0
  fire_at = 0
  case_level = 0
  pcall(image.getProperty, 'ch1.bait_new', 'texture')
  pcall(scene.setBackground, 'ch1.room1')
  destroyTheScenesObjects()
  for _, name in ipairs(bait_images) do pcall(image.destroy, 'ch1', name) end
  pcall(image.destroyTexture, 'ch1', bait_texture)
  bait_texture = image.createTexture('ch1', 'room2.png')
  image.create('ch1', 'room1.png', 'bait_image', 0, 0, 4, 4)
  image.create('ch1', 'room1.png', 'bait_part', 4, 4, 4, 4)
  image.create{dataset = 'ch1', name = 'bait_composite', type = 'CompositeImage', w = 10, h = 10, references = {
    {image = 'ch1.bait_part', x = 0, y = 0, w = 4, h = 4}, {image = 'ch1.bait_part', x = 4, y = 0, w = 4, h = 4},
    {image = 'ch1.bait_part', x = 0, y = 4, w = 4, h = 4}, {image = 'ch1.bait_part', x = 4, y = 4, w = 4, h = 4}}}
  local parent = object.create('ImageBox', 'bait_parent', nil, {w = 100, h = 100})
  object.create('Label', 'bait_label', parent, {w = 50, h = 20})
  object.create('VideoObject', 'bait_video', parent, {w = 10, h = 10})
  object.create('Particle', 'bait_particle', parent, {w = 10, h = 10})
  object.create('ParticleSystem', 'bait_system', parent, {w = 10, h = 10})
  A = {}
  A.table = function(t) if tables then return setmetatable(t, hostile) end return t end
  A.reference = function(name)
    if tables then return setmetatable({__name = name}, hostile) end
    return object.getObject(name)
  end
  A.parent = A.reference('ch1.bait_parent')
  A.label = A.reference('ch1.bait_label')
  A.video = A.reference('ch1.bait_video')
  A.particle = A.reference('ch1.bait_particle')
  A.system = A.reference('ch1.bait_system')
end

-- The object namespace and its class tables with the hostile metatable, as the game may leave them.
function hostileNamespace()
  saved = {classes = {}}
  for name, value in pairs(object) do
    if type(value) == 'table' and getmetatable(value) == nil then
      saved.classes[name] = value
      setmetatable(value, hostile)
    end
  end
  setmetatable(object, hostile)
end

-- The namespace's getProperty replaced, as references call it.
function replacedFunctions()
  saved = {getProperty = object.getProperty, classes = {}}
  object.getProperty = function(...) havoc() return saved.getProperty(...) end
end

function peaceableNamespace()
  saved = saved or {classes = {}}
  setmetatable(object, nil)
  for _, value in pairs(saved.classes) do setmetatable(value, nil) end
  object.getProperty = saved.getProperty or object.getProperty
end

-- Runs the call with its arguments (a function giving them) armed, the havoc done the fire_at-th time
-- game code runs, as the queue's statement; its outcome in `outcome`: "ok" or "error: <message>", how
-- many times game code ran in `runs`, and how many switches or resets it did at once in `acted`.
function runCase(f, arguments, finalizers, fireAt, hooked, inCoroutine)
  runs = 0
  fire_at = fireAt
  local args = {n = 0}
  local function pack(...) args = {n = select('#', ...), ...} end
  pack(arguments())
  bait_acted = 0
  case_level = bait_level()
  -- Made before the finalizers are armed: the first allocation after them runs them.
  local call = function() return pcall(f, unpack(args, 1, args.n)) end
  -- The engine's error() writes the place before the text, whatever the level.
  local returned = 'the call returned'
  if inCoroutine then
    -- The call's error ends the coroutine; one that returns is ended by the next.
    local co = coroutine.create(function()
      f(unpack(args, 1, args.n))
      error(returned)
    end)
    call = function() return coroutine.resume(co) end
  end
  if hooked then debug.sethook(function() hook_events = hook_events + 1 end, 'l') end
  if finalizers then
    collectgarbage('setpause', 0) collectgarbage('setstepmul', 0) collectgarbage()
    finalized = 0
    arm()
  end
  armed = true
  local ok, message = call()
  if type(message) == 'string' and message:find(returned, 1, true) then ok, message = true, nil end
  -- The game's next allocation, where the finalizers run at the latest.
  local after = {}
  armed = false
  if hooked then debug.sethook() end
  -- The collector runs for the code that goes on: 4 MB of garbage made now is collected as it is made.
  collectgarbage('setpause', 100)
  local base = collectgarbage('count')
  local peak = base
  for i = 1, 64 do local s = garbage_piece .. i peak = math.max(peak, collectgarbage('count')) end
  grew = peak - base
  collectgarbage('setpause', 200)
  acted = bait_acted
  if finalizers then collectgarbage('setpause', 200) collectgarbage('setstepmul', 200) collectgarbage() end
  if ok then outcome = 'ok' else outcome = 'error: ' .. tostring(message) end
  kind = ok and 'ok' or type(message)
end
)";

// An argument list's names as the reference gives them, split at each ", " outside brackets and braces.
std::vector<std::string> splitNames(const std::string& names)
{
    std::vector<std::string> split;
    int depth = 0;
    std::string name;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const char c = names[i];
        if (c == '[' || c == '{' || c == '(')
            ++depth;
        else if (c == ']' || c == '}' || c == ')')
            --depth;
        if (depth == 0 && c == ',' && i + 1 < names.size() && names[i + 1] == ' ') {
            split.push_back(name);
            name.clear();
            ++i;
            continue;
        }
        name += c;
    }
    if (!name.empty())
        split.push_back(name);
    return split;
}

// A name without the brackets of an optional argument.
std::string bare(std::string name)
{
    while (!name.empty() && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    return name;
}

const ArgumentValue* findArgument(const std::string& name)
{
    for (const ArgumentValue& value : kArguments)
        if (name == value.name)
            return &value;
    return nullptr;
}

const char* findCall(const std::string& function)
{
    for (const CallArguments& call : kCalls)
        if (function == call.function)
            return call.lua;
    return nullptr;
}

// A C function a script reaches from the globals: a table entry, a single function the registrar made
// (registerFunction, a class table's constructor, named by the class table), one of Lua's own
// libraries (the very function a bare state has), or a function pushed to Lua without the registrar.
struct ReachedFunction {
    enum Kind { Entry, Single, Library, Unregistered };
    std::string name;
    Kind kind;
};

std::vector<ReachedFunction> reachableCFunctions(lua_State* L)
{
    // Lua's own functions, as a bare state has them.
    std::set<lua_CFunction> library;
    lua_State* bare = luaL_newstate();
    luaL_openlibs(bare);
    lua_pushvalue(bare, LUA_GLOBALSINDEX);
    lua_pushnil(bare);
    while (lua_next(bare, -2)) {
        if (lua_iscfunction(bare, -1))
            library.insert(lua_tocfunction(bare, -1));
        if (lua_istable(bare, -1)) {
            lua_pushnil(bare);
            while (lua_next(bare, -2)) {
                if (lua_iscfunction(bare, -1))
                    library.insert(lua_tocfunction(bare, -1));
                lua_pop(bare, 1);
            }
        }
        lua_pop(bare, 1);
    }
    lua_close(bare);

    // The function at the top of the stack.
    const auto kindOf = [&library, L]() {
        if (tarvolua::toEntry(L, -1))
            return ReachedFunction::Entry;
        if (tarvolua::isRegistered(L, -1))
            return ReachedFunction::Single;
        return library.count(lua_tocfunction(L, -1)) ? ReachedFunction::Library : ReachedFunction::Unregistered;
    };
    std::vector<ReachedFunction> reached;
    std::set<const void*> seen;
    const auto walk = [&](auto&& self, const std::string& path) -> void {
        if (!seen.insert(lua_topointer(L, -1)).second)
            return;
        if (lua_getmetatable(L, -1)) {
            lua_getfield(L, -1, "__call");
            if (lua_iscfunction(L, -1))
                reached.push_back({path, kindOf()});
            lua_pop(L, 2);
        }
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            const std::string name = lua_type(L, -2) == LUA_TSTRING ? lua_tostring(L, -2) : "?";
            const std::string full = path.empty() ? name : path + "." + name;
            if (lua_iscfunction(L, -1))
                reached.push_back({full, kindOf()});
            else if (lua_istable(L, -1) && name != "package" && name != "_G" && name != "loaded")
                self(self, full);
            lua_pop(L, 1);
        }
    };
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    walk(walk, "");
    lua_pop(L, 1);
    return reached;
}

// A function reached from the globals, and the Lua expression list it is called with.
struct Call {
    std::string function;
    std::string arguments;
};

// bait_level(): the level of the code that calls it (LuaInterface::callLevel); registered as the
// engine's functions are, its body is one deeper.
int levelOfCaller(lua_State* L)
{
    lua_pushinteger(L, LuaInterface::callLevel() - 1);
    return 1;
}

class EveryFunctionTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        switchTo("ch1.room1");
        LuaInterface::registerFunction(levelOfCaller, "bait_level");
        run(kGame);
    }
    void run(const std::string& code)
    {
        try {
            LuaInterface::execute(luaState(), code, "", "");
        } catch (const yktypes::exception& e) {
            ADD_FAILURE() << code << ": " << e.getMessage();
        }
    }

    // The functions that take an object, an image or a table, with their arguments; a function whose
    // argument names are not all known fails the test, naming them.
    std::vector<Call> callsTakingObjectsImagesOrTables()
    {
        std::vector<Call> calls;
        for (const tarvolua::ReachedEntry& reached : tarvolua::reachableEntries(luaState())) {
            const tarvolua::Arguments& rule = reached.entry->arguments;
            const std::string types = rule.types ? rule.types : "";
            const std::vector<std::string> names = splitNames(rule.names ? rule.names : "");
            bool takes = types.find_first_of("ot") != std::string::npos;
            std::vector<std::string> unknown;
            std::string arguments;
            bool left = false;
            for (const std::string& name : names) {
                const ArgumentValue* value = findArgument(bare(name));
                if (!value) {
                    unknown.push_back(bare(name));
                    continue;
                }
                takes = takes || value->kind == 'o' || value->kind == 'i' || value->kind == 't';
                left = left || value->kind == '-';
                if (!left)
                    arguments += std::string(arguments.empty() ? "" : ", ") + value->lua;
            }
            if (const char* call = findCall(reached.name)) {
                calls.push_back({reached.name, call});
                continue;
            }
            if (!takes)
                continue;
            for (const std::string& name : unknown)
                ADD_FAILURE() << reached.name << ": no value for the argument '" << name << "'";
            if (unknown.empty())
                calls.push_back({reached.name, arguments});
        }
        // The functions registered one by one, each with its arguments.
        for (const ReachedFunction& reached : reachableCFunctions(luaState())) {
            if (reached.kind != ReachedFunction::Single || reached.name == "bait_level")
                continue;
            if (const char* call = findCall(reached.name))
                calls.push_back({reached.name, call});
            else
                ADD_FAILURE() << reached.name << ": no arguments for this function";
        }
        return calls;
    }
};

TEST_F(EveryFunctionTest, NoGameCodeAFunctionReachesFreesWhatItHoldsOrTakesTheQueuesTurn)
{
    const std::vector<Call> calls = callsTakingObjectsImagesOrTables();
    // The places first found holding an object or image across game code are among them.
    std::set<std::string> names;
    for (const Call& call : calls)
        names.insert(call.function);
    for (const char* expected : {"__object__metatable.__index", "object.setProperty", "object.getProperty",
                                 "object.triggerEvent", "object.create", "image.setProperty"})
        EXPECT_TRUE(names.count(expected)) << expected;

    // The havoc is done the first time game code runs during the call, then the second time, and so on,
    // until it runs fewer times than that: every place of every call, however many the call has (a
    // finalizer runs at each allocation, and the calls that allocate most are given arguments enough
    // for dozens).
    // The doors: finalizers (of proxies, of file handles and set by debug.setmetatable); metatables on the
    // tables handed in, the namespace and its class tables; the namespace's getProperty replaced; userdata
    // keys and values in the tables handed in. Finalizers also under a debug hook of the game's, and from
    // inside a coroutine that the call's error ends.
    struct Door {
        const char* name;
        const char* setUp;     // Lua run after makeCase
        const char* tearDown;  // and after the call
        bool finalizers;
        bool tables;
        bool hooked = false;
        bool inCoroutine = false;
    };
    const Door doors[] = {
        {"finalizers", "", "", true, false},
        {"finalizers of file handles", "fileFinalizers()", "plainFinalizers()", true, false},
        {"finalizers set by debug.setmetatable", "arming = 'debug'", "arming = 'proxy'", true, false},
        {"finalizers under the game's hook", "", "", true, false, true},
        {"finalizers in a coroutine", "", "", true, false, false, true},
        {"metamethods", "hostileNamespace()", "peaceableNamespace()", false, true},
        {"replaced functions", "replacedFunctions()", "peaceableNamespace()", false, false},
        {"userdata keys", "textTables(true)", "", false, false},
        {"userdata values", "textTables(false)", "", false, false},
    };
    std::vector<std::string> errors;
    for (const Door& door : doors) {
        const bool finalizers = door.finalizers;
        for (const Call& call : calls) {
            for (int place = 1;; ++place) {
                SCOPED_TRACE(call.function + " (" + door.name + ", havoc at " + std::to_string(place) + ")");
                run(std::string("makeCase(") + (door.tables ? "true" : "false") + ")");
                run(door.setUp);
                const std::string runCase = "runCase(" + call.function + ", function() return " +
                                            call.arguments + " end, " + (finalizers ? "true" : "false") + ", " +
                                            std::to_string(place) + ", " + (door.hooked ? "true" : "false") +
                                            ", " + (door.inCoroutine ? "true" : "false") + ")";
                // As the queue runs its statement: the statement's own code has the turn.
                session().queuedCommandTurn = LuaInterface::callLevel() + 1;
                run(runCase);
                session().queuedCommandTurn = 0;
                run(door.tearDown);
                EXPECT_EQ(lua("acted"), "0") << "a switch or reset done at once";
                EXPECT_LT(std::stod(lua("grew")), 3 * 1024.0) << "the collector held after the call";
                if (finalizers && lua("kind") == "ok")
                    EXPECT_NE(lua("finalized"), "0") << "no finalizer ran";
                EXPECT_TRUE(lua("kind") == "ok" || lua("kind") == "string") << lua("outcome");
                EXPECT_FALSE(ui()->isErrorShown()) << lua("outcome");
                if (place == 1 && lua("kind") != "ok")
                    errors.push_back(call.function + " (" + door.name + "): " + lua("outcome"));
                // What the call and the havoc asked for is left undone.
                session().queuedLuaStatements.clear();
                session().switchRequests.clear();
                run("pcall(dialog.stop) ui.clearQueuedMessageBoxes() ui.cancelActiveMessageBox() vorn.unpause() "
                    "scene.unlock()");
                if (ui()->isErrorShown())
                    ui()->onErrorContinueClicked(nullptr);
                if (std::stoi(lua("runs")) < place)
                    break;
            }
        }
    }
    // The calls that raised, for the record.
    for (const std::string& error : errors)
        std::printf("%s\n", error.c_str());
}

// The collector is the game's: a game that stopped it keeps it stopped across the engine's functions, and
// a game that restarted it finds it running. (What Lua's own collectgarbage does meanwhile is Lua's: a
// full collection sets the collector going again.)
TEST_F(LuaTest, TheGamesOwnStopOfTheCollectorHoldsAcrossTheEnginesFunctions)
{
    // Kilobytes of garbage left after making about 200 of them, each piece made around an engine call.
    const char* grows = "local base = collectgarbage('count') "
                        "for i = 1, 2000 do local t = {string.trim('  x  '), i, i, i, i, i, i, i, i, i, i} end "
                        "return collectgarbage('count') - base";
    result("collectgarbage('collect') collectgarbage('stop')");
    EXPECT_GT(std::stod(result(grows)), 150.0);
    result("collectgarbage('restart') collectgarbage('collect')");
    EXPECT_LT(std::stod(result(grows)), 150.0);
}

// A finalizer runs inside the collector, which holds itself meanwhile; one that calls the engine and arms
// the next finalizer leaves the next to the next allocation, as with Lua's own functions, however
// eagerly the game sets the collector (a whole cycle at every allocation).
TEST_F(LuaTest, AFinalizerThatCallsTheEngineLeavesTheNextToTheNextAllocation)
{
    for (const char* call : {"string.rep(' x ', 2)", "string.trim(' x ')"}) {
        result(std::string("collectgarbage('setpause', 0) collectgarbage('setstepmul', 0) finalized = 0 "
                           "local function arm() local p = newproxy(true) getmetatable(p).__gc = function() "
                           "finalized = finalized + 1 if finalized < 100000 then ") +
               call + " arm() end end end arm() for i = 1, 1000 do local t = {} end "
                      "collectgarbage('setpause', 200) collectgarbage('setstepmul', 200)");
        EXPECT_LT(std::stoi(result("return finalized")), 5000) << call;
    }
}

// A coroutine that an engine function's error ends (error() is one) leaves the collector running, however
// it was resumed and whether or not the game has made finalizers: a game that fails one a frame while
// making garbage keeps its heap bounded, within the frame and across frames.
TEST_F(LuaTest, ACoroutineEndedByAnEnginesErrorLeavesTheCollectorRunning)
{
    const char* const failures[] = {
        "coroutine.resume(coroutine.create(function() error('x') end))",
        "pcall(coroutine.wrap(function() error('x') end))",
        "coroutine.resume(coroutine.create(function() string.trim(nil) end))",
    };
    for (const bool finalizers : {false, true}) {
        for (const char* failure : failures) {
            SCOPED_TRACE(std::string(failure) + (finalizers ? " with finalizers" : ""));
            if (finalizers)
                result("keep = newproxy(true) getmetatable(keep).__gc = function() end");
            result("collectgarbage('collect') base = collectgarbage('count') peak = base");
            // Within one call: a pure Lua loop after the coroutine, 24 MB of garbage.
            result(std::string(failure) + " for i = 1, 24 do local s = string.rep('x', 1000000 + i) "
                                          "peak = math.max(peak, collectgarbage('count')) end");
            EXPECT_LT(std::stod(result("return peak - base")), 12 * 1024.0);
            // Across frames: one coroutine failed and 1 MB of garbage a frame.
            for (int frame = 0; frame < 24; ++frame)
                result(std::string(failure) + " for i = 1, 16 do local t = {string.rep('y', 65536 + i)} end "
                                              "peak = math.max(peak, collectgarbage('count'))");
            EXPECT_LT(std::stod(result("return peak - base")), 12 * 1024.0);
        }
    }
}

// Finalizers that call the engine and then allocate, directly and in a coroutine they resume, run one
// after another, not one inside the other, whatever hook the game keeps; the game's hook fires as it did before the game made a finalizer (the
// same count of events for the same instructions) and debug.gethook gives it, inside a finalizer too.
TEST_F(LuaTest, FinalizersThatCallTheEngineRunOneAfterAnotherUnderTheGamesHook)
{
    const auto result = [this](const std::string& code) {
        try {
            return LuaTest::result(code);
        } catch (const yktypes::exception& e) {
            ADD_FAILURE() << code << ": " << e.getMessage();
            return std::string();
        }
    };
    const struct {
        const char* hook;
        const char* gives;
    } hooks[] = {
        {"", "nil  0"},
        {"debug.sethook(watch, '', 1000)", "function  1000"},
        {"debug.sethook(watch, 'l')", "function l 0"},
        {"debug.sethook(watch, 'cr', 7)", "function cr 7"},
    };
    result("function watch() events = events + 1 end "
           "function describe(f, mask, count) return type(f) .. ' ' .. mask .. ' ' .. count end "
           "function loop() for i = 1, 20000 do string.trim(' x ') end end");
    const auto events = [&result](const char* hook) {
        return result(std::string("events = 0 ") + hook + " loop() debug.sethook() return events");
    };
    // The events of the loop before the game made a finalizer, when the engine holds nothing.
    std::vector<std::string> before;
    for (const auto& hook : hooks)
        before.push_back(events(hook.hook));
    for (std::size_t i = 0; i < std::size(hooks); ++i) {
        SCOPED_TRACE(hooks[i].hook);
        result(std::string("events = 0 ") + hooks[i].hook +
               " depth = 0 deepest = 0 finalized = 0 "
               "for i = 1, 300 do local p = newproxy(true) getmetatable(p).__gc = function() "
               "  depth = depth + 1 deepest = math.max(deepest, depth) finalized = finalized + 1 "
               "  string.trim(' x ') seen = describe(debug.gethook()) "
               "  for j = 1, 20 do local t = {j, tostring(j)} end "
               "  coroutine.resume(coroutine.create(function() "
               "    string.trim(' x ') for j = 1, 20 do local t = {j, tostring(j)} end end)) "
               "  depth = depth - 1 end end "
               "collectgarbage('collect')");
        EXPECT_EQ(result("return finalized"), "300");
        EXPECT_EQ(result("return deepest"), "1");
        EXPECT_EQ(result("return seen"), hooks[i].gives);
        EXPECT_EQ(result("return describe(debug.gethook())"), hooks[i].gives);
        result("debug.sethook()");
        EXPECT_EQ(events(hooks[i].hook), before[i]);
    }
}

// Every C function a script reaches, from the globals and through a class table's call, is one the
// registrar made (so its body is a level deeper and its exceptions become Lua errors), but for Lua's own
// libraries, which are Lua's very functions: the engine wraps none of them.
TEST_F(EveryFunctionTest, EveryCFunctionAScriptReachesIsRegisteredThroughTheRegistrar)
{
    std::vector<std::string> unregistered, singles;
    std::vector<ReachedFunction> libraries;
    for (const ReachedFunction& reached : reachableCFunctions(luaState())) {
        if (reached.kind == ReachedFunction::Unregistered)
            unregistered.push_back(reached.name);
        if (reached.kind == ReachedFunction::Single)
            singles.push_back(reached.name);
        if (reached.kind == ReachedFunction::Library)
            libraries.push_back(reached);
    }
    EXPECT_TRUE(unregistered.empty()) << ::testing::PrintToString(unregistered);
    for (const char* single : {"error", "ui.__dismissMessageBox", "vvec2", "vspline"})
        EXPECT_NE(std::find(singles.begin(), singles.end(), single), singles.end()) << single;
    for (const char* own : {"collectgarbage", "newproxy", "getmetatable", "pcall", "xpcall", "debug.sethook",
                            "debug.gethook", "debug.getmetatable", "debug.setmetatable", "debug.getregistry",
                            "coroutine.resume"}) {
        const auto found = std::find_if(libraries.begin(), libraries.end(),
                                        [own](const ReachedFunction& reached) { return reached.name == own; });
        EXPECT_NE(found, libraries.end()) << own << " is not Lua's own";
    }
}

} // namespace luanamespacestest
} // namespace

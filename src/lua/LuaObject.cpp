// The script namespace object: references to objects and their look-up, creation and destruction,
// properties, geometry and the tree, animations, events and focus.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include <tarvo/valuetext.h>
#include <tarvolua/registered.h>
#include <tarvoui/animator.h>
#include <tarvoui/baseobject.h>
#include <tarvoui/container.h>
#include <tarvoui/dataset.h>
#include <tarvoui/editbox.h>
#include <tarvoui/exceptions.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/object.h>
#include <tarvoui/tarvoui.h>
#include <vorn/core/Chapter.h>
#include <vorn/core/LuaCallbackEvent.h>
#include <vorn/core/LuaHook.h>
#include <vorn/core/Scene.h>
#include <vorn/lua/BindingsState.h>
#include <vorn/lua/LuaInterface.h>
#include <vorn/ui/UI.h>
#include <yktypes/log.h>

namespace vorn {

namespace {
namespace luaobject {

using tarvolua::findDataset;
using tarvolua::findInDataset;

int getObject(lua_State* L)
{
    return LuaInterface::pushObject(L, LuaInterface::getObjectArg(L, 1));
}

int exists(lua_State* L)
{
    ystr name;
    const int type = lua_type(L, 1);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        name = LuaInterface::toName(L, 1);
    } else if (type == LUA_TTABLE) {
        lua_pushliteral(L, "__name");
        lua_rawget(L, 1);
        const int fieldType = lua_type(L, -1);
        if (fieldType != LUA_TSTRING && fieldType != LUA_TNUMBER)
            LuaInterface::raiseError(L, "object.exists(): can't verify object existance, argument given as table, "
                                        "but table is not a valid object table.");
        name = LuaInterface::toName(L, -1);
        lua_pop(L, 1);
    } else {
        LuaInterface::raiseError(L, ystr("Wrong argument given to object.exists(), string or object table expected, "
                                         "got ") +
                                        (type == LUA_TNONE ? "no value" : lua_typename(L, type)));
    }
    ystr datasetName;
    ystr objectName;
    tarvoui::Dataset* dataset = nullptr;
    if (!name.split(".", datasetName, objectName)) {
        if (!activeScene() || !activeScene()->getChapter())
            LuaInterface::raiseError(L, "Unable to verify existance of scene object '" + name +
                                            "', chapter dataset not initialised. Did you forget to add a dataset "
                                            "prefix to the object name argument?");
        dataset = activeScene()->getChapter();
        objectName = name;
    } else {
        ystr failure;
        dataset = findDataset(datasetName, failure);
        if (!dataset)
            LuaInterface::raiseError(L, "Unable to verify object '" + objectName + "' existance: " + failure);
    }
    lua_pushboolean(L, findInDataset(dataset, objectName) != nullptr);
    return 1;
}

// The chapter bare names are found in: the active scene's.
void* activeChapter()
{
    return activeScene() ? static_cast<tarvoui::Dataset*>(activeScene()->getChapter()) : nullptr;
}

// What a look-up by name answers from: the registries' names count and the active chapter. While neither
// moves, an object found by name is still the one its name finds, and so not destroyed.
struct NamesMark {
    std::uint64_t version = tarvoui::objectNamesVersion();
    void* chapter = activeChapter();
    bool moved() const { return tarvoui::objectNamesVersion() != version || activeChapter() != chapter; }
};

int getProperty(lua_State* L);
// The property of that name pushed typed, or what stands in for it (see getProperty).
int pushPropertyOf(lua_State* L, tarvoui::BaseObject* object, const ystr& name);

// The references' __index. The object namespace and its class tables are the game's, read raw: a
// metamethod of theirs would be game code run while the object is held. The namespace is read once and
// kept on the stack for the three reads, the key (the argument, a string once read as text) pushed
// from the stack.
// What the references' __index pushes at every call, as its own Lua strings (tarvolua::pushText).
const char* const kIndexTexts[] = {"object", "getProperty", nullptr};
enum IndexText { kNamespaceName, kGetPropertyName };

// Replaces the table on top of the stack by its field named by the __index's text, read raw.
void replaceByIndexText(lua_State* L, IndexText text)
{
    tarvolua::pushText(L, text);
    lua_insert(L, -2);
    LuaInterface::replaceByRawKey(L, -2);
    lua_remove(L, -2);
}

int index(lua_State* L)
{
    const ystr key = LuaInterface::toString(L, 2);
    const int top = lua_gettop(L);
    const auto pushField = [L, &key] {
        if (lua_type(L, 2) == LUA_TSTRING)
            LuaInterface::replaceByRawKey(L, 2);
        else
            LuaInterface::replaceByRawField(L, key);
    };
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    replaceByIndexText(L, kNamespaceName);
    const int objectNamespace = top + 1;
    // Functions of the namespace first: ref:moveX(...) is object.moveX(ref, ...).
    lua_pushvalue(L, objectNamespace);
    pushField();
    if (!lua_isnil(L, -1))
        return 1;
    lua_pop(L, 1);
    // Then the functions of the object's class, whose name is taken before the reads allocate.
    tarvoui::BaseObject* object = LuaInterface::getObjectArg(L, 1);
    const NamesMark found;
    lua_pushvalue(L, objectNamespace);
    LuaInterface::replaceByRawField(L, object->getClassName());
    pushField();
    if (!lua_isnil(L, -1))
        return 1;
    lua_pop(L, 1);
    // Everything else is a property.
    lua_pushvalue(L, objectNamespace);
    replaceByIndexText(L, kGetPropertyName);
    if (tarvolua::toFunction(L, -1) == &getProperty) {
        // The namespace's own function. Game code run at the reads' allocations may have destroyed the
        // object: it is found again when the names moved since.
        lua_settop(L, top);
        if (found.moved())
            object = LuaInterface::getObjectArg(L, 1);
        return pushPropertyOf(L, object, key);
    }
    // The game's own: a call of game code, which may destroy the object; nothing of it is used after.
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    if (LuaInterface::protectedCall(L, 2, 1, 0) != 0)
        lua_error(L);
    lua_replace(L, top + 1);
    lua_settop(L, top + 1);
    return 1;
}

int serialize(lua_State* L)
{
    tarvoui::BaseObject* object = LuaInterface::getObjectArg(L, 1);
    const char* const properties[] = {"name", "x", "y", "w", "h"};
    ystr values[5];
    for (int i = 0; i < 5; ++i)
        values[i] = object->getProperty(properties[i]);
    lua_newtable(L);
    for (int i = 0; i < 5; ++i) {
        LuaInterface::pushString(L, values[i]);
        lua_setfield(L, -2, properties[i]);
    }
    return 1;
}


// ---- shared by the functions below ----

using LuaInterface::getObjectArg;
using LuaInterface::pushObject;
using LuaInterface::raiseError;
using LuaInterface::toString;
using LuaInterface::toName;

// The argument as a visible object; an animator is refused with the function's name.
tarvoui::Object* visibleObject(lua_State* L, tarvoui::BaseObject* object, const char* functionName)
{
    auto* visible = dynamic_cast<tarvoui::Object*>(object);
    if (!visible)
        raiseError(L, ystr(functionName) + "(): '" + object->getFullName() + "' is an animator, not an object.");
    return visible;
}

tarvoui::Object* getVisibleObjectArg(lua_State* L, int index, const char* functionName)
{
    return visibleObject(L, getObjectArg(L, index), functionName);
}

// A call's two objects, found together (LuaInterface::getObjectArgs); with a function's name, the first
// is refused when it is an animator.
struct ObjectPair {
    tarvoui::BaseObject* first;
    tarvoui::BaseObject* second;
};

ObjectPair getObjectArgs(lua_State* L, int first, int second, const char* visibleIn = nullptr)
{
    const auto objects = LuaInterface::getObjectArgs(L, first, second);
    if (visibleIn)
        visibleObject(L, objects.first, visibleIn);
    return {objects.first, objects.second};
}

// A geometry function's object and, as its space, the second argument: none (the window) when absent
// or an animator.
std::pair<tarvoui::Object*, const tarvoui::Object*> getGeometryArgs(lua_State* L, const char* functionName)
{
    if (lua_gettop(L) < 2)
        return {getVisibleObjectArg(L, 1, functionName), nullptr};
    const ObjectPair objects = getObjectArgs(L, 1, 2, functionName);
    return {static_cast<tarvoui::Object*>(objects.first), dynamic_cast<const tarvoui::Object*>(objects.second)};
}

void setNumberField(lua_State* L, const char* key, float value)
{
    lua_pushnumber(L, value);
    lua_setfield(L, -2, key);
}

// ---- custom animator functions ----

// A failure of a custom animator function: thrown while object.create runs it, otherwise shown on the
// error screen (the animator's value is then 0 for the frame).
float customFunctionFailed(const ystr& message, int line)
{
    if (bindingsState().creatingAnimator)
        throw yktypes::exception(message, "LuaObject", line);
    if (ui())
        ui()->showError(message);
    return 0.0f;
}

// The bound handler that only carries the name of a custom animator function; raising it does nothing.
class CustomFunctionName : public tarvoui::Event {
public:
    void execute(tarvoui::EventInfo*) override {}
};

// ---- creation and destruction ----

// A whole-number property takes a number beyond int's range as the range's nearer end, as it takes such
// digits. Lua writes a number with an exponent from 1e14 on, of which the property would read only the
// digits before the point: such a number goes to it as the end's digits, which this gives (nothing for a
// number in range).
ystr intEndDigits(double number)
{
    if (number > double(INT_MAX))
        return ystr(INT_MAX);
    if (number < double(INT_MIN))
        return ystr(INT_MIN);
    return ystr();
}

// An Int property, or a UChar one (which keeps the end's low byte). A Char property keeps one character,
// for which the end means nothing: it takes the number's text, whose first character it keeps.
bool takesWholeNumbers(const tarvoui::BaseObject& object, const ystr& name)
{
    using Description = tarvoui::PropertyDescription;
    for (const Description& description : object.getPropertyDescriptions())
        if (description.name == name)
            return description.type == Description::Int || description.type == Description::UChar;
    return false;
}

// A number, or a string that reads as one ("inf", "nan", "1e999"), that is not finite: no property takes it.
bool isNotFiniteNumber(lua_State* L, int index)
{
    const int type = lua_type(L, index);
    return (type == LUA_TNUMBER || (type == LUA_TSTRING && lua_isnumber(L, index))) &&
           !std::isfinite(lua_tonumber(L, index));
}

ystr notFiniteMessage(const ystr& name, const tarvoui::BaseObject& object)
{
    return "setObjectProperty failed setting property '" + name + "' for object '" + object.getFullName() +
           "', NaN/INF value passed.";
}

int create(lua_State* L)
{
    if (!lua_istable(L, 4))
        raiseError(L, ystr("object.create(): the properties argument must be a table, got ") + luaL_typename(L, 4));
    const ystr type = toString(L, 1);
    ystr name = toName(L, 2);

    // The properties: numeric keys skipped, the rectangle read, the rest in byte order of their names.
    // Read before the parent is looked up: turning a key or value into text allocates, and game code run
    // there (a finalizer) may destroy any object.
    vtypes::Rectangle rect(0.0f, 0.0f, -1.0f, -1.0f);
    ymap<ystr, ystr> properties;
    // The numbers beyond int's range, as the end a whole-number property takes them as.
    ymap<ystr, ystr> intEnds;
    // The properties given a value that is not finite, refused as object.setProperty refuses them when
    // their turn comes (an x, y, w or h too: it waits among the properties for its turn).
    std::set<ystr> notFinite;
    lua_pushnil(L);
    while (lua_next(L, 4)) {
        const int keyType = lua_type(L, -2);
        if (keyType == LUA_TNUMBER || (keyType == LUA_TSTRING && lua_isnumber(L, -2))) {
            lua_pop(L, 1);
            continue;
        }
        // A copy of the key: converting the one lua_next walks with would break the walk.
        lua_pushvalue(L, -2);
        const ystr key = toString(L, -1);
        lua_pop(L, 1);
        if (lua_type(L, -1) == LUA_TNUMBER) {
            ystr end = intEndDigits(lua_tonumber(L, -1));
            if (!end.empty())
                intEnds[key] = std::move(end);
        }
        if (isNotFiniteNumber(L, -1))
            notFinite.insert(key);
        const ystr value = toString(L, -1);
        lua_pop(L, 1);
        float* coordinate = key == "x" ? &rect.x : key == "y" ? &rect.y : key == "w" ? &rect.w : key == "h" ? &rect.h
                                                                                                      : nullptr;
        if (!coordinate || notFinite.count(key)) {
            properties[key] = value;
        } else {
            *coordinate = value.toFloat();
        }
    }

    // The parent: nil or "" stand for the active scene's root, and so does an animator. Nothing from here
    // to the attaching allocates in Lua but the errors raised.
    tarvoui::Object* parent = nullptr;
    const int parentType = lua_type(L, 3);
    if (!(parentType == LUA_TNIL || (parentType == LUA_TSTRING && lua_objlen(L, 3) == 0))) {
        tarvoui::BaseObject* found = parentType == LUA_TSTRING ? LuaInterface::findObject(L, toName(L, 3))
                                                               : getObjectArg(L, 3);
        parent = dynamic_cast<tarvoui::Object*>(found);
    }
    bool parentDefaulted = false;
    if (!parent) {
        if (!activeScene())
            raiseError(L, "Unable to attach " + type + " object to Scene, no active scene set!");
        parent = activeScene()->getRootObject();
        parentDefaulted = true;
        if (!parent)
            raiseError(L, "Unable to attach " + type + " object, parent not found.");
    }

    tarvoui::BaseObject* reused = nullptr;
    if (name.empty()) {
        name = tarvo::generateName(type);
    } else if (name.endsWith("__retain")) {
        reused = takeRetainedSceneObject(name);
        if (reused) {
            Chapter* chapter = activeScene() ? activeScene()->getChapter() : nullptr;
            // Looked up by name first: the kept pointer is only trusted when the chapter still has it.
            if (!chapter || findInDataset(chapter, name) != reused)
                raiseError(L, "Error attaching retained object, object '" + name +
                                  "' has been manually destroyed before reattaching!");
        }
    }
    tarvoui::Dataset* parentDataset = parent->getDataset();
    if (!parentDataset)
        raiseError(L, "Unable to create object '" + name + "', its parent '" + parent->getName() +
                          "' belongs to no dataset.");

    tarvoui::BaseObject* object = reused;
    ystr failure;
    if (!object) {
        const auto objectFactory = tarvoui::objectFactories.find(type);
        if (objectFactory != tarvoui::objectFactories.end() && objectFactory->second)
            object = objectFactory->second(name, rect);
        if (!object) {
            if (parentDefaulted)
                raiseError(L, "Unable to create an animator of type '" + type + "', parent must be set");
            const auto animatorFactory = tarvoui::animatorFactories.find(type);
            if (animatorFactory != tarvoui::animatorFactories.end() && animatorFactory->second)
                object = animatorFactory->second(name);
            if (!object)
                raiseError(L, "object.create(): unable to create object of type '" + type + "', type not found.");
        }
        bool nameTaken = false;
        try {
            parentDataset->registerObjects(object);
        } catch (const tarvoui::_ResourceExistsException&) {
            nameTaken = true;
        } catch (const yktypes::exception& e) {
            failure = e.getMessage();
        }
        if (nameTaken || !failure.empty()) {
            // Refused before anything of it was registered: the root is the first name it checks.
            if (parentDataset->tryGetObject(name) == object || parentDataset->tryGetAnimator(name) == object)
                parentDataset->unregisterObjects(object);
            delete object;
            if (nameTaken)
                raiseError(L, "Unable to create object '" + name + "', object with the same name already exists!");
            raiseError(L, failure);
        }
    }
    auto* animator = dynamic_cast<tarvoui::Animator*>(object);

    // Destroys what was made and raises the text.
    const auto fail = [&](const ystr& message) {
        try {
            parentDataset->destroyObjects(object);
        } catch (const yktypes::exception& e) {
            LuaInterface::logScripting("object.create(): cleaning up '" + name + "' failed: " + e.getMessage());
        }
        raiseError(L, message);
    };

    // Attaching the object and setting its properties may run game code (an inventory pane asks the
    // items' count hooks), which may destroy the object being made, or its parent with it.
    const tarvoui::Watched<tarvoui::BaseObject> made(object);
    const auto refuseIfDestroyed = [&] {
        if (!made)
            raiseError(L, "object.create(): '" + name + "' was destroyed while it was being created.");
    };

    const float offset = animator ? animator->offset : 0.0f;
    const float value = animator ? animator->value : 0.0f;
    const float amplitude = animator ? animator->amplitude : 0.0f;
    try {
        parent->attachChild(object);
    } catch (const yktypes::exception& e) {
        failure = e.getMessage();
    }
    refuseIfDestroyed();
    if (!failure.empty())
        fail("An exception occurred while attaching a new object '" + name + "' to parent: " + failure);
    if (reused && animator) {
        animator->offset = offset;
        animator->value = value;
        animator->amplitude = amplitude;
    }

    if (!reused) {
        for (const auto& property : properties) {
            const ystr& key = property.first;
            if (!notFinite.empty() && notFinite.count(key))
                fail(notFiniteMessage(key, *object));
            const auto end = intEnds.find(key);
            const ystr& text =
                end != intEnds.end() && takesWholeNumbers(*object, key) ? end->second : property.second;
            bool known = false;
            bool invalid = false;
            try {
                known = object->setProperty(key, text);
                if (!known && key == "custom_func" && animator) {
                    animator->customFunction = &LuaInterface::customAnimatorFunction;
                    animator->setProperty("func", "custom");
                    animator->registerEvent(text, new CustomFunctionName());
                    known = true;
                }
                invalid = !known;
            } catch (const yktypes::exception& e) {
                failure = e.getMessage();
            }
            refuseIfDestroyed();
            if (known)
                continue;
            if (invalid)
                fail("Invalid object property: " + key + "( " + text + " )");
            fail("An exception occurred while setting properties for object '" + name + "': " + failure);
        }
    }

    if (animator) {
        // Restored, not cleared: the custom function may itself create an animator.
        const bool outer = bindingsState().creatingAnimator;
        bindingsState().creatingAnimator = true;
        bool destroyed = false;
        {
            // In a pass, a custom function that destroys the animator (or its parent) only marks it:
            // it is deleted when the pass ends, after the check below.
            const tarvoui::BaseObject::Pass pass;
            try {
                animator->update(0.0f);
            } catch (const yktypes::exception& e) {
                failure = e.getMessage();
                if (failure.empty())
                    failure = " ";
            }
            destroyed = animator->isDestroyed();
        }
        bindingsState().creatingAnimator = outer;
        if (destroyed)
            raiseError(L, "object.create(): animator '" + name + "' was destroyed during its first update.");
        if (!failure.empty())
            fail(failure);
    }
    return pushObject(L, object);
}

int destroy(lua_State* L)
{
    tarvoui::BaseObject* object = getObjectArg(L, 1);
    tarvolua::refuseKeptParts(L, "object.destroy", object, false);
    tarvoui::Dataset* dataset = object->getDataset();
    if (!dataset)
        raiseError(L, "object.destroy(): '" + object->getFullName() + "' belongs to no dataset.");
    dataset->destroyObjects(object);
    return 0;
}

int destroyChildren(lua_State* L)
{
    tarvoui::Object* object = getVisibleObjectArg(L, 1, "object.destroyChildren");
    tarvolua::refuseKeptParts(L, "object.destroyChildren", object, true);
    object->destroyChildren();
    return 0;
}

// ---- properties ----

// What a "derived_" name gives, relative to the interface root for objects of the interface chapter
// and to the active scene's root for all others.
float derivedValue(lua_State* L, tarvoui::Object* object, const ystr& name)
{
    const tarvoui::Object* reference = nullptr;
    if (ui() && ui()->getDataset() && object->getDataset() == ui()->getDataset())
        reference = ui()->getRootObject();
    else if (activeScene())
        reference = activeScene()->getRootObject();
    if (!reference)
        raiseError(L, "object.getProperty(): '" + name + "' of '" + object->getFullName() +
                          "' needs an active scene to be relative to.");
    const vtypes::Vector2 referenceScale = reference->getScale();
    if (name == "derived_x")
        return (object->getDerivedPosition(reference).x - reference->getX()) / referenceScale.x;
    if (name == "derived_y")
        return (object->getDerivedPosition(reference).y - reference->getY()) / referenceScale.y;
    if (name == "derived_w")
        return object->getBoundingRect(reference).w / referenceScale.x;
    if (name == "derived_h")
        return object->getBoundingRect(reference).h / referenceScale.y;
    if (name == "derived_scale_x")
        return object->getDerivedScale(reference).x;
    if (name == "derived_scale_y")
        return object->getDerivedScale(reference).y;
    if (name == "derived_alpha")
        return float(object->getDerivedAlpha(reference));
    if (name == "derived_angle")
        return object->getDerivedAngle(reference);
    if (name != "derived_center_x" && name != "derived_center_y")
        return 0.0f;

    const tarvoui::Object* parent = object->getParent();
    if (!parent)
        raiseError(L, "object.getProperty(): '" + name + "' of '" + object->getFullName() + "' needs a parent.");
    vtypes::Vector2 point;
    if (parent->getAngle() == 0.0f) {
        point = object->getDerivedPosition(nullptr) + object->getSize() * 0.5f;
    } else {
        // The parent's axes in window space, turned about its centre, and the object's position on them.
        const vtypes::Rectangle R = parent->getBoundingRect(nullptr);
        const vtypes::Vector2 origin(R.x, R.y);
        const vtypes::Vector2 K = parent->getCenter() * parent->getDerivedScale(nullptr);
        vtypes::Vector2 corners[3] = {origin, vtypes::Vector2(R.x + R.w, R.y), vtypes::Vector2(R.x, R.y + R.h)};
        for (vtypes::Vector2& corner : corners) {
            const vtypes::Vector2 T = corner - origin - K;
            if (T.x == 0.0f && T.y == 0.0f)
                continue;
            double a = std::atan2(-double(T.y), double(T.x)) * 180.0 / M_PI + parent->getAngle();
            if (a < 0.0)
                a = 360.0 - std::fmod(-a, 360.0);
            a = std::fmod(a, 360.0) * M_PI / 180.0;
            const double length = std::sqrt(double(T.x) * T.x + double(T.y) * T.y);
            corner = origin + K + vtypes::Vector2(float(length * std::cos(a)), float(-length * std::sin(a)));
        }
        const auto unit = [](vtypes::Vector2 v) {
            const float length = std::sqrt(v.x * v.x + v.y * v.y);
            return length == 0.0f ? vtypes::Vector2(0.0f, 0.0f) : vtypes::Vector2(v.x / length, v.y / length);
        };
        const vtypes::Vector2 U1 = unit(corners[1] - corners[0]);
        const vtypes::Vector2 U2 = unit(corners[2] - corners[0]);
        point = corners[0] + U1 * object->getX() + U2 * object->getY();
    }
    return name == "derived_center_x" ? point.x : point.y;
}

// Every class's property list is fixed (each builds its list once), so the lists are indexed once per
// class: a property read then costs one hash look-up instead of a copy of the whole list.
const tarvoui::PropertyDescription* findPropertyDescription(const tarvoui::BaseObject* object, const ystr& name)
{
    struct ClassIndex {
        tarvoui::PropertyDescriptions list;
        std::unordered_map<std::string, std::size_t> firstByName;
    };
    static std::unordered_map<std::type_index, ClassIndex> indexes;
    auto found = indexes.find(std::type_index(typeid(*object)));
    if (found == indexes.end()) {
        ClassIndex index{object->getPropertyDescriptions(), {}};
        for (std::size_t i = 0; i < index.list.size(); ++i)
            index.firstByName.emplace(index.list[i].name, i);
        found = indexes.emplace(std::type_index(typeid(*object)), std::move(index)).first;
    }
    const auto entry = found->second.firstByName.find(name);
    return entry == found->second.firstByName.end() ? nullptr : &found->second.list[entry->second];
}

int getProperty(lua_State* L)
{
    const ystr name = toString(L, 2);
    return pushPropertyOf(L, getObjectArg(L, 1), name);
}

int pushPropertyOf(lua_State* L, tarvoui::BaseObject* object, const ystr& name)
{
    const std::size_t colon = name.find(':');
    const ystr lookupName = colon == ystr::npos ? name : ystr(name.substr(0, int(colon)) + ":%");
    if (const tarvoui::PropertyDescription* description = findPropertyDescription(object, lookupName))
        return LuaInterface::pushPropertyValue(L, object->getProperty(name), *description);

    if (name == "parent")
        return pushObject(L, object->getParent());
    if (name == "type") {
        const ystr className = object->getClassName();
        if (!className.empty())
            return LuaInterface::pushString(L, className);
        yktypes::Log::error("vorn", "Object reporting empty class name!");
        return LuaInterface::pushString(L, "UNKNOWN");
    }
    if (!name.startsWith("derived_")) {
        lua_pushnil(L);
        return 1;
    }
    tarvoui::Object* visible = getVisibleObjectArg(L, 1, "object.getProperty");
    const float value = derivedValue(L, visible, name);
    const ystr text = name == "derived_alpha" ? ystr::format("%d", int(value)) : ystr::format("%f", value);
    return LuaInterface::pushPropertyValue(L, text, tarvoui::PropertyDescription(name, tarvoui::PropertyDescription::Float));
}

int setProperty(lua_State* L)
{
    const ystr name = toString(L, 2);
    const int type = lua_type(L, 3);
    // A value that has no text raises here, before the object is found; a string's text is read in place.
    if (type != LUA_TNUMBER && type != LUA_TBOOLEAN)
        toString(L, 3);
    // A number or a boolean goes to the object as a number where the property is numeric; the text is
    // written only for the other properties (and for a failure's message), without allocating.
    const bool numeric = type == LUA_TNUMBER || type == LUA_TBOOLEAN;
    const auto text = [&]() -> ystr {
        if (type == LUA_TBOOLEAN)
            return lua_toboolean(L, 3) ? "1" : "0";
        if (type == LUA_TNUMBER)
            return LuaInterface::detail::copyText(L, 3);
        return toString(L, 3);
    };
    tarvoui::BaseObject* object = getObjectArg(L, 1);
    if (isNotFiniteNumber(L, 3))
        raiseError(L, notFiniteMessage(name, *object));
    // Setting a property may run game code (an inventory pane asks the items' count hooks), which may
    // destroy the object: a failure then names it by the name it was given.
    const tarvoui::Watched<tarvoui::BaseObject> watched(object);
    const auto objectName = [&](bool full) -> ystr {
        if (watched)
            return full ? watched->getFullName() : ystr(watched->getName());
        return tarvolua::objectNameArg(L, 1, "Object");
    };
    bool known = false;
    LuaInterface::guard(
        L,
        [&] {
            return "Error while setting object property '" + name + ": " + text() + "' to object '" +
                   objectName(false) + "'.\n";
        },
        [&] {
            if (numeric) {
                const double number = type == LUA_TBOOLEAN ? (lua_toboolean(L, 3) ? 1.0 : 0.0) : lua_tonumber(L, 3);
                if (object->setNumberProperty(name, number)) {
                    known = true;
                    return 0;
                }
                const ystr end = intEndDigits(number);
                if (!end.empty() && takesWholeNumbers(*object, name)) {
                    known = object->setProperty(name, end);
                    return 0;
                }
            }
            known = object->setProperty(name, text());
            return 0;
        });
    if (!known)
        raiseError(L, "setObjectProperty failed, property '" + name + "' doesn't exist in object " +
                          objectName(true));
    return 0;
}

int getProperties(lua_State* L)
{
    const auto descriptions = getObjectArg(L, 1)->getPropertyDescriptions();
    lua_newtable(L);
    int index = 0;
    for (const tarvoui::PropertyDescription& description : descriptions) {
        if (description.type == tarvoui::PropertyDescription::Vec2)
            continue;
        LuaInterface::pushString(L, description.name);
        lua_rawseti(L, -2, ++index);
    }
    return 1;
}

int getBoundingRect(lua_State* L)
{
    const auto objects = getGeometryArgs(L, "object.getBoundingRect");
    const vtypes::Rectangle rect = objects.first->getBoundingRect(objects.second);
    lua_newtable(L);
    setNumberField(L, "x", rect.x);
    setNumberField(L, "y", rect.y);
    setNumberField(L, "w", rect.w);
    setNumberField(L, "h", rect.h);
    return 1;
}

int getDerivedScale(lua_State* L)
{
    const auto objects = getGeometryArgs(L, "object.getDerivedScale");
    const vtypes::Vector2 scale = objects.first->getDerivedScale(objects.second);
    lua_newtable(L);
    setNumberField(L, "x", scale.x);
    setNumberField(L, "y", scale.y);
    return 1;
}

int getDerivedAlpha(lua_State* L)
{
    const auto objects = getGeometryArgs(L, "object.getDerivedAlpha");
    lua_pushnumber(L, objects.first->getDerivedAlpha(objects.second));
    return 1;
}

// ---- the tree ----

// A list of references to the objects, in order.
int pushReferences(lua_State* L, const yarray<tarvoui::BaseObject*>& objects)
{
    yarray<ystr> names;
    names.reserve(objects.size());
    for (const tarvoui::BaseObject* object : objects)
        names.push_back(object->getFullName());
    lua_createtable(L, int(names.size()), 0);
    int index = 0;
    for (const ystr& name : names) {
        LuaInterface::pushReference(L, name);
        lua_rawseti(L, -2, ++index);
    }
    return 1;
}

int children(lua_State* L)
{
    return pushReferences(L, getObjectArg(L, 1)->getChildren());
}

int childrenObjects(lua_State* L)
{
    const tarvoui::BaseObject* object = getObjectArg(L, 1);
    return pushReferences(L, yarray<tarvoui::BaseObject*>(object->childObjects.begin(), object->childObjects.end()));
}

int childrenAnimators(lua_State* L)
{
    const tarvoui::BaseObject* object = getObjectArg(L, 1);
    return pushReferences(L,
                          yarray<tarvoui::BaseObject*>(object->childAnimators.begin(), object->childAnimators.end()));
}

int isAncestor(lua_State* L)
{
    const ObjectPair objects = getObjectArgs(L, 1, 2);
    lua_pushboolean(L, objects.first->isDescendantOf(objects.second));
    return 1;
}

int getChildUnderPoint(lua_State* L)
{
    tarvoui::Object* object = getVisibleObjectArg(L, 1, "object.getChildUnderPoint");
    const float x = float(lua_tonumber(L, 2));
    const float y = float(lua_tonumber(L, 3));
    tarvoui::Object* found = nullptr;
    try {
        const vtypes::Rectangle box = object->getBoundingRect(nullptr);
        found = object->getChildUnderPoint(box.x + box.w * x / object->getWidth(),
                                           box.y + box.h * y / object->getHeight());
    } catch (const yktypes::exception&) {
        found = nullptr;
    }
    return pushObject(L, found);
}

// ---- animations ----

// The animated object and the numbers of an animation call: `values` values and the speed, then the
// delay (0 when absent); the table checks their count and letters. Animators are refused.
tarvoui::Object* getAnimationArgs(lua_State* L, int values, float* numbers, float& delay)
{
    tarvoui::BaseObject* object = getObjectArg(L, 1);
    auto* visible = dynamic_cast<tarvoui::Object*>(object);
    if (!visible)
        raiseError(L, "Trying to animate object type '" + object->getClassName() +
                          "', animator types cannot be animated.");
    for (int i = 0; i <= values; ++i)
        numbers[i] = float(lua_tonumber(L, i + 2));
    delay = lua_gettop(L) == values + 3 ? float(lua_tonumber(L, values + 3)) : 0.0f;
    return visible;
}

// One-value animations: the immediate form after stopping that kind, or the queued form for any
// delay other than exactly 0.
template <void (tarvoui::Object::*Stop)(), tarvoui::Animator* (tarvoui::Object::*Start)(float, float),
          tarvoui::Animator* (tarvoui::Object::*Queue)(float, float, float)>
int animate(lua_State* L)
{
    float numbers[2];
    float delay = 0.0f;
    tarvoui::Object* object = getAnimationArgs(L, 1, numbers, delay);
    if (delay == 0.0f) {
        (object->*Stop)();
        (object->*Start)(numbers[0], numbers[1]);
    } else {
        (object->*Queue)(numbers[0], numbers[1], delay);
    }
    return 0;
}

using tarvoui::Object;

int moveX(lua_State* L)
{
    return animate<&Object::stopMoveX, &Object::moveX, &Object::moveXQueue>(L);
}
int moveY(lua_State* L)
{
    return animate<&Object::stopMoveY, &Object::moveY, &Object::moveYQueue>(L);
}
int rotate(lua_State* L)
{
    return animate<&Object::stopRotate, &Object::rotate, &Object::rotateQueue>(L);
}
int resizeX(lua_State* L)
{
    return animate<&Object::stopResizeX, &Object::resizeX, &Object::resizeXQueue>(L);
}
int resizeY(lua_State* L)
{
    return animate<&Object::stopResizeY, &Object::resizeY, &Object::resizeYQueue>(L);
}
int scaleX(lua_State* L)
{
    return animate<&Object::stopScaleX, &Object::scaleX, &Object::scaleXQueue>(L);
}
int scaleY(lua_State* L)
{
    return animate<&Object::stopScaleY, &Object::scaleY, &Object::scaleYQueue>(L);
}

int fade(lua_State* L)
{
    float numbers[2];
    float delay = 0.0f;
    Object* object = getAnimationArgs(L, 1, numbers, delay);
    // Truncated, then its low byte: 300 fades to 44, -1 to 255.
    const double alpha = numbers[0];
    const float target = std::isfinite(alpha) && std::fabs(alpha) < 1e15 ? float((long long)alpha & 0xFF) : 0.0f;
    if (delay == 0.0f) {
        object->stopFadeAlpha();
        object->fadeAlpha(target, numbers[1]);
    } else {
        object->fadeAlphaQueue(target, numbers[1], delay);
    }
    return 0;
}

int move(lua_State* L)
{
    float numbers[3];
    float delay = 0.0f;
    Object* object = getAnimationArgs(L, 2, numbers, delay);
    if (delay == 0.0f) {
        object->stopMove();
        object->move(numbers[0], numbers[1], numbers[2]);
    } else {
        object->moveQueue(numbers[0], numbers[1], numbers[2], delay);
    }
    return 0;
}

int resize(lua_State* L)
{
    float numbers[3];
    float delay = 0.0f;
    Object* object = getAnimationArgs(L, 2, numbers, delay);
    if (delay == 0.0f) {
        object->stopResize();
        object->resizeX(numbers[0], numbers[2]);
        object->resizeY(numbers[1], numbers[2]);
    } else {
        object->resizeXQueue(numbers[0], numbers[2], delay);
        object->resizeYQueue(numbers[1], numbers[2], delay);
    }
    return 0;
}

int scale(lua_State* L)
{
    float numbers[2];
    float delay = 0.0f;
    Object* object = getAnimationArgs(L, 1, numbers, delay);
    if (delay == 0.0f) {
        object->stopScaleX();
        object->stopScaleY();
        object->scaleX(numbers[0], numbers[1]);
        object->scaleY(numbers[0], numbers[1]);
    } else {
        object->scaleXQueue(numbers[0], numbers[1], delay);
        object->scaleYQueue(numbers[0], numbers[1], delay);
    }
    return 0;
}

int isAnimated(lua_State* L)
{
    lua_pushboolean(L, getObjectArg(L, 1)->isAnimated());
    return 1;
}

// ---- events and focus ----

int assignEvent(lua_State* L)
{
    const int count = lua_gettop(L);
    if (count < 2)
        raiseError(L, ystr::format("object.assignEvent() expecting at least 2 arguments, got %d", count));
    // The names and the values are read, and the function's references made, before the object is looked
    // up: each allocates, and game code run there (a finalizer) may destroy any object.
    ystr eventName = "Click";
    int codeIndex = 2;
    const int secondType = lua_type(L, 2);
    if ((secondType == LUA_TSTRING || secondType == LUA_TNUMBER) && count != 2) {
        eventName = toString(L, 2);
        codeIndex = 3;
    }
    const int codeType = lua_type(L, codeIndex);
    const bool isCode = codeType == LUA_TSTRING || codeType == LUA_TNUMBER;
    ystr code;
    if (isCode)
        code = toString(L, count);
    // Owns the references until the object takes the event over, so that an error drops them.
    std::unique_ptr<tarvoui::Event> event;
    if (codeType == LUA_TFUNCTION) {
        // The values after the function, captured now, in argument order.
        yarray<int> argumentRefs(std::size_t(count - codeIndex), LUA_NOREF);
        for (int i = count; i > codeIndex; --i) {
            lua_pushvalue(L, i);
            argumentRefs[std::size_t(i - codeIndex - 1)] = luaL_ref(L, LUA_REGISTRYINDEX);
        }
        lua_pushvalue(L, codeIndex);
        const int functionRef = luaL_ref(L, LUA_REGISTRYINDEX);
        event.reset(new LuaInterface::LuaFunctionCallbackEvent(functionRef, argumentRefs));
    }
    tarvoui::BaseObject* object = getObjectArg(L, 1);
    if (isCode) {
        Scene* scene = object->getDataset() && object->getDataset()->getName() == "ui" ? nullptr : activeScene();
        event.reset(new LuaInterface::LuaCallbackEvent(code, scene));
    } else if (!event) {
        raiseError(L, ystr("object.assignEvent() expects either code as a string or a function with arguments, "
                           "got ") +
                          (codeType == LUA_TNONE ? "no value" : lua_typename(L, codeType)));
    }
    object->registerEvent(eventName, event.release());
    return 0;
}

int triggerEvent(lua_State* L)
{
    const ystr event = toString(L, 2);
    getObjectArg(L, 1)->triggerEvent(event, nullptr);
    return 0;
}

int setFocus(lua_State* L)
{
    tarvoui::Object* object = getVisibleObjectArg(L, 1, "object.setFocus");
    tarvoui::Dataset* dataset = object->getDataset();
    if (!dataset)
        raiseError(L, "object.setFocus(): '" + object->getFullName() + "' belongs to no dataset.");
    if (auto* editBox = dynamic_cast<tarvoui::EditBox*>(object))
        editBox->setFocused(true);
    else
        dataset->setFocusedObject(object);
    // One focus in the whole interface: every other dataset loses its own.
    for (const auto& entry : tarvoui::getDatasets())
        if (entry.second != dataset && entry.second->getFocusedObject())
            entry.second->removeFocus();
    return 0;
}

int getFocusedObject(lua_State* L)
{
    Chapter* sceneChapter = activeScene() ? activeScene()->getChapter() : nullptr;
    if (sceneChapter && sceneChapter->getFocusedObject())
        return pushObject(L, sceneChapter->getFocusedObject());
    Chapter* interface = ui() ? ui()->getDataset() : nullptr;
    if (interface && interface->getFocusedObject())
        return pushObject(L, interface->getFocusedObject());
    lua_pushnil(L);
    return 1;
}

} // namespace luaobject
} // namespace

tarvoui::BaseObject* LuaInterface::findObject(lua_State* L, const ystr& name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == ystr::npos) {
        if (!activeScene())
            raiseError(L, "Unable to get scene object '" + name + "', there's no active scene.");
        if (!activeScene()->getChapter())
            raiseError(L, "Unable to get scene object '" + name + "', active scene's dataset isn't initialised.");
        if (tarvoui::BaseObject* object = tarvolua::findInDataset(activeScene()->getChapter(), name))
            return object;
        raiseError(L, ystr::format("Scene object '%s' not found.", name.c_str()));
    }
    const ystr datasetName = name.substr(0, int(dot));
    const ystr objectName = name.substr(int(dot) + 1);
    ystr failure;
    tarvoui::Dataset* dataset = tarvolua::findDataset(datasetName, failure);
    if (!dataset)
        raiseError(L, "Unable to get scene object '" + name + "', " + failure);
    if (tarvoui::BaseObject* object = tarvolua::findInDataset(dataset, objectName))
        return object;
    raiseError(L, "Object '" + objectName + "' not found in '" + dataset->getName() + "' dataset.");
}

namespace {
namespace luaobject {

// The names scripts used and the objects they found, kept on the C++ side: remembering a name
// allocates nothing in Lua, so no game code runs between finding an object and handing it back. A name
// is keyed by where its Lua string keeps its text (strings are interned: the same name read again is
// the same string while it lives), and its text is kept to tell a string made anew where a freed one
// was. The names answer for the registries' names count and the active chapter they were found under
// (NamesMark): once either moves, all are forgotten at once (their slots belong to a past generation).
// One table for the program: a name finds the same object whichever interpreter reads it, and scripts
// run on the interpreter's thread only.
class ResolvedNames {
public:
    // The object remembered for the name (the text of a Lua string), or null.
    tarvoui::BaseObject* find(std::string_view name)
    {
        if (slots_.empty() || mark_.moved())
            return nullptr;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = slotOf(name.data()); slots_[i].generation == generation_; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (slot.key == name.data())
                return slot.name == name ? slot.object : nullptr;
        }
        return nullptr;
    }
    // Remembers the object found for the name now.
    void remember(std::string_view name, tarvoui::BaseObject* object)
    {
        if (mark_.moved() || count_ >= kMostNames)
            forget();
        if (2 * (count_ + 1) > slots_.size())
            grow();
        place(name.data(), name, object);
    }

private:
    // Enough for every object of a few chapters; past it the names start afresh.
    static constexpr std::size_t kMostNames = 1 << 14;

    // One cache line each: a look-up reads one line a slot.
    struct alignas(64) Slot {
        const char* key = nullptr;
        tarvoui::BaseObject* object = nullptr;
        std::uint64_t generation = 0; // a slot of a past generation is free
        std::string name;
    };

    std::size_t slotOf(const char* key) const
    {
        return std::size_t((std::uint64_t(reinterpret_cast<std::uintptr_t>(key)) * 0x9E3779B97F4A7C15ull) >> 32) &
               (slots_.size() - 1);
    }

    void forget()
    {
        ++generation_;
        count_ = 0;
        mark_ = NamesMark();
    }

    // At most half the slots in use, so that a look-up meets a free one soon.
    void grow()
    {
        std::vector<Slot> old(std::max<std::size_t>(64, 2 * slots_.size()));
        old.swap(slots_);
        count_ = 0;
        for (Slot& slot : old)
            if (slot.generation == generation_)
                place(slot.key, slot.name, slot.object);
    }

    void place(const char* key, std::string_view name, tarvoui::BaseObject* object)
    {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = slotOf(key);
        while (slots_[i].generation == generation_ && slots_[i].key != key)
            i = (i + 1) & mask;
        Slot& slot = slots_[i];
        if (slot.generation != generation_)
            ++count_;
        slot.key = key;
        slot.object = object;
        slot.generation = generation_;
        slot.name.assign(name.data(), name.size());
    }

    std::vector<Slot> slots_;
    std::size_t count_ = 0;
    std::uint64_t generation_ = 1;
    NamesMark mark_;
};

ResolvedNames& resolvedNames()
{
    static ResolvedNames names;
    return names;
}

// Pushes, as a Lua string, the name the argument at `index` (absolute) gives: the string itself, a
// reference's "__name" read raw, else what objectNameArg makes of it (raising for what names nothing).
void pushObjectName(lua_State* L, int index)
{
    const int type = lua_type(L, index);
    if (type == LUA_TSTRING) {
        lua_pushvalue(L, index);
        return;
    }
    if (type == LUA_TTABLE) {
        lua_pushliteral(L, "__name");
        lua_rawget(L, index);
        if (lua_type(L, -1) == LUA_TSTRING)
            return;
        lua_pop(L, 1);
    }
    LuaInterface::pushString(L, tarvolua::objectNameArg(L, index, "Object"));
}

// The object of the name (a Lua string) at `index`, found anew. Lua allocates nothing unless it raises.
tarvoui::BaseObject* findNamed(lua_State* L, int index)
{
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return LuaInterface::findObject(L, LuaInterface::checkName(L, ystr(std::string(text, length))));
}

// The objects the arguments at `indexes` name (one or two): the names first (a reference's field, a
// number's text), which may allocate and so run game code (a finalizer may destroy an object or take
// its name), then the objects, each from the resolved names or found anew and remembered, which
// allocates nothing in Lua. So what is found is found after every allocation of the look-up. The
// caller uses the objects before its own next allocation, or finds them again after it.
void findObjectArgs(lua_State* L, const int* indexes, int count, tarvoui::BaseObject** found)
{
    int arguments[2];
    for (int i = 0; i < count; ++i) {
        arguments[i] = indexes[i];
        if (arguments[i] < 0 && arguments[i] > LUA_REGISTRYINDEX)
            arguments[i] = lua_gettop(L) + arguments[i] + 1;
    }
    const int top = lua_gettop(L);
    if (!lua_checkstack(L, count + 2)) {
        // No room for the names: each is read as text, then every object found anew.
        ystr names[2];
        for (int i = 0; i < count; ++i)
            names[i] = LuaInterface::checkName(L, tarvolua::objectNameArg(L, arguments[i], "Object"));
        for (int i = 0; i < count; ++i)
            found[i] = LuaInterface::findObject(L, names[i]);
        return;
    }
    for (int i = 0; i < count; ++i)
        pushObjectName(L, arguments[i]);
    ResolvedNames& resolved = resolvedNames();
    for (int i = 0; i < count; ++i) {
        size_t length = 0;
        const char* text = lua_tolstring(L, top + 1 + i, &length);
        found[i] = resolved.find(std::string_view(text, length));
        if (!found[i]) {
            found[i] = findNamed(L, top + 1 + i);
            resolved.remember(std::string_view(text, length), found[i]);
        }
    }
    lua_settop(L, top);
}

} // namespace luaobject
} // namespace

tarvoui::BaseObject* LuaInterface::getObjectArg(lua_State* L, int index)
{
    tarvoui::BaseObject* object = nullptr;
    luaobject::findObjectArgs(L, &index, 1, &object);
    return object;
}

std::pair<tarvoui::BaseObject*, tarvoui::BaseObject*> LuaInterface::getObjectArgs(lua_State* L, int first, int second)
{
    const int indexes[2] = {first, second};
    tarvoui::BaseObject* objects[2] = {nullptr, nullptr};
    luaobject::findObjectArgs(L, indexes, 2, objects);
    return {objects[0], objects[1]};
}

float LuaInterface::customAnimatorFunction(tarvoui::Animator* animator, float time)
{
    if (animator->events.empty())
        return luaobject::customFunctionFailed(
            "Animator with custom Lua function needs to have one event assigned: " + animator->getName(), 107);
    const ystr& function = animator->events.begin()->first;
    // The function is looked up by name, never spliced in as code: a global one for the interface
    // chapter, one of the active scene's table otherwise.
    ystr callee;
    if (animator->getDataset() && animator->getDataset()->getName() == "ui") {
        callee = "_G[" + stringLiteral(function) + "]";
    } else if (activeScene() && activeScene()->getChapter()) {
        callee = sceneTablePath(activeScene()->getChapter()->getName(), activeScene()->getName()) + "[" +
                 stringLiteral(function) + "]";
    } else {
        return luaobject::customFunctionFailed("Custom animator function '" + function + "' of " +
                                                   animator->getFullName() + " has no active scene to run in",
                                               107);
    }
    const ystr code =
        "return " + callee + "(" + stringLiteral(animator->getFullName()) + ", " + numberLiteral(time) + ")";
    yarray<ystr> results;
    try {
        executeWithResults(code, "", results, "");
    } catch (const yktypes::exception& e) {
        if (bindingsState().creatingAnimator)
            throw;
        return luaobject::customFunctionFailed(e.getMessage(), 113);
    }
    if (results.size() != 1)
        return luaobject::customFunctionFailed(
            "Custom animator function must return exactly one value!, animator: " + animator->getName(), 113);
    return results[0].toFloat();
}

namespace {
namespace luaobject {

using tarvolua::anyArguments;
using tarvolua::argumentRange;
using tarvolua::arguments;
using tarvolua::noArguments;

// The namespace's script functions: name, function, the argument check run before it, what it does.
const tarvolua::Function scriptFunctions[] = {
    {"object.create", create, arguments(4, "ssot", "type, name, parent, {x=, y=, w=, h=, property=, ...}"),
     "makes an object or animator of a type under a parent (nil: the scene's root), named (\"\": a new name)"},
    {"object.assignEvent", assignEvent, anyArguments("object, [event], code or function, ..."),
     "sets the code, or the function called with the further values, an event of an object runs (\"Click\" when "
     "not named)"},
    {"object.destroy", destroy, arguments(1, "o", "object"), "removes an object and its children"},
    {"object.destroyChildren", destroyChildren, arguments(1, "o", "object"), "removes an object's children"},
    {"object.isAnimated", isAnimated, arguments(1, "o", "object"), "whether an object or animator runs an animation"},
    {"object.setProperty", setProperty, arguments(3, "os?", "object, property, value"),
     "sets a property of an object (a boolean as 1 or 0)"},
    {"object.getProperty", getProperty, arguments(2, "os", "object, property"),
     "a property of an object, as its declared type; also \"parent\", \"type\" and the \"derived_\" values"},
    {"object.getProperties", getProperties, arguments(1, "o", "object"), "the names of an object's properties"},
    {"object.getBoundingRect", getBoundingRect, argumentRange(1, 2, "oo", "object, ancestor"),
     "an object's rectangle {x, y, w, h}, in the window's space or an ancestor's"},
    {"object.getDerivedScale", getDerivedScale, argumentRange(1, 2, "oo", "object, ancestor"),
     "an object's scale {x, y} with its parents', up to the window or an ancestor"},
    {"object.getDerivedAlpha", getDerivedAlpha, argumentRange(1, 2, "oo", "object, ancestor"),
     "an object's alpha 0-255 with its parents', up to the window or an ancestor"},
    {"object.moveX", moveX, argumentRange(3, 4, "onnn", "object, x, speed, delay s"),
     "moves an object horizontally"},
    {"object.moveY", moveY, argumentRange(3, 4, "onnn", "object, y, speed, delay s"), "moves an object vertically"},
    {"object.move", move, argumentRange(4, 5, "onnnn", "object, x, y, speed, delay s"), "moves an object"},
    {"object.fade", fade, argumentRange(3, 4, "onnn", "object, alpha 0-255, speed, delay s"),
     "fades an object's alpha"},
    {"object.getFocusedObject", getFocusedObject, noArguments(),
     "the focused object of the scene, else of the interface"},
    {"object.setFocus", setFocus, arguments(1, "o", "object"), "focuses an object"},
    {"object.triggerEvent", triggerEvent, arguments(2, "os", "object, event"),
     "runs an event of an object, at its next event processing"},
    {"object.rotate", rotate, argumentRange(3, 4, "onnn", "object, angle deg, speed, delay s"),
     "rotates an object"},
    {"object.resizeX", resizeX, argumentRange(3, 4, "onnn", "object, w, speed, delay s"), "changes an object's width"},
    {"object.resizeY", resizeY, argumentRange(3, 4, "onnn", "object, h, speed, delay s"),
     "changes an object's height"},
    {"object.resize", resize, argumentRange(4, 5, "onnnn", "object, w, h, speed, delay s"),
     "changes an object's size"},
    {"object.scaleX", scaleX, argumentRange(3, 4, "onnn", "object, scale, speed, delay s"),
     "changes an object's horizontal scale"},
    {"object.scaleY", scaleY, argumentRange(3, 4, "onnn", "object, scale, speed, delay s"),
     "changes an object's vertical scale"},
    {"object.scale", scale, argumentRange(3, 4, "onnn", "object, scale, speed, delay s"),
     "changes an object's scale on both axes"},
    {"object.exists", exists, arguments(1, "?", "object"), "whether an object or animator of that name exists"},
    // Names and references both: the check letter for objects, which, like "s", lets nil through to the
    // conversion's own text.
    {"object.getObject", getObject, arguments(1, "o", "object"), "a reference to an object"},
    {"object.children", children, arguments(1, "o", "object"), "references to an object's children"},
    // Checked as "object.childrenObejcts", the name its errors have always shown: kept on purpose.
    {"object.childrenObjects", childrenObjects, arguments(1, "o", "object").reportedAs("object.childrenObejcts"),
     "references to an object's child objects"},
    {"object.childrenAnimators", childrenAnimators, arguments(1, "o", "object"),
     "references to an object's animators"},
    // Checked as "isAncestor", the name its errors have always shown: kept on purpose.
    {"object.isAncestor", isAncestor, arguments(2, "oo", "object, ancestor").reportedAs("isAncestor"),
     "whether the ancestor is above the object"},
    {"object.getChildUnderPoint", getChildUnderPoint, arguments(3, "onn", "object, x, y"),
     "the topmost child of an object under a point of its own space (0 to w, 0 to h)"},
    {"object.___index", index, anyArguments("reference, key"),
     "references' __index: a property, else a function of object", kIndexTexts},
    {"object.___serialize", serialize, anyArguments("object"), "references' __serialize: the full name"},
};

} // namespace luaobject
} // namespace

void LuaInterface::registerObjectFunctions()
{
    registerFunctions(luaobject::scriptFunctions);
    execute(luaState(),
            "__object__metatable = { __index = object.___index, __newindex = object.setProperty, __serialize = "
            "object.___serialize }",
            "", "");
}

} // namespace vorn

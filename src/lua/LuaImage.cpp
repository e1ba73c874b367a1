// The script namespace image: the images and textures of the chapters, made, changed, preloaded and
// destroyed at run time.

#include <memory>
#include <utility>

#include <tarvo/rendersystem.h>
#include <tarvoui/dataset.h>
#include <tarvoui/exceptions.h>
#include <tarvoui/image.h>
#include <tarvoui/object.h>
#include <tarvoui/tarvoui.h>
#include <tarvoui/texture.h>
#include <vorn/core/Chapter.h>
#include <vorn/core/Scene.h>
#include <vorn/lua/LuaInterface.h>
#include <yktypes/path.h>

namespace vorn {

namespace {
namespace luaimage {

using LuaInterface::raiseError;

// The image of a full name, or of a bare name in the active scene's chapter; raises a Lua error when
// there is none.
tarvoui::Image* findImage(lua_State* L, const ystr& name)
{
    tarvoui::Dataset* dataset = nullptr;
    ystr failure;
    const std::size_t dot = name.find('.');
    if (dot == ystr::npos) {
        if (!activeScene() || !activeScene()->getChapter())
            raiseError(L, "Failed fetching image '" + name +
                              "', dataset prefix wasn't given and the active scene is not set yet");
        dataset = activeScene()->getChapter();
    } else {
        const ystr datasetName = name.substr(0, int(dot));
        try {
            dataset = tarvoui::getDataset(datasetName);
        } catch (const yktypes::exception&) {
            failure = "Failed fetching image '" + name + "', dataset '" + datasetName + "' not found!";
        }
        if (!dataset)
            raiseError(L, failure);
    }
    // A missing image throws the framework's text, which the guard raises.
    return dataset->getImage(name);
}

tarvoui::CompositeImage* asComposite(lua_State* L, tarvoui::Image* image, const char* access)
{
    auto* composite = dynamic_cast<tarvoui::CompositeImage*>(image);
    if (!composite)
        raiseError(L, ystr("Unable to ") + access + " 'references' property on image '" + image->getFullName() +
                          "', image not a CompositeImage");
    return composite;
}

// The composite's parts as a script table {{name =, x =, y =, w =, h =}, ...}.
int pushImageReferences(lua_State* L, tarvoui::Image* image)
{
    const tarvoui::CompositeImage* composite = asComposite(L, image, "get");
    struct Read {
        ystr name;
        vtypes::Rectangle rect;
    };
    yarray<Read> parts;
    for (const tarvoui::CompositeImage::Part& part : composite->getParts())
        // A part whose image was deleted (its dataset unloaded) draws nothing: it reads as "null".
        parts.push_back({part.image ? part.image->getName() : ystr("null"), part.rect});
    lua_createtable(L, int(parts.size()), 0);
    int index = 0;
    for (const Read& part : parts) {
        lua_createtable(L, 0, 5);
        LuaInterface::pushString(L, part.name);
        lua_setfield(L, -2, "name");
        LuaInterface::pushFloat(L, part.rect.x);
        lua_setfield(L, -2, "x");
        LuaInterface::pushFloat(L, part.rect.y);
        lua_setfield(L, -2, "y");
        LuaInterface::pushFloat(L, part.rect.w);
        lua_setfield(L, -2, "w");
        LuaInterface::pushFloat(L, part.rect.h);
        lua_setfield(L, -2, "h");
        lua_rawseti(L, -2, ++index);
    }
    return 1;
}

// Whether drawing `image` would draw `composite` (a composite drawn inside itself never ends). Nesting
// deeper than any drawing could sensibly go counts as a cycle too.
bool draws(const tarvoui::Image* image, const tarvoui::CompositeImage* composite, int depth = 0)
{
    if (image == composite || depth > 64)
        return true;
    const auto* inner = dynamic_cast<const tarvoui::CompositeImage*>(image);
    if (!inner)
        return false;
    for (const tarvoui::CompositeImage::Part& part : inner->getParts())
        if (part.image && draws(part.image, composite, depth + 1))
            return true;
    return false;
}

// Replaces the composite's parts by those of the table at `index`. A failure part-way keeps the parts
// appended before it. The composite is `made` (an image being made, which no script reaches yet) or,
// when that is null, the image of the full name `fullName`. Reading a part allocates, and game code run
// there (a finalizer) may destroy any image or change any composite: the composite and the part are
// found again, and the part checked again, after each part's reading.
void setImageReferences(lua_State* L, const ystr& fullName, tarvoui::Image* made, int index)
{
    if (index < 0)
        index = lua_gettop(L) + index + 1;
    const auto composite = [&] { return asComposite(L, made ? made : findImage(L, fullName), "set"); };
    // The part of that full name, refused when it would draw the composite.
    const auto drawablePart = [&](const ystr& partName) {
        tarvoui::Image* part = findImage(L, partName);
        if (draws(part, composite()))
            raiseError(L, "Unable to set 'references' property on image '" + fullName + "', part '" + partName +
                              "' would draw the image inside itself");
        return part;
    };
    composite();
    if (!lua_istable(L, index))
        raiseError(L, "Unable to set 'references' property on image '" + fullName +
                          "', a table of parts expected, got " + lua_typename(L, lua_type(L, index)));
    composite()->clearParts();
    lua_pushnil(L);
    while (lua_next(L, index)) {
        if (!lua_istable(L, -1))
            raiseError(L, "Unable to set 'references' property on image '" + fullName + "', a part is a " +
                              lua_typename(L, lua_type(L, -1)) + ", expected table");
        const ystr name = LuaInterface::getTableString(L, lua_gettop(L), "image");
        const ystr partName = findImage(L, name)->getFullName();
        drawablePart(partName);
        const float x = LuaInterface::getTableFloat(L, "x");
        const float y = LuaInterface::getTableFloat(L, "y");
        const float w = LuaInterface::getTableFloat(L, "w");
        const float h = LuaInterface::getTableFloat(L, "h");
        tarvoui::Image* part = drawablePart(partName);
        composite()->addPart(part, vtypes::Rectangle(x, y, w, h));
        lua_pop(L, 1);
    }
}

// A Lua error naming the first registered object of any dataset that shows the image, or the first
// composite that has it as a part.
void refuseImageInUse(lua_State* L, tarvoui::Image* image)
{
    for (const auto& dataset : tarvoui::datasets) {
        for (const auto& entry : dataset.second->getObjects()) {
            tarvoui::Object* object = entry.second;
            if (object && object->getUsedImages().contains(image))
                raiseError(L, ystr::format("Error destroying image '%s', another object is using it: %s",
                                           image->getFullName().c_str(), object->getFullName().c_str()));
        }
        for (const auto& entry : dataset.second->getImages()) {
            const auto* composite = dynamic_cast<const tarvoui::CompositeImage*>(entry.second);
            if (!composite)
                continue;
            for (const tarvoui::CompositeImage::Part& part : composite->getParts())
                if (part.image == image)
                    raiseError(L, "Error destroying image '" + image->getFullName() + "', composite image '" +
                                      composite->getFullName() + "' uses it as a part");
        }
    }
}

// A Lua error naming the first image of any dataset that shows the texture.
void refuseTextureInUse(lua_State* L, tarvoui::Texture* texture)
{
    for (const auto& dataset : tarvoui::datasets)
        for (const auto& entry : dataset.second->getImages())
            if (entry.second && entry.second->getTexture() == texture)
                raiseError(L, "Error destroying texture '" + texture->getFilename() + "', image '" +
                                  entry.second->getFullName() + "' is using it");
}

// Registers the image in the chapter, which owns it from then on; a refused one is deleted and the
// refusal reaches the guard.
void registerImage(Chapter* chapter, std::unique_ptr<tarvoui::Image> image)
{
    chapter->registerImage(image.get());
    image.release();
}

// The functions below read their arguments first and look the chapter, image or texture up last: turning
// a value into text allocates, and game code run there (a finalizer) may destroy any image or texture.

int getProperty(lua_State* L)
{
    const ystr name = LuaInterface::toString(L, 1);
    const ystr property = LuaInterface::toString(L, 2);
    tarvoui::Image* image = findImage(L, name);
    if (property == "references")
        return pushImageReferences(L, image);
    for (const tarvoui::PropertyDescription& description : image->getPropertyDescriptions())
        if (description.name == property)
            return LuaInterface::pushPropertyValue(L, image->getProperty(property), description);
    raiseError(L, "Image '" + image->getFullName() + "' has no property named: " + property);
}

int setProperty(lua_State* L)
{
    const ystr name = luaL_checkstring(L, 1);
    const ystr property = LuaInterface::toString(L, 2);
    if (property == "references") {
        setImageReferences(L, findImage(L, name)->getFullName(), nullptr, 3);
        return 0;
    }
    const ystr value = LuaInterface::toString(L, 3);
    // Names the image does not know are ignored.
    findImage(L, name)->setProperty(property, value);
    return 0;
}

// "/..." (and, for textures named in Windows form, "C:...") is absolute.
bool isAbsoluteForCreate(const ystr& path)
{
    return path.startsWith("/") || (path.size() > 3 && path[1] == ':');
}

bool isAbsoluteForLookup(const ystr& path)
{
    return path.startsWith("/") || (path.size() > 3 && path[2] == '\\');
}

int createTexture(lua_State* L)
{
    const ystr datasetName = LuaInterface::toString(L, 1);
    const ystr path = LuaInterface::toString(L, 2);
    Chapter* chapter = LuaInterface::getChapter(L, datasetName);
    const bool absolute = isAbsoluteForCreate(path);
    const ystr full = yktypes::Dir::normalize(absolute ? path : chapter->getFolder() + "/" + path);
    if (!tarvo::renderSystem)
        raiseError(L, "Unable to create texture '" + full + "', there is no render system");
    // A file anywhere is read in the background and unloaded when idle; a file of the game's data is
    // read on first use.
    tarvo::Texture* platformTexture =
        absolute ? tarvo::renderSystem->createTexture(false, full, tarvo::Texture::Async)
                 : tarvo::renderSystem->createTexture(true, full, tarvo::Texture::OnDemand);
    if (!platformTexture)
        raiseError(L, "Unable to create texture, '" + full + "' not found");
    const ystr name = platformTexture->getFilename();
    // A refused texture is deleted and the refusal reaches the guard.
    std::unique_ptr<tarvoui::Texture> texture(new tarvoui::Texture(name, platformTexture, absolute));
    chapter->registerTexture(texture.get());
    texture.release();
    return LuaInterface::pushString(L, name);
}

int exists(lua_State* L)
{
    const ystr datasetName = luaL_checkstring(L, 1);
    const ystr name = LuaInterface::toString(L, 2);
    lua_pushboolean(L, LuaInterface::getChapter(L, datasetName)->hasImage(name));
    return 1;
}

int textureExists(lua_State* L)
{
    const ystr datasetName = LuaInterface::toString(L, 1);
    const ystr path = LuaInterface::toString(L, 2);
    Chapter* chapter = LuaInterface::getChapter(L, datasetName);
    const ystr key = isAbsoluteForLookup(path) ? path : chapter->getFolder() + "/" + path;
    lua_pushboolean(L, chapter->getTextures().count(key) != 0);
    return 1;
}

// The keys of the table form that make the image; every other key sets a property.
bool isConstructionKey(const ystr& key)
{
    static const char* const keys[] = {"x", "y", "w", "h", "name", "type", "dataset", "texture"};
    for (const char* known : keys)
        if (key == known)
            return true;
    return false;
}

// The entries of the table at argument 1 that set something once the image is made (every key but the
// construction keys), each with its key's text, taken before anything is read or held: turning a key
// that is neither a string nor a number into text (valueToString) may call its __tostring, game code
// that could destroy the texture or a part the image is about to take. The keys are converted on a copy
// of the entries, pushed as {key, value, ...}, which the game cannot change meanwhile; the positions
// returned are those of its values.
yarray<std::pair<int, ystr>> takeSettingEntries(lua_State* L)
{
    lua_newtable(L);
    const int copy = lua_gettop(L);
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, 1)) {
        lua_pushvalue(L, -2);
        lua_rawseti(L, copy, ++count);
        lua_rawseti(L, copy, ++count);
    }
    yarray<std::pair<int, ystr>> entries;
    for (int i = 1; i < count; i += 2) {
        lua_rawgeti(L, copy, i);
        const int keyType = lua_type(L, -1);
        const ystr key = keyType == LUA_TSTRING || keyType == LUA_TNUMBER ? LuaInterface::detail::copyText(L, -1)
                                                                          : LuaInterface::valueToString(L, -1);
        lua_pop(L, 1);
        if (!isConstructionKey(key))
            entries.push_back({i + 1, key});
    }
    return entries;
}

int createFromTable(lua_State* L)
{
    lua_settop(L, 1);
    const yarray<std::pair<int, ystr>> entries = takeSettingEntries(L);
    const int copy = lua_gettop(L);
    const ystr type = LuaInterface::getTableStringDefault(L, "type", "Image");
    const ystr datasetName = LuaInterface::getTableString(L, 1, "dataset");
    const ystr name = LuaInterface::getTableString(L, 1, "name");
    LuaInterface::getChapter(L, datasetName);
    const ystr textureName = LuaInterface::getTableStringDefault(L, "texture", "");
    const vtypes::Rectangle rect(LuaInterface::getTableFloatDefault(L, "x", 0.0f),
                                 LuaInterface::getTableFloatDefault(L, "y", 0.0f),
                                 LuaInterface::getTableFloatDefault(L, "w", 0.0f),
                                 LuaInterface::getTableFloatDefault(L, "h", 0.0f));
    if (type != "Image" && type != "CompositeImage" && type != "TiledImage")
        raiseError(L, "image.create: unknown image type '" + type +
                          "', expected 'Image', 'CompositeImage' or 'TiledImage'");
    // A missing texture is refused here, before the values are read; it is taken once they are.
    if (!textureName.empty())
        LuaInterface::getChapter(L, datasetName)->getTexture(textureName);

    // The values as text, before the texture is taken: turning them into text allocates, and game code
    // run there (a finalizer) may destroy it. The parts of a composite, which holds no texture, are read
    // as the image takes them.
    yarray<ystr> texts(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].second == "references")
            continue;
        lua_rawgeti(L, copy, entries[i].first);
        texts[i] = LuaInterface::toString(L, lua_gettop(L));
        lua_pop(L, 1);
    }

    Chapter* chapter = LuaInterface::getChapter(L, datasetName);
    tarvoui::Texture* texture = textureName.empty() ? nullptr : chapter->getTexture(textureName);
    std::unique_ptr<tarvoui::Image> image;
    if (type == "Image")
        image.reset(new tarvoui::Image(texture, name, rect));
    else if (type == "CompositeImage")
        image.reset(new tarvoui::CompositeImage(name, rect.w, rect.h));
    else
        image.reset(new tarvoui::TiledImage(texture, name, rect, 0.0f, 0.0f));

    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].second != "references") {
            image->setProperty(entries[i].second, texts[i]);
            continue;
        }
        lua_rawgeti(L, copy, entries[i].first);
        setImageReferences(L, image->getFullName(), image.get(), lua_gettop(L));
        lua_pop(L, 1);
    }
    registerImage(LuaInterface::getChapter(L, datasetName), std::move(image));
    return LuaInterface::pushString(L, name);
}

// The positional form's arguments, as the reference shows them.
#define IMAGE_CREATE_ARGUMENTS "dataset, texture, name, x, y, w, h"

int create(lua_State* L)
{
    if (lua_gettop(L) == 0)
        raiseError(L, "image.create expects at least 1 argument");
    if (lua_istable(L, 1))
        return createFromTable(L);
    luaAssertCallArgs(L, 7, "image.create", "sssnnnn");
    const ystr datasetName = LuaInterface::toString(L, 1);
    const ystr textureName = LuaInterface::toString(L, 2);
    const ystr name = LuaInterface::toString(L, 3);
    const vtypes::Rectangle rect(float(lua_tonumber(L, 4)), float(lua_tonumber(L, 5)), float(lua_tonumber(L, 6)),
                                 float(lua_tonumber(L, 7)));
    Chapter* chapter = LuaInterface::getChapter(L, datasetName);
    tarvoui::Texture* texture = chapter->getTexture(textureName);
    registerImage(chapter, std::unique_ptr<tarvoui::Image>(new tarvoui::Image(texture, name, rect)));
    return LuaInterface::pushString(L, name);
}

int destroy(lua_State* L)
{
    const ystr datasetName = LuaInterface::toString(L, 1);
    const ystr name = LuaInterface::toString(L, 2);
    Chapter* chapter = LuaInterface::getChapter(L, datasetName);
    tarvoui::Image* image = chapter->getImage(name);
    refuseImageInUse(L, image);
    // Throws, keeping the image, when it is not this chapter's own (the null image, another's).
    chapter->unregisterImage(image);
    delete image;
    return 0;
}

int destroyTexture(lua_State* L)
{
    const ystr datasetName = LuaInterface::toString(L, 1);
    const ystr name = LuaInterface::toString(L, 2);
    Chapter* chapter = LuaInterface::getChapter(L, datasetName);
    tarvoui::Texture* texture = chapter->getTexture(name);
    refuseTextureInUse(L, texture);
    chapter->unregisterTexture(texture);
    delete texture;
    return 0;
}

int preload(lua_State* L)
{
    const ystr datasetName = LuaInterface::toString(L, 1);
    const ystr name = LuaInterface::toString(L, 2);
    tarvoui::Image* image = LuaInterface::getChapter(L, datasetName)->getImage(name);
    // A composite or the null image has nothing to load. The texture queues itself and its group,
    // each only when it is neither in memory, decoded nor queued already.
    if (tarvoui::Texture* texture = image->getTexture())
        texture->loadAsync(false);
    return 0;
}

using tarvolua::anyArguments;
using tarvolua::argumentRange;
using tarvolua::arguments;

// The namespace's script functions: name, function, the argument check run before it, what it does.
const tarvolua::Function scriptFunctions[] = {
    {"image.getProperty", getProperty, arguments(2, "ss", "image, property"),
     "a property of an image (\"references\": a composite's parts)"},
    {"image.setProperty", setProperty, arguments(3, "ss?", "image, property, value"), "sets a property of an image"},
    {"image.createTexture", createTexture, arguments(2, "ss", "dataset, file"),
     "makes a texture from an image file (a relative path in the dataset's folder); its name"},
    {"image.exists", exists, arguments(2, "ss", "dataset, image"), "whether a dataset has an image of that name"},
    {"image.textureExists", textureExists, arguments(2, "ss", "dataset, file"),
     "whether a dataset has a texture of that file"},
    {"image.create", create,
     anyArguments("{type=, dataset=, name=, texture=, x=, y=, w=, h=, property=, ...} or " IMAGE_CREATE_ARGUMENTS),
     "makes an image of a texture's region, or with a table also a \"CompositeImage\" or \"TiledImage\"; its name"},
    {"image.destroy", destroy, arguments(2, "ss", "dataset, image"), "removes an image no object shows"},
    {"image.destroyTexture", destroyTexture, arguments(2, "ss", "dataset, texture"), "removes a texture"},
    {"image.preload", preload, arguments(2, "ss", "dataset, image"), "loads an image's texture in the background now"},
};
#undef IMAGE_CREATE_ARGUMENTS

} // namespace luaimage
} // namespace

void LuaInterface::registerImageFunctions()
{
    registerFunctions(luaimage::scriptFunctions);
}

} // namespace vorn

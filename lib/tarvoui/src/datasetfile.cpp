// The dataset file reader: textures and their images, composite images, texture groups, object trees,
// dataset includes and object includes, each element created and registered in document order.

#include "tarvoui/dataset.h"

#include "tarvoui/animator.h"
#include "tarvoui/image.h"
#include "tarvoui/object.h"
#include "tarvoui/tarvoui.h"
#include "tarvoui/texture.h"

#include <tarvo/rendersystem.h>
#include <tarvo/valuetext.h>
#include <ykxml/ykxml.h>
#include <yktypes/log.h>
#include <yktypes/path.h>
#include <yktypes/stream.h>

#include <algorithm>
#include <map>
#include <memory>

namespace tarvoui {

namespace {

using yktypes::Dir;

// readElementRect has already consumed these names, and an include's offset may have been added to
// the result, so applyAttributes must not send the raw values to a setter.
bool isRectAttribute(const ystr& name) {
    return name == "rect" || name == "position" || name == "size" || name == "x" || name == "y" || name == "w" ||
           name == "h";
}

float requiredFloat(ykxml::Node* node, const char* name) {
    // The result is dropped: this lookup is made for its own check, with false where optional
    // attributes pass true.
    node->findProperty(name, false);
    return node->getPropertyFloat(name);
}

// Every attribute but the rectangle's, in document order, to a property setter; results are ignored.
template <class Setter>
void applyAttributes(ykxml::Node* node, Setter set) {
    // Attributes the caller has already read, such as name, type or tile, still reach the setter;
    // the rectangle names alone are held back.
    for (ykxml::Property* p = node->firstProperty(); p; p = p->next()) {
        const ystr name = p->getName();
        if (!isRectAttribute(name))
            set(name, p->getValue());
    }
}

// Sorting makes a wildcard include independent of the order in which the folder is listed. The
// order matters because files are registered one after another: a later one can refer to images of
// an earlier one, and the first object registered can become the root.
yarray<ystr> sortedFiles(const ystr& folder, bool prependDir) {
    yarray<ystr> files = yktypes::ResourceDir::files(folder, prependDir);
    std::stable_sort(files.begin(), files.end());
    return files;
}

// An unknown value is an error and does not fall back to the default mode, which parseTexture
// keeps when the attribute is absent.
tarvo::Texture::LoadMode parseLoadMode(const ystr& value) {
    if (value == "immediate")
        return tarvo::Texture::Immediate;
    if (value == "on_demand")
        return tarvo::Texture::OnDemand;
    if (value == "async")
        return tarvo::Texture::Async;
    if (value == "async_on_demand")
        return tarvo::Texture::AsyncOnDemand;
    throw yktypes::exception("load_mode '" + value + "' not supported", __FILE__, __LINE__);
}

// Every element name the format defines, in whichever place.
bool isFormatElement(const ystr& name) {
    // The place is not checked: an ImageRef directly under a Texture is a known name, so
    // skipElement passes over it without a warning.
    for (const char* known : {"Texture", "Image", "CompositeImage", "ImageRef", "TextureGroup", "Object", "Animator",
                              "Include"})
        if (name == known)
            return true;
    return false;
}

// An element the format does not know is skipped, as before, but not in silence: a misspelt <Textur>
// would otherwise surface only later as a missing image.
void skipElement(ykxml::Node* node) {
    const ystr name = node->getName();
    if (!isFormatElement(name))
        yktypes::Log::warn(logTag, "Skipping unknown element <" + name + ">, in file " + node->getFilename() +
                                       ", line " + ystr(node->getRow()));
}

}  // namespace

void Dataset::parseExternalXmlNode(ykxml::Node* node) {
    // The root element of each file comes here too; only what lies below it can be unknown.
    if (node != node->getDocument()->root())
        skipElement(node);
}

// The most compact form wins: rect over everything, position over x and y, size over w and h. With
// allowNoSize a missing w or h becomes -1, so x=10, y=20, w=50 gives (10, 20, 50, -1); without it
// both are required.
vtypes::Rectangle readElementRect(ykxml::Node* node, bool allowNoSize) {
    vtypes::Rectangle rect = allowNoSize ? vtypes::Rectangle(0, 0, -1, -1) : vtypes::Rectangle();
    if (const char* text = node->findProperty("rect", true))
        return tarvo::stringToRectangle(text);
    if (const char* position = node->findProperty("position", true)) {
        const vtypes::Vector2 p = tarvo::stringToVector2(position);
        rect.x = p.x;
        rect.y = p.y;
    } else {
        rect.x = requiredFloat(node, "x");
        rect.y = requiredFloat(node, "y");
    }
    if (const char* size = node->findProperty("size", true)) {
        const vtypes::Vector2 s = tarvo::stringToVector2(size);
        rect.w = s.x;
        rect.h = s.y;
    } else if (allowNoSize) {
        rect.w = node->getPropertyFloat("w", -1.0f);
        rect.h = node->getPropertyFloat("h", -1.0f);
    } else {
        rect.w = requiredFloat(node, "w");
        rect.h = requiredFloat(node, "h");
    }
    return rect;
}

// One load's reading: the stack of files being read (a file may not include itself, however
// indirectly), the cache of object-include documents, and the dataset's folder switched per include.
class DatasetReader {
public:
    explicit DatasetReader(Dataset& dataset) : dataset(dataset) {}

    // Reads one file and those it includes; an error leaving it names the innermost file read.
    void readFile(const ystr& path, ykxml::Node* includedFrom);

private:
    void readDocument(const ystr& path, ykxml::Node* includedFrom);

    // Marks a file as being read for as long as it lives; a file already being read is refused.
    class Reading {
    public:
        // Paths are compared as plain strings, so callers normalize them first. The push comes
        // after the check because a throwing constructor gets no destructor call, and an entry
        // pushed earlier would stay on the stack. Reading the same file twice in succession is
        // allowed, since the first entry is gone by then.
        Reading(DatasetReader& reader, const ystr& path, ykxml::Node* includedFrom) : reader(reader) {
            if (std::find(reader.stack.begin(), reader.stack.end(), path) != reader.stack.end())
                throw ykxml::_XMLException("Include cycle: '" + path + "' is already being read", includedFrom,
                                           __FILE__, __LINE__);
            reader.stack.push_back(path);
        }
        // Readings are scoped locals that end in reverse order, so the last entry is this one's
        // own.
        ~Reading() { reader.stack.pop_back(); }

    private:
        DatasetReader& reader;
    };

    // Switches the dataset's folder and puts the old one back however the scope ends.
    class FolderSwitch {
    public:
        // The old folder is copied into saved before the body overwrites it. Includes nest, and a
        // Texture that follows an Include must again resolve against the folder of its own file.
        FolderSwitch(Dataset& dataset, const ystr& folder) : dataset(dataset), saved(dataset.folder) {
            dataset.folder = folder;
        }
        ~FolderSwitch() { dataset.folder = saved; }

    private:
        Dataset& dataset;
        ystr saved;
    };

    void parseInclude(const ystr& path, ykxml::Node* node);
    void parseTexture(ykxml::Node* node);
    void parseCompositeImage(ykxml::Node* node);
    void parseTextureGroup(ykxml::Node* node);
    BaseObject* parseObjectTree(ykxml::Node* node, Object* parent, const ystr& prefix, const ystr& suffix,
                                vtypes::Vector2 offset);
    void parseObjectInclude(const ystr& path, ykxml::Node* node, Object* parent, const ystr& prefix,
                            const ystr& suffix, vtypes::Vector2 offset);
    void parseObjectIncludeFile(const ystr& path, ykxml::Node* node, Object* parent, const ystr& prefix,
                                const ystr& suffix, vtypes::Vector2 offset);
    ykxml::Document* getIncludeDocument(const ystr& path);

    Dataset& dataset;
    // Dataset includes and object includes share this stack, so a cycle that passes through both
    // kinds is caught too.
    yarray<ystr> stack;
    // Keyed by normalized path. The documents live as long as the reader, so nodes taken from them
    // stay valid through the whole recursion.
    std::map<ystr, std::unique_ptr<ykxml::Document>> includeDocuments;
};

// A new reader for each call starts with an empty stack and cache. Errors pass through to load(),
// which frees what was registered since it began.
void Dataset::readFile(const ystr& path) {
    DatasetReader reader(*this);
    reader.readFile(path, nullptr);
}

void DatasetReader::readFile(const ystr& rawPath, ykxml::Node* includedFrom) {
    const ystr path = Dir::normalize(rawPath);
    try {
        readDocument(path, includedFrom);
    } catch (yktypes::exception& error) {
        // The innermost file being read is where the fault is to be mended.
        if (error.getDataFile().empty())
            error.setDataFile(path);
        // Rethrows the same exception object, so the name set above travels with it and the outer
        // readFile calls, finding one present, leave it alone.
        throw;
    }
}

void DatasetReader::readDocument(const ystr& path, ykxml::Node* includedFrom) {
    // Must come before the document is parsed, so that a cycle is refused without opening the file
    // again.
    Reading reading(*this, path, includedFrom);
    yktypes::Log::write(logTag, "Parsing dataset file: " + path, yktypes::Log::INFO);
    ykxml::Document document(path);
    ykxml::Node* root = document.root();
    dataset.parseExternalXmlNode(root);
    // Elements take effect as they are met. A CompositeImage or TextureGroup looks up its names at
    // once, so the textures and images it uses must stand earlier in this file or in an earlier
    // include.
    for (ykxml::Node* node = root->firstChild(); node; node = node->next()) {
        const ystr element = node->getName();
        if (element == "Texture")
            parseTexture(node);
        else if (element == "CompositeImage")
            parseCompositeImage(node);
        else if (element == "Object")
            parseObjectTree(node, nullptr, "", "", vtypes::Vector2());
        else if (element == "Include")
            parseInclude(Dir::joinPath(Dir::baseDir(path), node->getPropertyString("path")), node);
        else if (element == "TextureGroup")
            parseTextureGroup(node);
        else
            dataset.parseExternalXmlNode(node);
    }
}

// The path arrives already joined to the including file's folder. The node is passed along so that
// a cycle error can point at the Include element.
void DatasetReader::parseInclude(const ystr& path, ykxml::Node* node) {
    const ystr folder = Dir::normalize(Dir::baseDir(path));
    // Set before any reading, because parseTexture and object includes resolve their paths against
    // the dataset's folder.
    FolderSwitch switched(dataset, folder);
    if (path.find('*') == ystr::npos) {
        readFile(path, node);
        return;
    }
    // What is left without the star is compared with the end of each file path: '*.xml' becomes
    // '.xml'. A match that is still being read ends in the include cycle error; it is not passed
    // over.
    const ystr pattern = Dir::baseName(path).replace("*", "");
    for (const ystr& file : sortedFiles(folder, true))
        if (file.endsWith(pattern.c_str()))
            readFile(file, node);
}

void DatasetReader::parseTexture(ykxml::Node* node) {
    const ystr filename = Dir::normalize(node->getPropertyString("filename"));
    const ystr fullPath = Dir::normalize(Dir::joinPath(dataset.folder, filename));
    // Textures are registered by file name without folder, so 'a/ui.png' and 'b/ui.png' collide as
    // 'ui.png'.
    const ystr textureName = Dir::baseName(filename);
    if (dataset.textures.count(textureName))
        throw _ObjectExistsException(textureName, filename, __FILE__, __LINE__);

    const bool prefixImages = node->getPropertyBool("prefix_images", true);
    // Settings are layered: the global defaults, then dynamic_load, then managed and load_mode.
    // With dynamic_load true and managed false, the texture is unmanaged but still loads on
    // demand.
    bool managed = getManagedTexturesByDefault();
    tarvo::Texture::LoadMode loadMode = getTextureLoadModeByDefault();
    if (node->findProperty("dynamic_load", true)) {
        yktypes::Log::warn(logTag, "'dynamic_load' is deprecated. Use 'managed' and 'load_mode' instead.");
        const bool dynamic = node->getPropertyBool("dynamic_load");
        managed = dynamic;
        loadMode = dynamic ? tarvo::Texture::OnDemand : tarvo::Texture::Async;
    }
    managed = node->getPropertyBool("managed", managed);
    if (const char* mode = node->findProperty("load_mode", true))
        loadMode = parseLoadMode(mode);

    // Yields fullPath itself when no language is set or no localized file is found. The Texture
    // below is given the plain path, while the platform texture is created from the localized one.
    const ystr localized = dataset.localizeFilename(fullPath);
    // Without a render system this is null, and the load fails just as for a file that cannot be
    // opened.
    tarvo::Texture* platform = tarvo::renderSystem ? tarvo::renderSystem->createTexture(true, localized, loadMode) : nullptr;
    if (!platform)
        throw yktypes::_file_could_not_open(localized, true, __FILE__, __LINE__);
    // Held by the unique_ptr until registration, so an unsupported filter value frees the texture
    // and leaves nothing registered under its name.
    std::unique_ptr<Texture> created(new Texture(fullPath, platform, managed));
    if (const char* filter = node->findProperty("filter", true)) {
        const ystr value = filter;
        if (value == "linear")
            created->setFilter(tarvo::Texture::Linear);
        else if (value == "nearest")
            created->setFilter(tarvo::Texture::Nearest);
        else
            throw yktypes::exception("texture filter '" + value + "' not supported", __FILE__, __LINE__);
    }
    created->setAddressMode(node->getPropertyBool("wrap", false) ? tarvo::Texture::Wrap : tarvo::Texture::Clamp);
    // The plain pointer is taken before release() empties the unique_ptr; the images below need
    // it.
    Texture* texture = created.get();
    dataset.registerTexture(textureName, created.release());

    // A texture without children becomes one image that covers it and shares its name. Any child
    // element prevents this, even one that is skipped below.
    if (!node->firstChild()) {
        // Images have a table of their own, so the name may be taken here although it was free
        // among the textures.
        if (dataset.images.count(textureName))
            throw _ResourceExistsException(filename, "Texture", dataset.name, __FILE__, __LINE__);
        std::unique_ptr<Image> whole(new Image(
            texture, filename,
            vtypes::Rectangle(0, 0, static_cast<float>(texture->getWidth()), static_cast<float>(texture->getHeight()))));
        dataset.registerImage(textureName, whole.release(), "Image");
        return;
    }
    for (ykxml::Node* child = node->firstChild(); child; child = child->next()) {
        if (child->getName() != "Image") {
            skipElement(child);
            continue;
        }
        const ystr attribute = child->getPropertyString("name");
        // With texture 'ui.png' and image 'ok' the name is 'ui.png/ok', or plain 'ok' when
        // prefix_images is off. Unprefixed names must be unique across all textures of the
        // dataset.
        const ystr imageName = prefixImages ? textureName + "/" + attribute : attribute;
        if (dataset.images.count(imageName))
            throw _ResourceExistsException(imageName, "Image", dataset.name, __FILE__, __LINE__);
        const vtypes::Rectangle src = readElementRect(child, false);
        vtypes::Vector2 tile(1.0f, 1.0f);
        if (const char* text = child->findProperty("tile", true))
            tile = tarvo::stringToVector2(text);
        else
            tile = vtypes::Vector2(child->getPropertyFloat("tile_w", 1.0f), child->getPropertyFloat("tile_h", 1.0f));
        // One factor other than 1 is enough: tile_w=2 alone gives (2, 1) and a TiledImage. The
        // exact comparison works because the default is the same literal.
        std::unique_ptr<Image> image(tile.x != 1.0f || tile.y != 1.0f
                                         ? new TiledImage(texture, imageName, src, tile.x, tile.y)
                                         : new Image(texture, imageName, src));
        Image* registered = image.get();
        dataset.registerImage(imageName, image.release(), "Image");
        applyAttributes(child, [registered](const ystr& name, const ystr& value) { registered->setProperty(name, value); });
    }
}

// The image is registered after its last part, so a failing part frees it and leaves no half-built
// entry. For the same reason it cannot find itself in this dataset under its own name.
void DatasetReader::parseCompositeImage(ykxml::Node* node) {
    const ystr name = node->getPropertyString("name");
    if (dataset.images.count(name))
        throw _ResourceExistsException(name, "CompositeImage", dataset.name, __FILE__, __LINE__);
    vtypes::Vector2 size;
    if (const char* text = node->findProperty("size", true))
        size = tarvo::stringToVector2(text);
    else
        size = vtypes::Vector2(requiredFloat(node, "w"), requiredFloat(node, "h"));
    std::unique_ptr<CompositeImage> image(new CompositeImage(name, size.x, size.y));
    for (ykxml::Node* child = node->firstChild(); child; child = child->next()) {
        if (child->getName() != "ImageRef") {
            skipElement(child);
            continue;
        }
        Image* part = dataset.getImage(child->getPropertyString("name"));
        image->addPart(part, readElementRect(child, false));
    }
    dataset.registerImage(name, image.release(), "CompositeImage");
}

void DatasetReader::parseTextureGroup(ykxml::Node* node) {
    const yarray<ystr> names = node->getPropertyString("names").split(',', -1, true);
    yarray<Texture*> group;
    for (const ystr& name : names)
        group.push_back(dataset.getTexture(name));
    // Each ordered pair is linked, so links run both ways: three different textures make six
    // addLink calls. Comparing pointers keeps a texture that is named twice from being linked to
    // itself.
    for (Texture* a : group)
        for (Texture* b : group)
            if (a != b)
                a->addLink(b);
}

// Creates one element and, for an object, everything below it, depth first. Prefix and suffix go
// down to all descendants, the offset to this element alone. Returns null for an Include or a
// skipped element.
BaseObject* DatasetReader::parseObjectTree(ykxml::Node* node, Object* parent, const ystr& prefix, const ystr& suffix,
                                           vtypes::Vector2 offset) {
    const ystr element = node->getName();
    if (element == "Include") {
        // The offset parameter is not used here: an Include arrives only as the child of an
        // object, and children are passed a zero offset.
        vtypes::Vector2 includeOffset;
        if (const char* position = node->findProperty("position", true))
            includeOffset = tarvo::stringToVector2(position);
        else
            includeOffset = vtypes::Vector2(node->getPropertyFloat("x", 0.0f), node->getPropertyFloat("y", 0.0f));
        // The nested include's affixes end up outermost. With 'a_' and '_1' outside and 'b_' and
        // '_2' inside, object 'ok' becomes 'b_a_ok_1_2'.
        const ystr includePrefix = node->getPropertyString("name_prefix", "") + prefix;
        const ystr includeSuffix = suffix + node->getPropertyString("name_suffix", "");
        // Relative to the folder of the dataset file being read, even when this node comes from an
        // object include file, since object includes do not switch the folder.
        const ystr path = Dir::joinPath(dataset.folder, node->getPropertyString("path"));
        parseObjectInclude(path, node, parent, includePrefix, includeSuffix, includeOffset);
        return nullptr;
    }
    const ystr type = node->getPropertyString("type");
    const bool isObject = element == "Object";
    if (!isObject && element != "Animator") {
        skipElement(node);
        return nullptr;
    }

    const char* givenName = node->findProperty("name", true);
    // A generated name gets no prefix or suffix. Given names do, which lets one file be included
    // several times: with different affixes the copies do not collide in the check below.
    const ystr name = givenName ? prefix + givenName + suffix : tarvo::generateName(type);
    vtypes::Rectangle rect;
    if (isObject)
        rect = readElementRect(node, true) + offset;
    // Objects and animators share one set of names, although they are kept in two tables.
    if (dataset.objects.count(name) || dataset.animators.count(name))
        throw _ResourceExistsException(name, "Object", dataset.name, __FILE__, __LINE__);

    std::unique_ptr<BaseObject> created(isObject ? static_cast<BaseObject*>(createObject(type, name, rect))
                                                 : static_cast<BaseObject*>(createAnimator(type, name)));
    // A type the factories do not create goes to the hook. If that returns null as well, both
    // casts below give null and the load fails with the element's position.
    if (!created)
        created.reset(dataset.parseExternalObjectClass(node, name, rect));
    // The class of the created instance, not the element's name, decides which table it enters.
    Object* object = dynamic_cast<Object*>(created.get());
    Animator* animator = dynamic_cast<Animator*>(created.get());
    if (!object && !animator)
        throw ykxml::_XMLException("Unknown class detected in XML file: " + type, node, __FILE__, __LINE__);

    created->dataset = &dataset;
    EventInfo info(&dataset);
    // Sent before the table entry, the parent and the attributes are set, so a handler cannot rely
    // on any of them yet.
    created->notifyEvent(Event::RegisteredInDataset, &info);
    // Ownership passes to the tables filled next. If a property or a child throws later, load()
    // finds the instance there and frees it.
    BaseObject* registered = created.release();
    objectNamesChanged();
    if (object) {
        dataset.objects[name] = object;
        // Parents are registered before their children, so the root is the top object of the first
        // tree read. An animator is not considered.
        if (!dataset.root)
            dataset.root = object;
    } else {
        dataset.animators[name] = animator;
    }
    // Attached before the attributes are applied, so property setters run on an element that
    // already has its parent.
    if (parent)
        parent->attachChild(registered);
    applyAttributes(node, [registered](const ystr& key, const ystr& value) { registered->setProperty(key, value); });
    // Children follow once the object has its own properties. Elements below an animator are not
    // read.
    if (object)
        for (ykxml::Node* child = node->firstChild(); child; child = child->next())
            parseObjectTree(child, object, prefix, suffix, vtypes::Vector2());
    return registered;
}

void DatasetReader::parseObjectInclude(const ystr& path, ykxml::Node* node, Object* parent, const ystr& prefix,
                                       const ystr& suffix, vtypes::Vector2 offset) {
    if (path.find('*') == ystr::npos) {
        parseObjectIncludeFile(path, node, parent, prefix, suffix, offset);
        return;
    }
    const ystr folder = Dir::baseDir(path);
    const ystr filePart = Dir::baseName(path);
    const std::size_t star = filePart.find('*');
    // 'btn_*.xml' splits into 'btn_' and '.xml'. Only the first star is a wildcard; a second one
    // stays in the tail as a plain character.
    const ystr head = filePart.substr(0, static_cast<int>(star));
    const ystr tail = filePart.substr(static_cast<int>(star) + 1);
    // The length test keeps head and tail from overlapping: 'ab*ba' must not match 'aba', which
    // starts with 'ab' and ends with 'ba' but has three characters instead of at least four.
    for (const ystr& name : sortedFiles(folder, false))
        if (name.size() >= head.size() + tail.size() && name.startsWith(head.c_str()) && name.endsWith(tail.c_str()))
            parseObjectIncludeFile(Dir::joinPath(folder, name), node, parent, prefix, suffix, offset);
}

void DatasetReader::parseObjectIncludeFile(const ystr& rawPath, ykxml::Node* node, Object* parent, const ystr& prefix,
                                           const ystr& suffix, vtypes::Vector2 offset) {
    const ystr path = Dir::normalize(rawPath);
    Reading reading(*this, path, node);
    yktypes::Log::write(logTag, "Parsing object include file: " + path, yktypes::Log::INFO);
    // The cache keeps ownership of the document. Nested includes may add entries while this loop
    // runs, but that does not move the documents already held.
    ykxml::Node* root = getIncludeDocument(path)->root();
    for (ykxml::Node* child = root->firstChild(); child; child = child->next()) {
        const ystr element = child->getName();
        if (element == "Object" || element == "Animator")
            parseObjectTree(child, parent, prefix, suffix, offset);
        else
            skipElement(child);
    }
}

ykxml::Document* DatasetReader::getIncludeDocument(const ystr& path) {
    // Creates an empty slot on first use. If parsing then throws, the slot stays empty and the
    // next request for this path tries again.
    std::unique_ptr<ykxml::Document>& slot = includeDocuments[path];
    if (!slot) {
        std::unique_ptr<ykxml::Document> document(new ykxml::Document(path));
        slot = std::move(document);
    }
    return slot.get();
}

}  // namespace tarvoui

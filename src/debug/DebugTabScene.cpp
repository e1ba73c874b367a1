#include <vorn/DebugTabScene.h>

#include <vorn/Chapter.h>
#include <vorn/Engine.h>
#include <vorn/EngineObjects.h>
#include <vorn/Inventory.h>
#include <vorn/Scene.h>
#include <vorn/Session.h>
#include <vorn/UI.h>
#include <vorn/Vars.h>

#include <tarvo/texture.h>
#include <tarvoui/container.h>
#include <tarvoui/event.h>
#include <tarvoui/label.h>
#include <tarvoui/object.h>
#include <tarvoui/texture.h>
#include <yktypes/exceptions.h>
#include <yktypes/log.h>
#include <yktypes/path.h>
#include <yktypes/stream.h>

#include <ctime>

DebugTab_Scene* DebugTab_Scene::instance = nullptr;

namespace {

const char* const SlotPrefix = "_slot";
const char* const SlotSuffix = ".vars";
// "_slot" + two digits + "_".
constexpr std::size_t SlotHeaderSize = 8;
constexpr std::size_t SlotSuffixSize = 5;

void registerName(const DebugTab_Scene& tab, yarray<ystr>& names, const ystr& name)
{
    if (!activeScene || !activeScene->scriptRunning || tab.refreshing)
        return;
    if (!names.contains(name))
        names.push_back(name);
}

bool isTwoDigits(const ystr& text)
{
    return text.size() == 2 && text[0] >= '0' && text[0] <= '9' && text[1] >= '0' && text[1] <= '9';
}

// "<chapter>.<scene>", both parts present, nothing that leaves the folder or ends the name early.
bool isSlotSceneName(const std::string& fullName)
{
    const std::size_t dot = fullName.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == fullName.size())
        return false;
    return fullName.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

int countObjects(tarvoui::Object* object)
{
    int count = 1;
    for (tarvoui::BaseObject* child : object->getChildren())
        if (auto* childObject = dynamic_cast<tarvoui::Object*>(child))
            count += countObjects(childObject);
    return count;
}

// The bytes a texture holds: its loaded data, or the decoded data waiting for upload.
double textureBytes(tarvoui::Texture* texture)
{
    const tarvo::Texture* platform = texture->getTexture();
    if (!platform)
        return 0.0;
    const int loaded = platform->getLoadedByteSize();
    return loaded > 0 ? double(loaded) : double(platform->getAsyncByteSize());
}

} // namespace

DebugTab_Scene::DebugTab_Scene()
{
    name = "Scene";
    instance = this;
}

tarvoui::TextImageButton* DebugTab_Scene::createButton(float x, float y, float height, tarvoui::Object* parent)
{
    button = createButtonObject(name, parent, x, y, height);
    return button;
}

tarvoui::Object* DebugTab_Scene::createContent(tarvoui::Object* parent)
{
    return createContentContainer("debugui_scene", parent);
}

void DebugTab_Scene::update(float) {}

DebugTab_Scene::~DebugTab_Scene()
{
    if (instance == this)
        instance = nullptr;
}

void DebugTab_Scene::registerItem(const ystr& name)
{
    registerName(*this, registeredItems, name);
}

void DebugTab_Scene::recordItem(const ystr& name)
{
    if (instance)
        instance->registerItem(name);
}

void DebugTab_Scene::registerVar(const ystr& name)
{
    registerName(*this, registeredVars, name);
}

void DebugTab_Scene::forgetRegistered()
{
    registeredItems.clear();
    registeredVars.clear();
}

// ---- save slots ----

ystr DebugTab_Scene::getSlotFolder()
{
    const ystr base = yktypes::Resource::getBasePath();
    return base.empty() ? ystr(".") : base;
}

ystr DebugTab_Scene::slotFileName(const ystr& number, const ystr& fullName)
{
    if (!isTwoDigits(number) || !isSlotSceneName(fullName))
        return ystr();
    return SlotPrefix + number + "_" + fullName + SlotSuffix;
}

bool DebugTab_Scene::parseSlotFileName(const ystr& entry, SlotFile& file)
{
    const std::string& name = entry;
    if (name.size() <= SlotHeaderSize + SlotSuffixSize || name.compare(0, 5, SlotPrefix) != 0 ||
        name[7] != '_' || !entry.endsWith(SlotSuffix))
        return false;
    const ystr number(name.substr(5, 2));
    const ystr fullName(name.substr(SlotHeaderSize, name.size() - SlotHeaderSize - SlotSuffixSize));
    if (!isTwoDigits(number) || !isSlotSceneName(fullName))
        return false;
    file.entry = entry;
    file.number = number;
    file.fullName = fullName;
    return true;
}

yarray<DebugTab_Scene::SlotFile> DebugTab_Scene::listSlotFiles(const ystr& number)
{
    yarray<SlotFile> files;
    for (const ystr& entry : yktypes::Dir::entries(getSlotFolder())) {
        SlotFile file;
        if (parseSlotFileName(entry, file) && (number.empty() || file.number == number))
            files.push_back(file);
    }
    return files;
}

ystr DebugTab_Scene::slotNumberOf(tarvoui::EventInfo* info)
{
    if (!info || !info->baseObject)
        return ystr();
    ystr before;
    ystr number;
    if (!info->baseObject->getName().rsplit("_", before, number) || !isTwoDigits(number))
        return ystr();
    return number;
}

void DebugTab_Scene::logSlot(const ystr& message)
{
    yktypes::Log::write("DebugUI", message, yktypes::Log::INFO);
}

void DebugTab_Scene::saveSlot(tarvoui::EventInfo* info)
{
    const ystr number = slotNumberOf(info);
    if (number.empty())
        return;
    if (!activeScene) {
        logSlot("Slot " + number + ": nothing saved, no scene is active");
        return;
    }
    const ystr fileName = slotFileName(number, activeScene->getFullName());
    if (fileName.empty()) {
        logSlot("Slot " + number + ": nothing saved, the scene name '" + activeScene->getFullName() +
                "' makes no file name");
        return;
    }
    const ystr folder = getSlotFolder();
    try {
        globalVariables.saveDiff(yktypes::Dir::joinPath(folder, fileName));
    } catch (const yktypes::exception& error) {
        logSlot("Slot " + number + ": unable to save, the slot keeps its file: " + error.message());
        return;
    } catch (const std::exception& error) {
        logSlot("Slot " + number + ": unable to save, the slot keeps its file: " + error.what());
        return;
    }
    // Only now that the new file is in place does the slot's earlier file go.
    for (const SlotFile& file : listSlotFiles(number)) {
        if (file.entry != fileName)
            yktypes::File::remove(yktypes::Dir::joinPath(folder, file.entry));
    }
    logSlot("Slot " + number + " saved!");
    updateSlotLabels();
}

void DebugTab_Scene::loadSlot(tarvoui::EventInfo* info)
{
    if (!info || info->keyCode != 1)
        return;
    const ystr number = slotNumberOf(info);
    if (number.empty())
        return;
    const ystr folder = getSlotFolder();
    for (const SlotFile& file : listSlotFiles(number)) {
        const ystr path = yktypes::Dir::joinPath(folder, file.entry);
        // The file is checked whole before anything changes: a damaged slot leaves the game as it is.
        std::string content;
        try {
            if (!VariableDictionary::readDiffFile(path, false, content)) {
                logSlot("Slot " + number + ": " + file.entry + " is too large, nothing loaded");
                continue;
            }
        } catch (const yktypes::exception&) {
            logSlot("Slot " + number + ": " + file.entry + " cannot be read, nothing loaded");
            continue;
        }
        if (!VariableDictionary::diffCrcAccepted(content, false)) {
            logSlot("Slot " + number + ": " + file.entry + " is damaged (its CRC does not match), nothing loaded");
            continue;
        }
        globalVariables.reset(false);
        Inventory::clear();
        globalVariables.applyDiff(content, path, true, false, true, false);
        switchScene(file.fullName, "", 0.0f, "");
        logSlot("Slot " + number + " loaded!");
    }
}

void DebugTab_Scene::updateSlotLabels()
{
    if (!ui || !ui->getDataset())
        return;
    const ystr folder = getSlotFolder();
    for (const SlotFile& file : listSlotFiles()) {
        auto* label = dynamic_cast<tarvoui::Label*>(ui->getDataset()->tryGetObject("debugui_slot_" + file.number));
        if (!label)
            continue;
        ystr chapterName;
        ystr sceneName;
        file.fullName.rsplit(".", chapterName, sceneName);
        const ystr path = yktypes::Dir::joinPath(folder, file.entry);
        if (!yktypes::FileBase::exists(path, true)) {
            label->setText(sceneName);
            continue;
        }
        const double age = double(std::time(nullptr)) - double(yktypes::File::getInfo(path).creationTime);
        label->setText("[c:00FF00]" + sceneName + "[/c]\n[c:FFCC00][x:0.8]" + formatTimeAgo(float(age)) +
                       "[/x][/c]");
    }
}

// ---- statistics ----

DebugTab_Scene::Statistics DebugTab_Scene::collectStatistics()
{
    Statistics statistics;
    tarvoui::Object* root = activeScene ? activeScene->getRootObject() : nullptr;
    if (!root)
        return statistics;
    statistics.objects = countObjects(root);
    yarray<VornVideoObject*> videos;
    collectVideoObjects(root, videos);
    statistics.videoClips = int(videos.size());
    for (VornVideoObject* video : videos)
        if (video->isPlaying())
            ++statistics.activeVideoClips;
    yarray<tarvoui::Texture*> textures;
    collectUsedTextures(root, textures);
    statistics.textures = int(textures.size());
    for (tarvoui::Texture* texture : textures)
        statistics.textureBytes += textureBytes(texture);
    return statistics;
}

ystr DebugTab_Scene::formatStatistics(const Statistics& statistics)
{
    return ystr::format("Objects: [c:FFFF00]%d[/c]\nVideo clips: [c:FFFF00]%d[/c]\nActive video clips: "
                        "[c:FFFF00]%d[/c]\nTextures: [c:FFFF00]%d[/c]\nTexture RAM: [c:FFFF00]%.1f MB[/c]",
                        statistics.objects, statistics.videoClips, statistics.activeVideoClips,
                        statistics.textures, statistics.textureBytes / 1048576.0);
}

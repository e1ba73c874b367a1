/*
 * Shows the active scene's variables and items for inspection and editing, saves and loads the
 * game's variables in numbered slot files, and prints scene statistics. Names arrive through
 * registerVar() and registerItem() while the scene's script runs; refresh() turns them into list
 * rows and into name arrays, which map a selected row back to its name. The edit handlers change
 * the selection, reset the scene if something changed, and refresh. A slot's number and scene are
 * stored in its file name, so the folder listing is the only slot index.
 */
#include <vorn/debug/DebugTabScene.h>

#include <vorn/core/Chapter.h>
#include <vorn/core/Engine.h>
#include <vorn/core/Inventory.h>
#include <vorn/core/Scene.h>
#include <vorn/core/Session.h>
#include <vorn/core/Vars.h>
#include <vorn/debug/DebugMemoryGraph.h>
#include <vorn/debug/DebugUI.h>
#include <vorn/objects/EngineObjects.h>
#include <vorn/ui/UI.h>

#include <merok/renderer.h>
#include <tarvo/color.h>
#include <tarvo/texture.h>
#include <tarvoui/container.h>
#include <tarvoui/dataset.h>
#include <tarvoui/event.h>
#include <tarvoui/image.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/label.h>
#include <tarvoui/object.h>
#include <tarvoui/scrollarea.h>
#include <tarvoui/scrollbar.h>
#include <tarvoui/texture.h>
#include <tarvoui/togglebutton.h>
#include <uiplugins/listbox.h>
#include <yktypes/exceptions.h>
#include <yktypes/log.h>
#include <yktypes/path.h>
#include <yktypes/stream.h>

#include <algorithm>
#include <ctime>

namespace vorn {

namespace {

// A slot file is named like "_slot03_intro.hall.vars". The two sizes below are counted by hand
// from these strings and must change with them.
const char* const SlotPrefix = "_slot";
const char* const SlotSuffix = ".vars";
// "_slot" + two digits + "_".
constexpr std::size_t SlotHeaderSize = 8;
constexpr std::size_t SlotSuffixSize = 5;

void registerName(const DebugTab_Scene& tab, yarray<ystr>& names, const ystr& name)
{
    // refreshVars() and refreshItems() loop over these same arrays, so a name added while
    // refreshing is set could upset the running loop.
    if (!activeScene() || !activeScene()->scriptRunning || tab.refreshing)
        return;
    // Names stay unique and in the order of their first use, which is also their order in the
    // lists.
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
    // Only the first dot is examined: "intro.hall" passes, while "hall", ".hall" and "intro."
    // fail.
    const std::size_t dot = fullName.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == fullName.size())
        return false;
    // The explicit length of 3 is needed because the literal contains a NUL character, at which
    // the string would otherwise end.
    return fullName.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

int countObjects(tarvoui::Object* object)
{
    // The object counts itself, then its subtree: a root with two children, one of which has a
    // child, gives 4. A child that is not a tarvoui::Object is left out together with whatever is
    // below it.
    int count = 1;
    for (tarvoui::BaseObject* child : object->getChildren())
        if (auto* childObject = dynamic_cast<tarvoui::Object*>(child))
            count += countObjects(childObject);
    return count;
}

tarvoui::Dataset* uiDataset()
{
    return ui() ? ui()->getDataset() : nullptr;
}

// The object registered in the UI chapter and attached to the parent.
template <class T>
T* add(tarvoui::Object* parent, T* object)
{
    // Needs a UI dataset, which createContent() checks before it builds anything. Registration
    // comes first, so the returned object already has its dataset when makeButton() styles it.
    uiDataset()->registerObjects(object);
    parent->attachChild(object);
    return object;
}

void setAnchors(tarvoui::Object* object, bool left, bool right, bool top, bool bottom)
{
    object->anchorLeft = left;
    object->anchorRight = right;
    object->anchorTop = top;
    object->anchorBottom = bottom;
}

// The display name of an item: the UI chapter's text "obj_" + name, else the name.
ystr itemDisplayName(const ystr& item)
{
    tarvoui::Dataset* dataset = uiDataset();
    const ystr key = "obj_" + item;
    return dataset && dataset->hasTextEntry(key) ? dataset->getTextEntry(key) : item;
}

// How often the inventory holds the item; -1 for a name without an item image.
int itemCount(const ystr& item)
{
    try {
        return Inventory::getItemCount(item);
    } catch (const _ItemImageError&) {
        // refreshItems() drops names with this result, and the information pane shows it as 0.
        return -1;
    }
}

float textHeight(const ystr& font, const ystr& text, float width)
{
    return merok::renderer ? merok::renderer->getTextHeight(font, text, width) : 0.0f;
}

} // namespace

DebugTab_Scene::DebugTab_Scene() : DebugTab("Scene")
{
    // The newest tab takes over instance(). An older one would still be a scene listener, which is
    // why the listener methods compare instance() with this before they act.
    instance() = this;
    addSceneListener(this);
}

DebugTab_Scene::~DebugTab_Scene()
{
    removeSceneListener(this);
    // A newer tab may have taken the place already; its pointer must survive the end of this one.
    if (instance() == this)
        instance() = nullptr;
}

void DebugTab_Scene::registerItem(const ystr& name)
{
    registerName(*this, registeredItems, name);
}

void DebugTab_Scene::onItemNamed(const ystr& name)
{
    if (instance() == this)
        registerItem(name);
}

void DebugTab_Scene::onSceneLeaving()
{
    // The names belong to the scene being left; without this the next scene's lists would start
    // with them.
    if (instance() == this && ui() && ui()->isDebugMode())
        forgetRegistered();
}

void DebugTab_Scene::onSceneEntered()
{
    DebugUI* overlay = getDebugUI();
    // The lists exist only while this tab is the active one, so otherwise there is nothing to
    // refresh; activating the tab later fills them anyway.
    if (instance() == this && ui() && ui()->isDebugMode() && overlay && overlay->isPanelVisible() && isActive())
        refresh();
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
    // An empty base path becomes the current directory, so the folder can be both listed and
    // joined with a file name.
    return base.empty() ? ystr(".") : base;
}

ystr DebugTab_Scene::slotFileName(const ystr& number, const ystr& fullName)
{
    // Applies the same tests as parseSlotFileName(), so a name built here is also found again by
    // listSlotFiles().
    if (!isTwoDigits(number) || !isSlotSceneName(fullName))
        return ystr();
    return SlotPrefix + number + "_" + fullName + SlotSuffix;
}

bool DebugTab_Scene::parseSlotFileName(const ystr& entry, SlotFile& file)
{
    const std::string& name = entry;
    // The length test has to come first: it makes name[7] a valid index and leaves at least one
    // character between header and suffix.
    if (name.size() <= SlotHeaderSize + SlotSuffixSize || name.compare(0, 5, SlotPrefix) != 0 ||
        name[7] != '_' || !entry.endsWith(SlotSuffix))
        return false;
    const ystr number(name.substr(5, 2));
    // "_slot03_intro.hall.vars" has 23 characters, so the scene name takes 23 - 8 - 5 = 10 from
    // position 8: "intro.hall". The number is the "03" at position 5.
    const ystr fullName(name.substr(SlotHeaderSize, name.size() - SlotHeaderSize - SlotSuffixSize));
    if (!isTwoDigits(number) || !isSlotSceneName(fullName))
        return false;
    // The result is filled in only after all tests have passed, so a refused entry leaves the
    // caller's object as it was.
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
        // An empty number selects the files of all slots. One slot can match several files,
        // because the scene name is part of the file name.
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
    // The number is what follows the last underscore: "debugui_slot_save_03" gives "03". The
    // button names made in createSlotRows() must therefore keep ending in the two digits.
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
    if (!activeScene()) {
        logSlot("Slot " + number + ": nothing saved, no scene is active");
        return;
    }
    const ystr fileName = slotFileName(number, activeScene()->getFullName());
    if (fileName.empty()) {
        logSlot("Slot " + number + ": nothing saved, the scene name '" + activeScene()->getFullName() +
                "' makes no file name");
        return;
    }
    const ystr folder = getSlotFolder();
    try {
        // A failure here leaves the method before the loop below, so the slot's earlier files are
        // not removed.
        globalVariables().saveDiff(yktypes::Dir::joinPath(folder, fileName));
    } catch (const yktypes::exception& error) {
        logSlot("Slot " + number + ": unable to save, the slot keeps its file: " + error.message());
        return;
    } catch (const std::exception& error) {
        logSlot("Slot " + number + ": unable to save, the slot keeps its file: " + error.what());
        return;
    }
    // Only now that the new file is in place does the slot's earlier file go.
    for (const SlotFile& file : listSlotFiles(number)) {
        // If slot 03 held intro.hall and is now saved in intro.cellar, "_slot03_intro.hall.vars"
        // is removed. Left in place, it would be a second file for loadSlot() to load. The file
        // just written is spared by its name.
        if (file.entry != fileName)
            yktypes::File::remove(yktypes::Dir::joinPath(folder, file.entry));
    }
    logSlot("Slot " + number + " saved!");
    // Comes after the removals, so that the label is set from the file that remains.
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
    // A refused file is logged and skipped, and the loop goes on with the slot's next file if
    // there is one.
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
        if (!VariableDictionary::diffLinesAccepted(content, path)) {
            logSlot("Slot " + number + ": " + file.entry + " holds a line no variable can take, nothing loaded");
            continue;
        }
        // Clearing must come before applyDiff(): a reset afterwards would wipe out the values just
        // loaded.
        globalVariables().reset(false);
        Inventory::clear();
        globalVariables().applyDiff(content, path, true, false, true, false);
        // The scene is switched last, when the loaded variables are already in place for it.
        switchScene(file.fullName, "", 0.0f, "");
        logSlot("Slot " + number + " loaded!");
    }
}

void DebugTab_Scene::updateSlotLabels()
{
    if (!ui() || !ui()->getDataset())
        return;
    const ystr folder = getSlotFolder();
    // Slots without a file are not visited, so their labels keep the "empty" text that
    // createSlotRows() gave them.
    for (const SlotFile& file : listSlotFiles()) {
        auto* label = dynamic_cast<tarvoui::Label*>(ui()->getDataset()->tryGetObject("debugui_slot_" + file.number));
        // There may be files for slots whose row did not fit on the panel; these have no label.
        if (!label)
            continue;
        ystr chapterName;
        ystr sceneName;
        // The split is at the last dot, so "intro.hall" shows as "hall".
        file.fullName.rsplit(".", chapterName, sceneName);
        const ystr path = yktypes::Dir::joinPath(folder, file.entry);
        if (!yktypes::FileBase::exists(path, true)) {
            label->setText(sceneName);
            continue;
        }
        // The subtraction is done in double and only the age becomes a float. At around 1.7
        // billion seconds neighbouring floats are 128 apart, so subtracting floats would spoil the
        // age of a recent save.
        const double age = double(std::time(nullptr)) - double(yktypes::File::getInfo(path).creationTime);
        label->setText("[c:00FF00]" + sceneName + "[/c]\n[c:FFCC00][x:0.8]" + formatTimeAgo(float(age)) +
                       "[/x][/c]");
    }
}

// ---- statistics ----

DebugTab_Scene::Statistics DebugTab_Scene::collectStatistics()
{
    Statistics statistics;
    tarvoui::Object* root = activeScene() ? activeScene()->getRootObject() : nullptr;
    // Without a scene the figures keep the defaults of Statistics, and formatStatistics() still
    // has something to print.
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
    yarray<tarvo::Texture*> platformTextures;
    // Null entries may go in unchecked, because textureBytes() skips them.
    for (tarvoui::Texture* texture : textures)
        platformTextures.push_back(texture->getTexture());
    statistics.textureBytes = debugmemory::textureBytes(platformTextures);
    return statistics;
}

ystr DebugTab_Scene::formatStatistics(const Statistics& statistics)
{
    return ystr::format("Objects: [c:FFFF00]%d[/c]\nVideo clips: [c:FFFF00]%d[/c]\nActive video clips: "
                        "[c:FFFF00]%d[/c]\nTextures: [c:FFFF00]%d[/c]\nTexture RAM: [c:FFFF00]%.1f MB[/c]",
                        statistics.objects, statistics.videoClips, statistics.activeVideoClips,
                        statistics.textures, statistics.textureBytes / 1048576.0);
}

// ---- the tab ----

tarvoui::TextImageButton* DebugTab_Scene::makeButton(const ystr& objectName, tarvoui::Object* parent, float x, float y,
                                                     float w, float h, const ystr& text,
                                                     void (DebugTab_Scene::*handler)(tarvoui::EventInfo*))
{
    // add() registers the button before styleButton() asks it for its dataset.
    auto* made = add(parent, new tarvoui::TextImageButton(objectName, vtypes::Rectangle(x, y, w, h)));
    styleButton(made);
    made->setText(text);
    made->registerEvent(tarvoui::Event::Click, new tarvoui::MemberCallbackEvent<DebugTab_Scene>(this, handler));
    return made;
}

tarvoui::Object* DebugTab_Scene::createContent(tarvoui::Object* parent)
{
    if (!parent || !uiDataset())
        return nullptr;
    const float W = parent->getWidth();
    const float H = parent->getHeight() - 50.0f;
    // A panel narrower than 800 keeps the layout of an 800 wide one and scrolls sideways instead
    // of squeezing the columns. The 7 taken off the height make room for the scroll bar.
    const bool scrolls = W < 800.0f;
    const float w = scrolls ? 800.0f : W;
    const float h = scrolls ? H - 7.0f : H;
    // Four buttons of this pitch fill the information pane, a quarter of the height: h = 640 gives
    // b = 40, a pane of 160 and buttons at 0, 40, 80 and 120, each 36 high.
    const float b = h / 16.0f;
    const float third = w / 3.0f;

    auto* root = add(parent, new tarvoui::Container("debugui_scene_root", vtypes::Rectangle(0.0f, 50.0f, W, H)));
    // The columns are attached to this object: the root itself, or the scroll area if there is
    // one.
    tarvoui::Object* content = root;
    if (scrolls) {
        auto* area = add(root, new tarvoui::ScrollArea("debugui_texture_scrollarea",
                                                       vtypes::Rectangle(0.0f, 0.0f, 800.0f, H - 7.0f)));
        area->setProperty("allow_drag", "1");
        auto* bar = add(root, new tarvoui::ScrollBarH("debugui_texture_scrollbar",
                                                      vtypes::Rectangle(2.0f, H - 7.0f, W - 4.0f, 5.0f)));
        bar->setProperty("use_fading", "0");
        content = area;
    }

    makeButton("debugui_scene_vars_label", content, 5.0f, 5.0f, third - 5.0f, 30.0f, "Scene Variables:",
               &DebugTab_Scene::onVarsLabelClick);
    // For h = 640 the list is 0.75 x 640 - 45 = 435 high and ends at 475, 5 above the information
    // pane at 480.
    auto* varsBackground = add(content, new tarvoui::ImageBox("debugui_vars_bg", vtypes::Rectangle(
                                                                                     5.0f, 40.0f, third - 5.0f,
                                                                                     0.75f * h - 45.0f)));
    varsBackground->setImageByName("0x0000007F");
    setAnchors(varsBackground, true, true, true, true);
    varsList = add(varsBackground, new uiplugins::ListBox("debugui_vars_listbox",
                                                          vtypes::Rectangle(0.0f, 0.0f, third - 5.0f, 0.75f * h - 45.0f)));
    varsList->font = "debug:0.8";
    varsList->registerEvent("Select", new tarvoui::MemberCallbackEvent<DebugTab_Scene>(this, &DebugTab_Scene::onVarSelected));
    // A double click on a row runs the same handler as the "T" button.
    varsList->registerEvent("DoubleClick", new tarvoui::MemberCallbackEvent<DebugTab_Scene>(this, &DebugTab_Scene::onToggle));

    const float paneWidth = 2.0f * third - 5.0f;
    const float paneHeight = 0.25f * h;
    auto* pane = add(content, new tarvoui::Container("debugui_scene_info_container",
                                                     vtypes::Rectangle(5.0f, 0.75f * h, paneWidth, paneHeight)));
    // The pane stays hidden until refreshInformation() finds a selected row.
    pane->setVisible(false);
    auto* paneImage = add(pane, new tarvoui::ImageBox("debugui_scene_info_container_img",
                                                      vtypes::Rectangle(0.0f, 0.0f, paneWidth, paneHeight)));
    paneImage->setImageByName("0x0000007F");
    auto* paneArea = add(pane, new tarvoui::ScrollArea("debugui_scene_info_scrollarea",
                                                       vtypes::Rectangle(0.0f, 0.0f, paneWidth, paneHeight)));
    paneArea->setProperty("allow_drag", "1");
    add(pane, new tarvoui::ScrollBarV("debugui_scene_info_scrollbar",
                                      vtypes::Rectangle(paneWidth - 5.0f, 0.0f, 5.0f, paneHeight)));
    // The label must stay a child of the scroll area, and that a child of the pane:
    // refreshInformation() climbs these two levels to find the heights it adjusts.
    auto* text = add(paneArea, new tarvoui::Label("debugui_scene_text",
                                                  vtypes::Rectangle(40.0f, 0.0f, paneWidth - 40.0f, paneHeight)));
    text->setFont("debug");
    text->setVertFormatting(0);
    text->setHorzFormatting(5);
    text->setEffect(tarvoui::LabelBase::Border);
    makeButton("debugui_scene_inc", pane, 0.0f, 0.0f, 36.0f, b - 4.0f, "+", &DebugTab_Scene::onIncrement);
    makeButton("debugui_scene_dec", pane, 0.0f, b, 36.0f, b - 4.0f, "-", &DebugTab_Scene::onDecrement);
    makeButton("debugui_scene_toggle", pane, 0.0f, 2.0f * b, 36.0f, b - 4.0f, "T", &DebugTab_Scene::onToggle);
    makeButton("debugui_scene_reset", pane, 0.0f, 3.0f * b, 36.0f, b - 4.0f, "/", &DebugTab_Scene::onReset);
    // A square at the right end of the pane with a margin of 5: a pane height of 160 gives 150 x
    // 150, starting 155 before the right edge.
    auto* infoImage = add(pane, new tarvoui::ImageBox("debugui_scene_info_img",
                                                      vtypes::Rectangle(paneWidth - paneHeight + 5.0f, 5.0f,
                                                                        paneHeight - 10.0f, paneHeight - 10.0f)));
    infoImage->setVisible(false);

    makeButton("debugui_scene_items_label", content, third + 5.0f, 5.0f, third - 5.0f, 30.0f, "Scene Items:",
               &DebugTab_Scene::onItemsLabelClick);
    auto* itemsBackground = add(content, new tarvoui::ImageBox("debugui_items_bg",
                                                               vtypes::Rectangle(third + 5.0f, 40.0f, third - 5.0f,
                                                                                 0.75f * h - 45.0f)));
    itemsBackground->setImageByName("0x0000007F");
    setAnchors(itemsBackground, true, true, true, true);
    itemsList = add(itemsBackground, new uiplugins::ListBox("debugui_items_listbox",
                                                            vtypes::Rectangle(0.0f, 0.0f, third - 5.0f, 0.75f * h - 45.0f)));
    itemsList->font = "debug:0.8";
    itemsList->registerEvent("Select", new tarvoui::MemberCallbackEvent<DebugTab_Scene>(this, &DebugTab_Scene::onItemSelected));
    itemsList->registerEvent("DoubleClick", new tarvoui::MemberCallbackEvent<DebugTab_Scene>(this, &DebugTab_Scene::onToggle));

    // The y and height here are provisional; refreshStatistics() moves the label to the bottom of
    // the column once its text is known.
    statsLabel = add(content, new tarvoui::Label("debugui_scene_stats",
                                                 vtypes::Rectangle(2.0f * third + 5.0f, 0.0f, third - 13.0f, h)));
    statsLabel->setFont("debug");
    statsLabel->setVertFormatting(0);
    statsLabel->setHorzFormatting(6);
    statsLabel->setEffect(tarvoui::LabelBase::Border);
    // As a child at y = -35 the caption travels with the statistics label and stays just above it.
    auto* caption = add<tarvoui::Label>(statsLabel, new tarvoui::Label("debugui_scene_stats_label",
                                                                        vtypes::Rectangle(0.0f, -35.0f, third - 13.0f, 30.0f)));
    caption->setFont("debug");
    caption->setTextColor(tarvo::Color(0x00, 0xFF, 0xFF, 0xFF));
    caption->setEffect(tarvoui::LabelBase::Border);
    caption->setText("Stats:");

    // activate() stores the returned root only after this method ends, but refresh() returns at
    // once without contentRoot, so it is set here already.
    contentRoot = root;
    refresh();
    // Has to follow refresh(): the number of rows depends on the y that refreshStatistics() gave
    // to statsLabel.
    createSlotRows(content, w);
    return root;
}

void DebugTab_Scene::createSlotRows(tarvoui::Object* parent, float width)
{
    const float x0 = 2.0f * width / 3.0f + 5.0f;
    const float columnWidth = width / 3.0f - 13.0f;
    const float buttonWidth = width / 7.0f - 10.0f;
    float y = 5.0f;
    for (int row = 1; row <= maxSlots; ++row) {
        // Two digits with a leading zero, because slotNumberOf() and the file names accept nothing
        // shorter.
        const ystr number = ystr::format("%02d", row);
        auto* label = add(parent, new tarvoui::Label("debugui_slot_" + number,
                                                     vtypes::Rectangle(x0, y, columnWidth, 48.0f)));
        label->setFont("debug");
        label->setEffect(tarvoui::LabelBase::Border);
        label->setText("Slot " + ystr(row) + "\n[c:7F7F7F][x:0.8]empty[/x][/c]");
        makeButton("debugui_slot_save_" + number, parent, x0, y + 48.0f, buttonWidth, 30.0f, "Save",
                   &DebugTab_Scene::saveSlot);
        makeButton("debugui_slot_load_" + number, parent, x0 + columnWidth - buttonWidth, y + 48.0f, buttonWidth,
                   30.0f, "Load", &DebugTab_Scene::loadSlot);
        // One row is a label of 48 and buttons of 30.
        y += 78.0f;
        // Stops before the rows reach the statistics caption. With statsLabel at y = 500 the limit
        // is 460: after the fifth row y is 395, and 395 + 75 = 470 ends the loop. The test follows
        // the row, so the first row is made even if space is short.
        if (y + 75.0f > statsLabel->getY() - 40.0f)
            break;
    }
    updateSlotLabels();
}

void DebugTab_Scene::update(float dt)
{
    // The timer counts down and is set back to 1, so the lists follow the running game about once
    // a second instead of in each frame.
    refreshTimer -= dt;
    if (refreshTimer >= 0.0f)
        return;
    refreshTimer = 1.0f;
    if (contentRoot)
        refresh();
}

ystr DebugTab_Scene::getSelectedVarName()
{
    const int row = varsList ? varsList->getSelectedIndex() : -1;
    // A row number means something only through shownVars, the names behind the rows. An empty
    // result stands for no selection, which the callers test for.
    return row >= 0 && row < int(shownVars.size()) ? shownVars[row] : ystr();
}

ystr DebugTab_Scene::getSelectedItemName()
{
    const int row = itemsList ? itemsList->getSelectedIndex() : -1;
    return row >= 0 && row < int(shownItems.size()) ? shownItems[row] : ystr();
}

void DebugTab_Scene::refreshVars(const ystr& selected, yarray<ystr>& texts, yarray<ystr>& names, int& selectedRow)
{
    for (const ystr& name : registeredVars) {
        // The script may have named a variable that does not exist, or no longer does; it gets no
        // row.
        if (!globalVariables().hasVariable(name))
            continue;
        // The size before the append is the row this name is about to get. If the selected
        // variable has gone, selectedRow keeps the caller's -1.
        if (name == selected)
            selectedRow = int(names.size());
        texts.push_back(name + ": [c:FFFF00]" + globalVariables().getVariable(name).getValue() + "[/c]");
        names.push_back(name);
    }
    if (!showAllVars)
        return;
    for (const auto& entry : globalVariables().variables) {
        // These variables already have a row from the loop above. The others follow in a different
        // colour, which tells them from those the scene named.
        if (registeredVars.contains(entry.first))
            continue;
        if (entry.first == selected)
            selectedRow = int(names.size());
        texts.push_back("[c:00AF7C]" + entry.first + ": [/c][c:FFFF00]" + entry.second.getValue() + "[/c]");
        names.push_back(entry.first);
    }
}

void DebugTab_Scene::refreshItems(const ystr& selected, yarray<ystr>& texts, yarray<ystr>& names, int& selectedRow)
{
    // Runs parallel to names: each append to one needs an append to the other, since the last loop
    // reads both by the same index.
    yarray<int> counts;
    for (const ystr& item : registeredItems) {
        const int count = itemCount(item);
        if (count < 0 || names.contains(item))
            continue;
        if (item == selected)
            selectedRow = int(names.size());
        names.push_back(item);
        counts.push_back(count);
    }
    // Rows below this index come from the scene, the later ones from the dataset's images; the
    // text colour of an item that is not held depends on it.
    const std::size_t registeredCount = names.size();
    if (showAllItems && uiDataset()) {
        // An item with several images below its name is listed once.
        const ymap<ystr, tarvoui::Image*> images = uiDataset()->getImages();
        for (const auto& entry : images) {
            if (!entry.first.startsWith("items/"))
                continue;
            // "items/key/glow" splits into three parts and yields "key"; a bare "items/" yields an
            // empty name and is skipped.
            const yarray<ystr> parts = entry.first.split("/");
            const ystr item = parts.size() > 1 ? parts[1] : ystr();
            if (item.empty() || names.contains(item))
                continue;
            const int count = itemCount(item);
            if (count < 0)
                continue;
            names.push_back(item);
            counts.push_back(count);
        }
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        const ystr display = itemDisplayName(names[i]);
        const int count = counts[i];
        // An item not held is white, or the second colour if the scene did not name it; one copy
        // is green, and 3 copies add a yellow ": 3".
        if (count == 0)
            texts.push_back((i < registeredCount ? "[c:FFFFFF]" : "[c:00AF7C]") + display + "[/c]");
        else if (count == 1)
            texts.push_back("[c:00FF00]" + display + "[/c]");
        else
            texts.push_back("[c:00FF00]" + display + "[/c]: [c:FFFF00]" + ystr(count) + "[/c]");
    }
}

void DebugTab_Scene::refresh()
{
    if (!contentRoot || !varsList || !itemsList || !statsLabel)
        return;
    refreshing = true;
    // The selected names are read before the lists are refilled, because afterwards the old row
    // numbers may stand for other entries.
    const ystr selectedVar = getSelectedVarName();
    const ystr selectedItem = getSelectedItemName();

    yarray<ystr> varTexts;
    yarray<ystr> varNames;
    int varRow = -1;
    refreshVars(selectedVar, varTexts, varNames, varRow);
    yarray<ystr> itemTexts;
    yarray<ystr> itemNames;
    int itemRow = -1;
    refreshItems(selectedItem, itemTexts, itemNames, itemRow);

    if (fillListBox(varsList, varTexts)) {
        shownVars = varNames;
        if (varRow != -1)
            varsList->setSelectedIndex(varRow);
    }
    if (fillListBox(itemsList, itemTexts)) {
        shownItems = itemNames;
        if (itemRow != -1)
            itemsList->setSelectedIndex(itemRow);
        for (std::size_t i = 0; i < itemNames.size(); ++i) {
            tarvoui::Image* image = nullptr;
            try {
                // A missing image must not end the refresh: an exception leaving here would keep
                // refreshing set, and registerName() would ignore names from then on.
                image = uiDataset()->getImage("items/" + itemNames[i]);
            } catch (const yktypes::exception&) {
                image = nullptr;
            }
            itemsList->setItemImage(int(i), image);
        }
    }
    refreshing = false;

    refreshStatistics();
    refreshInformation();
}

void DebugTab_Scene::refreshStatistics()
{
    const ystr text = formatStatistics(collectStatistics());
    statsLabel->setText(text);
    const float parentHeight = statsLabel->getParent() ? statsLabel->getParent()->getHeight() : 0.0f;
    // The bottom edge stays 5 above the parent's, whatever the text height: a parent of 640 and a
    // text of 100 give y = 535.
    statsLabel->setY(parentHeight - textHeight("debug", text, statsLabel->getWidth()) - 5.0f);
}

void DebugTab_Scene::refreshInformation()
{
    tarvoui::Dataset* dataset = uiDataset();
    auto* pane = dynamic_cast<tarvoui::Object*>(dataset->tryGetObject("debugui_scene_info_container"));
    auto* label = dynamic_cast<tarvoui::Label*>(dataset->tryGetObject("debugui_scene_text"));
    auto* image = dynamic_cast<tarvoui::ImageBox*>(dataset->tryGetObject("debugui_scene_info_img"));
    if (!pane || !label || !image)
        return;
    const ystr var = getSelectedVarName();
    const ystr item = getSelectedItemName();
    // At most one of the two should be set, since selecting in one list clears the other; if both
    // are, the variable is shown.
    if (var.empty() && item.empty()) {
        pane->setVisible(false);
        return;
    }
    pane->setVisible(true);
    ystr text;
    if (!var.empty()) {
        const Variable& variable = globalVariables().getVariable(var);
        text = "Var: [c:00FF00]" + var + "[/c]";
        // The star marks a value that differs from the default, which is what onReset() would
        // restore.
        if (!variable.isDefault())
            text += " *";
        text += "\n[c:FFFF00]" + variable.getValue() + "[/c]";
        image->setVisible(false);
    } else {
        text = "Item: [c:00FF00]" + item + "[/c]";
        if (dataset->hasTextEntry("obj_" + item))
            text += "\nName: [c:FFFF00]" + dataset->getTextEntry("obj_" + item) + "[/c]";
        else
            text += "\nName: [c:FFFF00]UNKNOWN[/c]";
        text += "\nCount: [c:FFFF00]" + ystr(std::max(itemCount(item), 0)) + "[/c]";
        const bool hasImage = dataset->hasImage("items/" + item);
        // Without an image the box is hidden, so the picture of an earlier selection does not stay
        // beside the wrong item.
        if (hasImage)
            image->setImageByName("items/" + item);
        image->setVisible(hasImage);
    }
    label->setText(text);
    tarvoui::Object* area = label->getParent();
    tarvoui::Object* holder = area ? area->getParent() : nullptr;
    // The label is at least as high as the pane and grows for longer text: 220 of text in a pane
    // of 160 gives 220 and can be scrolled.
    const float height = std::max(textHeight(label->getFont(), text, label->getWidth()),
                                  holder ? holder->getHeight() : 0.0f);
    // The area jumps to the top only when the height changes. Doing it each time would undo the
    // user's scrolling at every periodic refresh.
    if (height != label->getHeight()) {
        label->setHeight(height);
        if (area) {
            area->setHeight(height);
            area->setY(0.0f);
        }
    }
}

// ---- editing ----

void DebugTab_Scene::resetScene()
{
    if (activeScene())
        activeScene()->reset();
}

namespace {

// One edit of the selection. A selected variable whose value is a number (read with "%d", so "2.5"
// counts as 2) takes nextValue(number, text), not silently; any other value stays. Without a selected
// variable, a selected item goes through changeItem, which tells whether the inventory changed. True
// when something changed.
template <class NextValue, class ChangeItem>
bool editSelection(const ystr& var, const ystr& item, NextValue nextValue, ChangeItem changeItem)
{
    if (!var.empty()) {
        Variable& variable = globalVariables().getVariable(var);
        // A selected variable that is not a number ends the edit here; the item is not tried in
        // its place.
        if (!variable.getValue().isNumber())
            return false;
        variable.set(nextValue(variable.getValue().toInt(), variable.getValue()), false);
        return true;
    }
    // The empty test comes first, so changeItem is not called without a name.
    return !item.empty() && changeItem(item);
}

} // namespace

void DebugTab_Scene::onIncrement(tarvoui::EventInfo*)
{
    // A variable "2.5" becomes 3, because it is read as 2. For an item one more copy is added,
    // which counts as a change each time.
    if (editSelection(
            getSelectedVarName(), getSelectedItemName(), [](int number, const ystr&) { return ystr(number + 1); },
            [](const ystr& item) {
                Inventory::addItem(item);
                return true;
            }))
        resetScene();
    refresh();
}

void DebugTab_Scene::onDecrement(tarvoui::EventInfo*)
{
    if (editSelection(
            getSelectedVarName(), getSelectedItemName(), [](int number, const ystr&) { return ystr(number - 1); },
            [](const ystr& item) {
                // Nothing to remove means nothing changed, and the false result spares the scene a
                // reset. Variables have no such floor: 0 becomes -1.
                if (!Inventory::hasItem(item))
                    return false;
                Inventory::removeItem(item);
                return true;
            }))
        resetScene();
    refresh();
}

void DebugTab_Scene::onToggle(tarvoui::EventInfo*)
{
    if (editSelection(
            getSelectedVarName(), getSelectedItemName(),
            [](int, const ystr& text) { return ystr(text == "0" ? "1" : "0"); },
            [](const ystr& item) {
                if (!Inventory::hasItem(item)) {
                    Inventory::addItem(item);
                    return true;
                }
                // An item can be held more than once, so the removal repeats until none is left;
                // the next toggle then adds a single copy.
                while (Inventory::hasItem(item))
                    Inventory::removeItem(item);
                return true;
            }))
        resetScene();
    refresh();
}

void DebugTab_Scene::onReset(tarvoui::EventInfo*)
{
    const ystr var = getSelectedVarName();
    // Only variables have a default to return to; with an item selected this merely refreshes.
    // Unlike the other edits it also works on values that are not numbers.
    if (!var.empty()) {
        Variable& variable = globalVariables().getVariable(var);
        // Set silently, in contrast to editSelection(), which passes false.
        variable.set(variable.defaultValue, true);
        resetScene();
    }
    refresh();
}

void DebugTab_Scene::onVarsLabelClick(tarvoui::EventInfo*)
{
    showAllVars = !showAllVars;
    // The button doubles as the heading, so its text has to follow the flag; the list itself
    // changes with the refresh below.
    if (auto* label = dynamic_cast<tarvoui::TextImageButton*>(uiDataset()->tryGetObject("debugui_scene_vars_label")))
        label->setText(showAllVars ? "[c:FFFF00]All Variables:[/c]" : "Scene Variables:");
    refresh();
}

void DebugTab_Scene::onItemsLabelClick(tarvoui::EventInfo*)
{
    showAllItems = !showAllItems;
    if (auto* label = dynamic_cast<tarvoui::TextImageButton*>(uiDataset()->tryGetObject("debugui_scene_items_label")))
        label->setText(showAllItems ? "[c:FFFF00]All Items:[/c]" : "Scene Items:");
    refresh();
}

void DebugTab_Scene::onVarSelected(tarvoui::EventInfo*)
{
    const ystr var = getSelectedVarName();
    // Clearing the selection from the other handler ends here should it raise this event, so the
    // two handlers cannot keep calling each other.
    if (!varsList || varsList->getSelectedIndex() < 0)
        return;
    if (!var.empty())
        yktypes::Log::write("VAR", var + ": " + globalVariables().getVariable(var).getValue(), yktypes::Log::INFO);
    if (itemsList) {
        // Only one list may keep a selection, since the edit buttons act on a single target.
        itemsList->setSelectedIndex(-1);
        itemsList->updateItemColours();
    }
    refresh();
}

void DebugTab_Scene::onItemSelected(tarvoui::EventInfo*)
{
    if (!itemsList || itemsList->getSelectedIndex() < 0)
        return;
    if (varsList) {
        // This matters most here: editSelection() prefers a selected variable, so one left over
        // would receive the edit meant for the item.
        varsList->setSelectedIndex(-1);
        varsList->updateItemColours();
    }
    refresh();
}

} // namespace vorn

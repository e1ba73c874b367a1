#include <vorn/ui/UIMessageBoxManager.h>

#include "ModalCover.h"

#include <algorithm>
#include <memory>

#include <lauxlib.h>

#include <tarvo/valuetext.h>
#include <tarvoui/container.h>
#include <tarvoui/dataset.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/label.h>
#include <tarvoui/togglebutton.h>
#include <vorn/core/Chapter.h>
#include <vorn/core/ErrorLine.h>
#include <vorn/core/LuaCallbackEvent.h>
#include <vorn/core/LuaError.h>
#include <vorn/core/LuaInterpreter.h>
#include <vorn/core/Session.h>
#include <vorn/objects/VornObject.h>
#include <vorn/ui/UI.h>
#include <yktypes/exceptions.h>
#include <yktypes/log.h>
namespace vorn {
namespace {

const char* const kCreateHook = "createMessageBox";
// The z-order a box's root is made with. It lies above the game's children of the UI root by its band
// (kMessageBoxBand), not by this number; a game reads it back unchanged.
const int kBoxZOrder = 1000;

// The box's objects all live in the interface chapter.
tarvoui::Dataset& interfaceDataset()
{
    if (!ui() || !ui()->getDataset() || !ui()->getRootObject())
        throw yktypes::exception("Message boxes need the UI root and its dataset", __FILE__, __LINE__);
    return *ui()->getDataset();
}


void anchorAllSides(tarvoui::Object* object)
{
    object->anchorLeft = object->anchorRight = object->anchorTop = object->anchorBottom = true;
}

// Registers an object made here in the interface chapter; it is deleted when that is refused.
void registerInInterface(tarvoui::Object* object)
{
    try {
        interfaceDataset().registerObjects(object);
    } catch (...) {
        delete object;
        throw;
    }
}

// A new image box in the parent showing the image (a colour name is resolved through the dataset,
// so the image is set once the box is registered).
tarvoui::ImageBox* attachImageBox(tarvoui::Object* parent, const ystr& name, const vtypes::Rectangle& rect,
                                  const ystr& image);

// The box's root, a veil over the whole interface. A box is modal: the veil takes every press and release
// that the box's own parts leave, while the box shows and while it fades. What lies under it, the scene or a
// screen shown in the scene, the interface, is never pressed, whether or not it asks who is under the
// cursor. The presses held when the box came were ended then (updateMessageBoxes), so nothing under it
// is left pushed or follows the pointer. Keys and characters go the same way: the box's parts (an edit
// box the game built into it) are offered them first, and the veil takes what they leave, so that a
// focused edit box under the box types nothing. A key's release goes on past it: a key held when the box
// came (Shift, Control on an edit box) ends where it was pressed. The wheel scrolls nothing under it.
class Veil : public ModalCover {
public:
    using ModalCover::ModalCover;

protected:
    bool handleKeyDown(int) override { return true; }
    bool handleChar(unsigned int) override { return true; }
};

// The box's root, registered in the interface chapter.
tarvoui::ImageBox* newBoxRoot(const ystr& name)
{
    const tarvoui::Object* uiRoot = ui()->getRootObject();
    auto* box = new Veil(name, vtypes::Rectangle(0.0f, 0.0f, uiRoot->getWidth(), uiRoot->getHeight()));
    anchorAllSides(box);
    box->setZOrder(kBoxZOrder);
    box->band = kMessageBoxBand;
    registerInInterface(box);
    box->setImageByName("0x0000003F");
    return box;
}

void attachNew(tarvoui::Object* parent, tarvoui::Object* child)
{
    try {
        parent->attachAndRegisterChild(child);
    } catch (...) {
        if (child->getParent())
            child->getParent()->detachChild(child);
        delete child;
        throw;
    }
}

tarvoui::ImageBox* attachImageBox(tarvoui::Object* parent, const ystr& name, const vtypes::Rectangle& rect,
                                  const ystr& image)
{
    auto* box = new tarvoui::ImageBox(name, rect);
    attachNew(parent, box);
    box->setImageByName(image);
    return box;
}

// The box's root and every object below it, parents before children.
yarray<tarvoui::BaseObject*> boxParts(tarvoui::Object* root)
{
    yarray<tarvoui::BaseObject*> parts;
    parts.push_back(root);
    for (tarvoui::BaseObject* part : root->getDescendants())
        parts.push_back(part);
    return parts;
}

void releaseReference(int reference)
{
    if (luaState())
        luaL_unref(luaState(), LUA_REGISTRYINDEX, reference);
}

} // namespace

// ---- requests ----

MessageBoxRequest::~MessageBoxRequest()
{
    if (root) {
        try {
            if (tarvoui::Dataset* dataset = root->getDataset())
                dataset->destroyObjects(root);
        } catch (const yktypes::exception& e) {
            yktypes::Log::write("vorn", "ERROR: " + e.getMessage(), 4);
        }
        root = nullptr;
    }
    for (auto& entry : params)
        if (entry.second.isLuaValue())
            releaseReference(entry.second.ref);
}

ystr MessageBoxRequest::getText(const ystr& key) const
{
    auto it = params.find(key);
    return it == params.end() || it->second.isLuaValue() ? ystr() : it->second.text;
}

void MessageBoxRequest::setText(const ystr& key, const ystr& text)
{
    MessageBoxParam& param = params[key];
    if (param.isLuaValue())
        releaseReference(param.ref);
    param = MessageBoxParam{text, LUA_NOREF};
}

ystr MessageBoxRequest::describeParams() const
{
    ystr list;
    for (const auto& [key, param] : params) {
        if (!list.empty())
            list += ", ";
        if (!param.isLuaValue()) {
            list += key + ": " + param.text;
            continue;
        }
        const char* typeName = "no value";
        if (luaState()) {
            lua_rawgeti(luaState(), LUA_REGISTRYINDEX, param.ref);
            typeName = luaL_typename(luaState(), -1);
            lua_pop(luaState(), 1);
        }
        list += ystr::format("%s: <%s>", key.c_str(), typeName);
    }
    return list;
}

// ---- the queue ----

UIMessageBoxManager::~UIMessageBoxManager()
{
    // The UI root has released its boxes while its dataset was there; what is left holds no objects.
    // Off the lists before they are deleted: a request's references are released through Lua.
    yarray<MessageBoxRequest*> left;
    left.swap(queue);
    if (current)
        left.push_back(current);
    current = nullptr;
    for (MessageBoxRequest* request : left) {
        request->root = nullptr;
        delete request;
    }
}

void UIMessageBoxManager::releaseMessageBoxes()
{
    while (!queue.empty())
        delete queue.removeLast();
    MessageBoxRequest* shown = current;
    current = nullptr;
    delete shown;
    shownCount = 0;
}

void UIMessageBoxManager::initMessageBoxes()
{
    pausedBeforeBoxes = false;
    shownCount = 0;
    current = nullptr;
    LuaInterface::registerFunction(&UIMessageBoxManager::onDismissCallback, "ui.__dismissMessageBox");
}

void UIMessageBoxManager::queueMessageBox(const ystr& type, const ymap<ystr, MessageBoxParam>& params)
{
    auto* request = new MessageBoxRequest();
    request->type = type;
    request->params = params;
    request->priority = request->getText("priority").toInt();
    queue.push_back(request);
    sortMessageBoxQueue();
}

void UIMessageBoxManager::sortMessageBoxQueue()
{
    const auto higherFirst = [](const MessageBoxRequest* a, const MessageBoxRequest* b) {
        return a->priority > b->priority;
    };
    std::stable_sort(queue.begin(), queue.end(), higherFirst);
    if (!current || queue.empty() || queue.front()->priority <= current->priority)
        return;
    // The higher box takes the screen. A box still waiting for its answer waits in the queue with its own
    // priority and parameters (their references pass to it) and is built anew; a box whose answer queued
    // the higher box is answered and closes for good, whatever that answer did to its part meanwhile.
    MessageBoxRequest* shown = current;
    current = nullptr;
    std::unique_ptr<MessageBoxRequest> waiting;
    if (!shown->answered) {
        waiting = std::make_unique<MessageBoxRequest>();
        waiting->type = shown->type;
        waiting->priority = shown->priority;
        waiting->params.swap(shown->params);
    }
    destroyMessageBox(shown);
    delete shown;
    if (!waiting)
        return;
    queue.push_back(waiting.release());
    std::stable_sort(queue.begin(), queue.end(), higherFirst);
}

void UIMessageBoxManager::updateMessageBoxes()
{
    if (current || queue.empty())
        return;
    if (!session().paused && session().pendingTransition)
        return;
    if (shownCount == 0) {
        pausedBeforeBoxes = session().paused;
        if (!session().paused)
            setSessionPaused(true);
        // The game's ui.OnGamePaused may have cleared the queue (which also ends the pause).
        if (queue.empty())
            return;
    }
    // Off the queue first: the game's builder may queue or cancel boxes meanwhile.
    std::unique_ptr<MessageBoxRequest> request(queue.removeFirst());
    try {
        createMessageBox(request.get());
    } catch (...) {
        request.reset();
        if (queue.empty() && !pausedBeforeBoxes)
            setSessionPaused(false);
        shownCount = int(queue.size());
        throw;
    }
    current = request.release();
    current->shownRoot = current->root;
    shownCount = int(queue.size()) + 1;
    // The box is modal from now on: every press held under it ends here, without a click. Last, as the
    // scene's cancel hook runs game code.
    ui()->cancelHeldPresses();
}

void UIMessageBoxManager::createMessageBox(MessageBoxRequest* request)
{
    if (request->root) {
        if (request->root->getParent())
            request->root->getParent()->detachChild(request->root);
    } else {
        interfaceDataset();
        // Asked before the root is made: the look-up may run game code (a finalizer at its allocation).
        const bool builtByGame = LuaInterface::isHookFunction(ystr("ui.") + kCreateHook);
        const ystr name = tarvo::generateName("vorn_messagebox");
        request->root = newBoxRoot(name);

        if (!request->params.count("text"))
            request->setText("text", "{%s} {ERROR: MessageBox text not defined!}");
        const bool hasButton = std::any_of(request->params.begin(), request->params.end(),
                                           [](const auto& entry) { return yktypes::endsWith(entry.first, "_button"); });
        if (!hasButton)
            request->setText("ok_button", "");

        if (builtByGame)
            callLuaCreateMessageBox(request);
        else
            createDefaultMessageBox(request);

        // Every clickable part answers and closes its own box, once: before a code callback, after a
        // function callback. The game's handlers stay bound, so that a Click already waiting on a part
        // still runs. A function's Click answers the box as it begins: what the function then does to
        // its part (binds it another Click, destroys it) cannot send the box back to the queue. The Click
        // of a part whose box has closed (fired by a script) runs nothing, and closes no other box.
        request->serial = ++lastSerial;
        const unsigned serial = request->serial;
        for (tarvoui::BaseObject* object : boxParts(request->root)) {
            tarvoui::Event* click = object->getEvent(tarvoui::Event::Click);
            if (auto* code = dynamic_cast<LuaInterface::LuaCallbackEvent*>(click)) {
                code->onStart = [serial] {
                    UIMessageBoxManager* manager = ui();
                    if (!manager || !manager->answerMessageBox(serial))
                        return false;
                    manager->closeMessageBox(serial);
                    return true;
                };
            } else if (auto* function = dynamic_cast<LuaInterface::LuaFunctionCallbackEvent*>(click)) {
                function->onStart = [serial] {
                    UIMessageBoxManager* manager = ui();
                    return manager && manager->answerMessageBox(serial);
                };
                function->onFinish = [serial] {
                    if (UIMessageBoxManager* manager = ui())
                        manager->closeMessageBox(serial);
                };
            }
        }
    }
    request->root->setAlpha(1);
    request->root->fadeAlpha(255.0f, 4.0f);
    // Attached last, so that among the boxes (a box shown again after a higher one, a new one while the
    // one before fades) it lies on top.
    ui()->getRootObject()->attachChild(request->root);
}

bool UIMessageBoxManager::answerMessageBox(unsigned serial)
{
    if (!current || current->serial != serial || current->answered)
        return false;
    current->answered = true;
    return true;
}

void UIMessageBoxManager::closeMessageBox(unsigned serial)
{
    if (current && current->serial == serial)
        dismissMessageBox();
}

void UIMessageBoxManager::callLuaCreateMessageBox(MessageBoxRequest* request)
{
    // The request is off the queue and not yet showing: the builder cannot reach it, only its root. The
    // root goes to the builder by its name: the pushes before it may run game code that destroys it.
    lua_State* L = luaState();
    const ystr rootName = request->root->getName();
    const ystr rootFullName = request->root->getFullName();
    ystr failure;
    // The pushes allocate, and a finalizer of the game's run there may raise: they are made protected.
    const bool called = LuaInterface::callGameFunction(
        L,
        [&](lua_State* L) {
            luaL_checkstack(L, 8, "creating a message box");
            LuaInterface::pushRawGlobal(L, "ui");
            LuaInterface::replaceByRawField(L, kCreateHook);
            LuaInterface::pushReference(L, rootFullName);
            LuaInterface::pushString(L, request->type);
            lua_createtable(L, 0, int(request->params.size()));
            for (const auto& [key, param] : request->params) {
                LuaInterface::pushString(L, key);
                if (param.isLuaValue())
                    lua_rawgeti(L, LUA_REGISTRYINDEX, param.ref);
                else
                    LuaInterface::pushString(L, param.text);
                lua_rawset(L, -3);
            }
            return 3;
        },
        0, failure);
    if (!called) {
        const _LuaError error(failure,
                              ystr("MessageBox: callback = ui.") + kCreateHook +
                                  ", params = " + request->describeParams(),
                              __FILE__, gameErrorLine(138));
        ui()->showError(error.getMessage());
    }

    // The script may have destroyed the root: the box then starts from a new one.
    if (!request->root || interfaceDataset().tryGetObject(rootName) != request->root) {
        request->root = nullptr;
        request->root = newBoxRoot(tarvo::generateName("vorn_messagebox"));
    }
    if (!request->root->childObjects.empty() || !request->root->childAnimators.empty())
        return;
    request->setText("ok_button", "");
    request->setText("text", ystr("{%s} {ERROR: Unable to create Message Box!\n") + kCreateHook +
                                 "() exists but it didn't create any objects.\n\nParams:\n" +
                                 request->describeParams() + "}");
    createDefaultMessageBox(request);
}

void UIMessageBoxManager::createDefaultMessageBox(MessageBoxRequest* request)
{
    const tarvoui::Object* uiRoot = ui()->getRootObject();
    const vtypes::Rectangle R = uiRoot->getRect();
    const float W = uiRoot->getWidth();
    const float H = uiRoot->getHeight();
    const ystr& name = request->root->getName();

    auto* outer = attachImageBox(request->root, name + "/wnd_bg",
                                 vtypes::Rectangle(R.x + W / 4.0f, R.y + H / 4.0f, W / 2.0f, H / 2.0f), "0xFFFFFF");
    const float w = outer->getWidth();
    const float h = outer->getHeight();
    const float m = (w + h) / 2.0f;

    auto* inner = attachImageBox(outer, name + "/wnd",
                                 vtypes::Rectangle(0.01f * m, 0.01f * m, w - 0.02f * m, h - 0.02f * m), "0x000000");

    auto* label = new tarvoui::Label(name + "/label",
                                     vtypes::Rectangle(0.02f * m, 0.02f * m, w - 0.06f * m, h - 0.22f * m));
    label->setHorzFormatting(7);
    attachNew(inner, label);
    auto text = request->params.find("text");
    label->setTextKey(text != request->params.end() && !text->second.isLuaValue()
                          ? text->second.text
                          : ystr("{%s} {ERROR: Message text not found!}"));

    yarray<ystr> buttons;
    for (const auto& entry : request->params)
        if (yktypes::endsWith(entry.first, "_button"))
            buttons.push_back(entry.first);
    const float lw = label->getWidth();
    const float slot = buttons.empty() ? lw : lw / float(buttons.size());
    for (int i = 0; i < int(buttons.size()); ++i) {
        const ystr& key = buttons[i];
        auto* button = new tarvoui::TextImageButton(
            tarvo::generateName("msgbox_" + key),
            vtypes::Rectangle(0.02f * m + 0.05f * slot + float(i) * slot, 0.02f * m + label->getHeight() + 0.03f * m,
                              0.9f * slot, 0.12f * m));
        button->setText(key.substr(0, key.size() - 7));
        button->registerEvent("Click", new LuaInterface::LuaCallbackEvent(request->getText(key), nullptr));
        attachNew(inner, button);
        button->setImageByName("0xFFFFFF3F");
    }
}

void UIMessageBoxManager::destroyMessageBox(MessageBoxRequest* request)
{
    tarvoui::Object* root = request->root;
    if (!root)
        return;
    // The root belongs to its destructor from here on, whatever follows.
    request->root = nullptr;
    request->shownRoot = nullptr;
    // A box is answered once: a Click still waiting on one of its parts (the second of a double click,
    // queued in the same frame) is dropped. The blocker below keeps later ones from coming.
    for (tarvoui::BaseObject* part : boxParts(root))
        if (tarvoui::Dataset* dataset = part->getDataset())
            dataset->removeQueuedCallbacks(part->getEvent(tarvoui::Event::Click));
    const ystr blockerName = root->getName() + "/click_blocker";
    bool blocked = false;
    for (tarvoui::Object* child : root->childObjects)
        blocked = blocked || child->getName() == blockerName;
    if (!blocked) {
        auto* blocker = new tarvoui::ImageBox(blockerName, vtypes::Rectangle(0.0f, 0.0f, root->getWidth(), root->getHeight()));
        anchorAllSides(blocker);
        blocker->setZOrder(1000);
        attachNew(root, blocker);
        blocker->setImageByName("null");
    }
    root->stopFadeAlpha();
    root->fadeAlpha(0.0f, 4.0f);
    // Named below the box, as the blocker is: the box's name with a number after it would be a later
    // box's name ("vorn_messagebox1" and 1 make the name of box 11, which may come while this one fades).
    tarvoui::Object* destructor = ObjectDestructor::create(tarvo::generateName(root->getName() + "/destructor"),
                                                           vtypes::Rectangle(0.0f, 0.0f, 1.0f, 1.0f));
    destructor->setProperty("delay", "1.0");
    attachNew(root, destructor);
}

void UIMessageBoxManager::dismissMessageBox()
{
    if (current) {
        MessageBoxRequest* request = current;
        current = nullptr;
        destroyMessageBox(request);
        delete request;
        if (queue.empty() && !pausedBeforeBoxes)
            setSessionPaused(false);
    }
    shownCount = int(queue.size());
}

int UIMessageBoxManager::onDismissCallback(lua_State*)
{
    if (ui())
        ui()->dismissMessageBox();
    return 0;
}

void UIMessageBoxManager::clearMessageBoxes()
{
    if ((current || !queue.empty()) && !pausedBeforeBoxes)
        setSessionPaused(false);
    dismissMessageBox();
    while (!queue.empty())
        delete queue.removeLast();
    shownCount = 0;
}

ystr UIMessageBoxManager::getCurrentMessageBoxType() const
{
    return current ? current->type : ystr("nil");
}

int UIMessageBoxManager::getNumQueuedMessageBoxTypes(const ystr& type) const
{
    int count = 0;
    for (const MessageBoxRequest* request : queue)
        count += type.empty() || request->type == type;
    if (current)
        count += type.empty() || current->type == type;
    return count;
}

} // namespace vorn

/*
 * Handles clickable pictures and the objects a player has to find. An image box reacts to the
 * mouse only when it has a Click event, while a hidden object needs none. Releasing the first
 * button over a hidden object with no item selected sets its variable to its value, fires "Found"
 * and queues a scene reset; with an item selected, the item is dropped and its name goes through
 * an event to the script host.
 */
#include <vorn/objects/HiddenObject.h>

#include <tarvo/rendersystem.h>
#include <tarvoui/dataset.h>
#include <tarvoui/event.h>
#include <tarvoui/image.h>
#include <tarvoui/tarvoui.h>
#include <vorn/core/LuaInterpreter.h>
#include <vorn/core/SceneListener.h>
#include <vorn/core/ScriptHost.h>
#include <vorn/core/Session.h>
#include <vorn/core/Vars.h>
#include <yktypes/log.h>

namespace vorn {

namespace {

const char* const kLogTag = "vorn";
const ystr kFound = "Found";
const ystr kItemUseFail = "_ItemUseFail";

} // namespace

// ---- the engine's image box ----

VornImageBox::VornImageBox(const ystr& name, vtypes::Rectangle rect) : ImageBox(name, rect), ButtonBase(this) {}

ystr VornImageBox::getProperty(const ystr& key) const
{
    return ImageBox::getProperty(key);
}

bool VornImageBox::setProperty(const ystr& key, const ystr& text)
{
    return ImageBox::setProperty(key, text);
}

bool VornImageBox::handleMouseDown(int keyCode)
{
    if (!getEvent(tarvoui::Event::Click) || !ButtonBase::handleMouseDown(keyCode))
        return false;
    triggerEvent(tarvoui::Event::MouseDown, keyCode);
    return true;
}

bool VornImageBox::handleMouseUp(int keyCode)
{
    if (!getEvent(tarvoui::Event::Click))
        return false;
    const bool clicked = ButtonBase::handleMouseUp(keyCode);
    // MouseUp goes out for a release over the box even if the press began elsewhere, while Click
    // needs the base class to report a full click. MouseUp comes first of the two.
    const bool taken = hovered && triggerEvent(tarvoui::Event::MouseUp, keyCode);
    if (!clicked)
        return taken;
    triggerEvent(tarvoui::Event::Click, keyCode);
    return true;
}

void VornImageBox::handleMouseCancel(int keyCode)
{
    if (!getEvent(tarvoui::Event::Click))
        return;
    // The cancel is offered to every object of the tree: only the one whose press it ends hears it.
    if (pushed)
        triggerEvent(tarvoui::Event::MouseCancel, keyCode);
    pushed = false;
    refreshHover();
}

// ---- hidden objects ----

HiddenObject::HiddenObject(const ystr& name, vtypes::Rectangle rect) : VornImageBox(name, rect)
{
    // Ties the failure event to this object's own method, so the item name sent by handleMouseUp
    // ends up in onItemUseFail.
    registerEvent(kItemUseFail, new tarvoui::MemberCallbackEvent<HiddenObject>(this, &HiddenObject::onItemUseFail));
}

tarvoui::Object* HiddenObject::create(const ystr& name, vtypes::Rectangle rect)
{
    // Touch devices get a larger hit area: 1.5 times on tablets, twice on anything else that is
    // not a PC. The scale is shared by the hidden objects, not kept for each one.
    if (scriptHost()) {
        const int idiom = scriptHost()->getUIIdiom();
        if (idiom == UIIdiomTablet)
            hitScale() = 1.5f;
        else if (idiom != UIIdiomPc)
            hitScale() = 2.0f;
    }
    return new HiddenObject(name, rect);
}

ystr HiddenObject::getClassName() const
{
    return "HiddenObject";
}

tarvoui::PropertyDescriptions HiddenObject::getPropertyDescriptions() const
{
    using T = tarvoui::PropertyDescription;
    static const tarvoui::PropertyDescriptions list = tarvoui::chainPropertyDescriptions(
        ImageBox::propertyDescriptions(), {{"item", T::String}, {"var", T::String}, {"value", T::String}});
    return list;
}

ystr HiddenObject::getProperty(const ystr& key) const
{
    if (key == "item")
        return item;
    if (key == "var")
        return var;
    if (key == "value")
        return value;
    return VornImageBox::getProperty(key);
}

bool HiddenObject::setProperty(const ystr& key, const ystr& text)
{
    if (key == "item") {
        setItem(text);
        return true;
    }
    if (key == "var") {
        var = text;
        return true;
    }
    if (key == "value") {
        value = text;
        return true;
    }
    return VornImageBox::setProperty(key, text);
}

void HiddenObject::setItem(const ystr& name)
{
    item = name;
    notifyItemNamed(name);
}

bool HiddenObject::isPointInside(float x, float y)
{
    if (hitScale() == 1.0f)
        return Object::isPointInside(x, y);
    // The larger hit area comes from enlarging the object for the length of one test: at 1.5 an
    // object 40 wide is tested as 60. The drawn scale must be put back, or the picture would grow
    // with every test.
    const vtypes::Vector2 drawn = scaleFactors;
    scaleFactors = drawn * hitScale();
    const bool inside = Object::isPointInside(x, y);
    scaleFactors = drawn;
    return inside;
}

void HiddenObject::drawContent()
{
    tarvo::Color drawColor = color;
    if (inheritAlpha) {
        // The parent's alpha acts as a fraction: 200 under a parent at 128 gives 100, and a
        // disabled object then halves that to 50.
        const double factor = parent ? parent->getDerivedAlpha(nullptr) / 255.0 : 1.0;
        drawColor.a = static_cast<unsigned char>(static_cast<int>(drawColor.a * factor));
    }
    // Disabled hidden objects always show it, whatever "use_disabled_alpha" says.
    if (isDrawnDisabled())
        drawColor.a = static_cast<unsigned char>(drawColor.a / 2);

    const vtypes::Rectangle drawRect = getDrawRect();
    if (tarvoui::getDrawDebugOutlines() && tarvo::renderSystem) {
        const vtypes::Rectangle hitRect(-center.x * hitScale(), -center.y * hitScale(), drawRect.w * hitScale(),
                                        drawRect.h * hitScale());
        tarvo::renderSystem->drawFilledRect(hitRect, tarvo::Color(0, 164, 128, 96));
        tarvo::renderSystem->drawRect(hitRect, tarvo::Color(255, 255, 255, 96));
    }
    if (!image && !warnedWithoutImage) {
        // Nothing to see, yet a click finds it: the game forgot its picture.
        warnedWithoutImage = true;
        yktypes::Log::warn(kLogTag, "HiddenObject '" + name + "' has no 'image' property, in dataset file '" +
                                        (dataset ? dataset->getFilename() : ystr()) +
                                        "': it shows nothing, yet a click finds it");
    }
    // Has to follow the warning above, which depends on the image still being unset. The
    // replacement is kept, so a successful lookup is not repeated.
    if (!image && dataset)
        image = dataset->getImage("null");
    if (image)
        image->draw(drawRect, drawColor);
}

bool HiddenObject::handleMouseDown(int keyCode)
{
    // Goes past VornImageBox, whose version refuses a press when no Click event is bound.
    return ButtonBase::handleMouseDown(keyCode);
}

void HiddenObject::handleMouseCancel(int keyCode)
{
    // Its press needs no Click bound, so neither does its cancel: a cancelled press is let go, and a later
    // release over the object finds nothing.
    VornImageBox::handleMouseCancel(keyCode);
    pushed = false;
}

bool HiddenObject::handleMouseUp(int keyCode)
{
    if (!ButtonBase::handleMouseUp(keyCode))
        return false;
    // Other buttons are consumed without effect.
    if (keyCode == 1) {
        const ystr selected = scriptHost() ? scriptHost()->getSelectedItem() : ystr();
        if (selected.empty()) {
            // A variable that does not exist is the game's error: shown, and the game goes on.
            try {
                onFound();
            } catch (const yktypes::exception& e) {
                if (scriptHost())
                    scriptHost()->showError(e.getMessage());
            }
        } else {
            // The item is deselected before the event goes out, so handlers already see an empty
            // selection; the name travels in the event instead. A non-empty name also proves that
            // there is a script host.
            scriptHost()->setSelectedItem("");
            triggerEvent(kItemUseFail, 0, selected);
        }
    }
    return true;
}

void HiddenObject::onFound()
{
    Variable& variable = globalVariables().getVariable(var);
    // A variable that already holds the value means the object was found before, so a second click
    // fires nothing.
    if (variable.getValue() == value)
        return;
    // Set before "Found" is fired, so its handlers read the new value. The scene reset is only
    // queued and comes after them.
    variable.set(value, false);
    triggerEvent(kFound, static_cast<void*>(nullptr));
    queueLuaStatement("scene._queued_reset(" + LuaInterface::stringLiteral(getActiveSceneName()) + ")");
}

void HiddenObject::onItemUseFail(tarvoui::EventInfo* info)
{
    if (scriptHost())
        scriptHost()->onUseItemFail(info ? info->string : ystr());
}

} // namespace vorn

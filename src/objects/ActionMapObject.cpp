/*
 * Turns clicks on coloured areas into script calls. An object takes its colours from an action
 * map's regions, or from one rectangle or ellipse in its own colour, and getRawColorAt answers for
 * both, with 0 meaning a miss. A press stores its colour, and the release builds Lua code named
 * after the colour and queues it on the chapter, which comes back through onAction to
 * executeAction. In select mode the object takes no hits itself but shapes the clickable area of
 * its parent. The rest draws a debug overlay, cached as a texture until a property change drops
 * it.
 */
#include <vorn/objects/ActionMapObject.h>

#include <cmath>
#include <vector>

#include <tarvo/rendersystem.h>
#include <tarvo/texture.h>
#include <tarvoui/dataset.h>
#include <tarvoui/event.h>
#include <tarvoui/property.h>
#include <tarvoui/tarvoui.h>
#include <vorn/core/ActionMap.h>
#include <vorn/core/Chapter.h>
#include <vorn/core/LuaInterpreter.h>
#include <vorn/core/Scene.h>
#include <vorn/core/ScriptHost.h>
#include <vorn/core/Session.h>
#include <vorn/objects/ObjectsState.h>
#include <vorn/objects/ViewportObject.h>
#include <yktypes/exceptions.h>
#include <yktypes/log.h>
#include <yktypes/numeric.h>
namespace vorn {
namespace {

const char* const kLogTag = "vorn";

// Packs red into the top byte and alpha into the lowest, so (255, 128, 0, 255) becomes FF8000FF.
// Shifting right by 8 leaves the RGB digits that handler names use, and masking with FFFFFF00
// drops the alpha for comparison with region colours.
uint32_t toWord(const tarvo::Color& c)
{
    return uint32_t(c.r) << 24 | uint32_t(c.g) << 16 | uint32_t(c.b) << 8 | c.a;
}

bool itemSelected()
{
    return scriptHost() && scriptHost()->getSelectedItem().toBool();
}

// Rounds up to a power of two and leaves exact powers alone: 100 gives 128, 64 gives 64. Zero
// gives 1, so an empty overlay still gets a valid texture size.
int nextPowerOfTwo(int value)
{
    int size = 1;
    while (size < value)
        size *= 2;
    return size;
}

} // namespace

ActionMapObject::ActionMapObject(const ystr& name, vtypes::Rectangle rect) : VornObject(name, rect), ButtonBase(this)
{
    auto* action = new tarvoui::MemberCallbackEvent<ActionMapObject>(this, &ActionMapObject::onAction);
    // The event belongs to the object only once it is registered, so a refused one has to be freed
    // here.
    if (!registerEvent("Action", action))
        delete action;
}

ActionMapObject::~ActionMapObject()
{
    delete debugTexture;
    // Clicks wait in a queue as records that point at this object's event. They are withdrawn
    // here, or one could run after the object is gone.
    if (tarvoui::Dataset* dataset = Object::getDataset())
        if (tarvoui::Event* action = getEvent("Action"))
            dataset->removeQueuedCallbacks(action);
    // The parent outlives this child in the usual case and would go on using a hit test that no
    // longer has this map to ask, so its own test is restored.
    if (selectMode && parent)
        parent->pointInsideCallback = nullptr;
}

tarvoui::Object* ActionMapObject::create(const ystr& name, vtypes::Rectangle rect)
{
    return new ActionMapObject(name, rect);
}

ystr ActionMapObject::getClassName() const
{
    return "ActionMap";
}

const tarvoui::PropertyDescriptions& ActionMapObject::propertyDescriptions()
{
    // Built once, on the first call, with the base class's properties ahead of the ones added
    // here. A name ending in % stands for a key with an argument after the colon, such as
    // "color:10,20".
    static const tarvoui::PropertyDescriptions list = [] {
        tarvoui::PropertyDescriptions all = tarvoui::Object::propertyDescriptions();
        for (const char* name : {"color:%", "raw_color:%", "color_rect:%", "color_rect", "environment", "colors",
                                 "center:%", "file", "shape", "color"})
            all.push_back(tarvoui::PropertyDescription(name, tarvoui::PropertyDescription::String));
        all.push_back(tarvoui::PropertyDescription("select_mode", tarvoui::PropertyDescription::Bool));
        return all;
    }();
    return list;
}

tarvoui::PropertyDescriptions ActionMapObject::getPropertyDescriptions() const
{
    return propertyDescriptions();
}

uint32_t ActionMapObject::colorWord() const
{
    return toWord(color);
}

ystr ActionMapObject::getProperty(const ystr& key) const
{
    // The colour lookups are not const members, so the const is cast away to reach them from this
    // getter.
    auto* self = const_cast<ActionMapObject*>(this);
    if (key == "environment")
        return environment;
    if (key == "file")
        return actionMap ? actionMap->getName() : ystr();
    if (key == "shape") {
        if (shape == ShapeNone)
            return "none";
        if (shape == ShapeRect)
            return "rect";
        if (shape == ShapeEllipse)
            return "ellipse";
        return ystr::format("unknown(%d)", shape);
    }
    if (key == "color")
        return color.hex(true);
    if (key == "select_mode")
        return selectMode ? "1" : "0";
    ystr point;
    // Reads the "X,Y" part of a key: "color:10,20" asks for the point 10, 20. Text without a comma
    // leaves both at 0.
    const auto readPoint = [&point](float& x, float& y) {
        ystr xs, ys;
        x = y = 0.0f;
        if (point.split(",", xs, ys)) {
            x = xs.toFloat();
            y = ys.toFloat();
        }
    };
    if (key.startsWith("color:")) {
        point = key.substr(6);
        float x, y;
        readPoint(x, y);
        return ystr::format("%08X", self->getColorAt(x, y));
    }
    if (key.startsWith("raw_color:")) {
        point = key.substr(10);
        float x, y;
        readPoint(x, y);
        return ystr::format("%08X", self->getRawColorAt(x, y));
    }
    // Answers "x,y,width,height" for the region of the given colour, or of the object's own colour
    // when the key has no argument. Without a map the whole object is the answer, and a colour the
    // map does not have gives "0,0,0,0". A region from 10,20 to 50,80 reads "10,20,40,60".
    if (key == "color_rect" || key.startsWith("color_rect:")) {
        const ystr text = key == "color_rect" ? color.hex(false) : ystr(key.substr(11));
        if (!actionMap)
            return ystr::format("%d,%d,%d,%d", 0, 0, yktypes::truncToInt(getWidth()),
                                yktypes::truncToInt(getHeight()));
        tarvo::Color wanted;
        wanted.set(text);
        // Region colours are compared with an empty low byte, so the alpha of the wanted colour
        // must not take part.
        const uint32_t word = toWord(wanted) & 0xFFFFFF00u;
        // Comes before the regions are read; it also restarts the map's idle time, so a map that
        // scripts keep asking about counts as in use.
        actionMap->load();
        for (const ActionMap::Region& region : actionMap->getRegions())
            if (region.color == word)
                return ystr::format("%d,%d,%d,%d", region.x1, region.y1, region.x2 - region.x1, region.y2 - region.y1);
        return "0,0,0,0";
    }
    if (key == "colors") {
        if (!actionMap)
            return color.hex(true);
        actionMap->load();
        ystr list;
        for (const ActionMap::Region& region : actionMap->getRegions()) {
            if (!list.empty())
                list += ",";
            // Drops the low byte and prints six digits: FF800000 is listed as FF8000.
            list += ystr::format("%06X", region.color >> 8);
        }
        return list;
    }
    if (key.startsWith("center:")) {
        const ystr wanted = key.substr(7);
        if (!actionMap)
            return ystr::format("%d,%d", yktypes::truncToInt(getCenter().x), yktypes::truncToInt(getCenter().y));
        actionMap->load();
        // The match is on text, so the key needs six upper-case hex digits: "center:FF8000" can
        // match where "center:ff8000" cannot. No match gives an empty string.
        for (const ActionMap::Region& region : actionMap->getRegions())
            if (ystr::format("%06X", region.color >> 8) == wanted)
                return ystr::format("%d,%d", region.centerX, region.centerY);
        return "";
    }
    return VornObject::getProperty(key);
}

bool ActionMapObject::setProperty(const ystr& key, const ystr& value)
{
    if (key == "environment") {
        environment = value;
        return true;
    }
    if (key == "file") {
        // An empty name takes the map away, and the object falls back to its shape and colour.
        if (value.empty()) {
            actionMap = nullptr;
            return true;
        }
        // Maps are looked up through the chapter that holds the object, so the object must already
        // be in one when a non-empty "file" is set.
        Chapter* chapter = getObjectChapter(this);
        if (!chapter)
            throw yktypes::exception("ActionMapObject '" + name + "': no chapter to find action map '" + value +
                                         "' in",
                                     __FILE__, __LINE__);
        actionMap = chapter->getActionMap(value);
        return true;
    }
    if (key == "shape") {
        if (value == "none")
            shape = ShapeNone;
        else if (value == "rect")
            shape = ShapeRect;
        else if (value == "ellipse")
            shape = ShapeEllipse;
        else
            throw yktypes::exception("Unknown ActionMapObject shape: " + value, __FILE__, __LINE__);
        // The cached overlay goes whenever a property that affects the debug view changes;
        // drawDebugTexture builds the next one when it is needed.
        destroyDebugTexture();
        return true;
    }
    if (key == "color") {
        tarvo::Color parsed;
        parsed.set(value);
        color = parsed;
        destroyDebugTexture();
        return true;
    }
    if (key == "select_mode") {
        setSelectMode(value == "1");
        destroyDebugTexture();
        return true;
    }
    // Takes "center:RRGGBB" with a value "X,Y". With a map it moves the centre of that region, in
    // whole map pixels; without one it moves the object's own centre and the colour in the key has
    // no effect. Any other number of parts throws before anything changes.
    if (key.startsWith("center:")) {
        tarvo::Color region;
        region.set(key.substr(7));
        const yarray<ystr> parts = value.split(",");
        if (parts.size() != 2)
            throw yktypes::exception(
                "Error while setting action map object center property, expecting value in format 'X,Y', got: " +
                    value,
                __FILE__, __LINE__);
        if (actionMap)
            actionMap->setRegionCenter(toWord(region), parts[0].toInt(), parts[1].toInt());
        else
            setCenter(parts[0].toFloat(), parts[1].toFloat());
        return true;
    }
    return VornObject::setProperty(key, value);
}

// Gives the colour under a screen point, whatever is being pressed, or 0 for none. The point is
// first brought into the object's own space, so position and scale are already accounted for.
uint32_t ActionMapObject::getRawColorAt(float x, float y)
{
    const vtypes::Vector2 local = transformToLocalSpace(vtypes::Vector2(x, y), nullptr);
    const float w = getWidth();
    const float h = getHeight();
    if (actionMap) {
        // A point beyond int's reach stops at its nearer end, outside every region.
        const int mapX = yktypes::truncToInt(float(actionMap->getWidth()) / w * local.x);
        const int mapY = yktypes::truncToInt(float(actionMap->getHeight()) / h * local.y);
        return actionMap->getColorAt(mapX, mapY);
    }
    bool inside = false;
    if (shape == ShapeRect) {
        // The left and top edges belong to the rectangle, the right and bottom ones do not, so two
        // that touch never both claim a point.
        inside = local.x >= 0.0f && local.x < w && local.y >= 0.0f && local.y < h;
    } else if (shape == ShapeEllipse) {
        // Both distances are fractions of the object's size, which turns the ellipse into a circle
        // of radius 0.5, and 0.25 is that radius squared. On a 200 by 100 object the point 150,50
        // gives 0.25 and 0, so 0.0625 is inside; a corner gives 0.5 and is outside.
        const float dy = local.y / h - 0.5f;
        const float dx = local.x / w - 0.5f;
        inside = dy * dy + dx * dx < 0.25f;
    }
    return inside ? colorWord() : 0;
}

// The colour as the pointer should see it: while one colour is held down, the others read as 0, as
// if only the pressed area existed. With an item selected nothing is masked, since the item may be
// used on any area.
uint32_t ActionMapObject::getColorAt(float x, float y)
{
    const uint32_t raw = getRawColorAt(x, y);
    if (pressedColor() != 0 && !itemSelected() && raw != pressedColor())
        return 0;
    return raw;
}

// The bounds test alone is not enough: uncoloured parts of the map, or the corners around an
// ellipse, do not count as part of the object.
bool ActionMapObject::isPointInside(float x, float y)
{
    return Object::isPointInside(x, y) && getRawColorAt(x, y) != 0;
}

bool ActionMapObject::handleMouseDown(int keyCode)
{
    if (!ButtonBase::handleMouseDown(keyCode))
        return false;
    const vtypes::Vector2 cursor = tarvoui::getCursorPosition();
    const uint32_t raw = getRawColorAt(cursor.x, cursor.y);
    if (raw == 0)
        return false;
    // Remembered for the release, which compares it with the colour then under the cursor, and for
    // getColorAt, which hides the other colours meanwhile.
    pressedColor() = raw;
    return true;
}

void ActionMapObject::handleMouseCancel(int keyCode)
{
    ButtonBase::handleMouseCancel(keyCode);
    // Without this getColorAt would go on masking the other colours after the press has ended.
    pressedColor() = 0;
}

// Turns a release into script code for the colour under the cursor. The handler is a Lua table
// named after the colour, with its function at [1] and an optional allow_items field. True means
// the release was consumed, even when no code came of it.
bool ActionMapObject::handleMouseUp(int keyCode)
{
    refreshHover();
    // A release over the object counts as the end of a press here even if the press began
    // elsewhere, as when an item is dragged onto it. It has to be set before the base class looks
    // at the release.
    if (hovered)
        pushed = true;
    if (!ButtonBase::handleMouseUp(keyCode))
        return false;
    const vtypes::Vector2 cursor = tarvoui::getCursorPosition();
    const uint32_t d = getRawColorAt(cursor.x, cursor.y);
    if (d == 0)
        return false;
    // Pressed on one colour and let go on another: the release is consumed but runs nothing. A
    // selected item lifts the rule, because it may have been picked up somewhere else.
    if (pressedColor() != 0 && d != pressedColor() && !itemSelected())
        return true;
    // The word FF8000FF becomes FF8000 here, which makes the handler "_FF8000" and the
    // double-click event "DoubleClick_FF8000".
    const int rgb = int(d >> 8);
    const ystr handler = ystr::format("_%06X", rgb);
    const ystr doubleClickEvent = "DoubleClick" + handler;
    // Needs the same colour twice within the half second set below, and an event registered for
    // that colour. It must be worked out before the two fields are overwritten with the present
    // click. The first click of a pair has already queued its ordinary handler by then.
    const bool doubleClick = rgb == lastClickColor && doubleClickTimer > 0.0f && getEvent(doubleClickEvent);
    lastClickColor = rgb;
    doubleClickTimer = 0.5f;

    ystr code;
    // Handlers and hooks are looked up raw: a strict-globals guard does not raise for a colour without one.
    const ystr handlerFound = LuaInterface::rawHookLookup("getfenv(1)", handler) + " ~= nil";
    const ystr item = scriptHost() ? scriptHost()->getSelectedItem() : ystr();
    if (item.toBool()) {
        // The item's name goes into the code as a literal.
        const ystr literal = LuaInterface::stringLiteral(item);
        // With an item selected, the handler runs only if it exists and its allow_items is 1. The
        // item stays selected if the handler returns true and is dropped otherwise. When the
        // handler may not run, the item is dropped first and ui.OnUseItemFail, if defined, gets
        // its name.
        code = "if " + handlerFound + " and " + handler + "['allow_items'] == 1 then\nret=" + handler +
               "[1]()\n            if ret ~= true then             ui.selectItem('')             else             "
               "ui.selectItem(" +
               literal +
               ")             end\n            else             ui.selectItem('')             if " +
               LuaInterface::rawHookLookup("ui", "OnUseItemFail") + " ~= nil then ui.OnUseItemFail(" +
               literal + ") end             end";
    } else if (doubleClick) {
        // The event fires at once instead of going through the queue. Clearing the timer makes a
        // third quick click the start of a new pair, not a second double click.
        triggerEvent(doubleClickEvent, static_cast<void*>(nullptr));
        doubleClickTimer = 0.0f;
        return true;
    } else {
        code = "if " + handlerFound + " then " + handler + "[1]() end";
    }
    Chapter* chapter = getObjectChapter(this);
    tarvoui::Event* action = getEvent("Action");
    // The code is queued, not run here, so a handler that destroys this object does not do so in
    // the middle of mouse handling. It arrives in onAction as the info's string. An object outside
    // any chapter runs nothing, yet the release still counts as taken.
    if (chapter && action)
        chapter->queueCallback(action, new tarvoui::EventInfo(static_cast<tarvoui::Object*>(this), code));
    return true;
}

void ActionMapObject::executeAction(const ystr& code)
{
    // The handler may destroy this object (or unload its chapter, and with it the queued record the code
    // came from): nothing of either is read once it has run.
    const ystr namespaceName = environment;
    const ystr statement = code;
    // Without an environment the code belongs to the active scene, and with no scene it is
    // dropped. With one it runs in that namespace.
    if (namespaceName.empty()) {
        if (activeScene())
            activeScene()->runScript(statement, true);
        return;
    }
    try {
        LuaInterface::execute(luaState(), statement, namespaceName, "");
    } catch (const yktypes::exception& e) {
        // A script error ends here, in the log and on screen, so that a faulty handler does not
        // stop the caller that is working through the queue.
        yktypes::Log::write(kLogTag, "scripting error: " + e.getMessage(), 4);
        if (scriptHost())
            scriptHost()->showError("Error while executing ActionMap action in namespace '" + namespaceName +
                                    "':\n\n" + e.getMessage());
    }
}

void ActionMapObject::onAction(tarvoui::EventInfo* info)
{
    if (info)
        executeAction(info->string);
}

void ActionMapObject::update(float dt)
{
    // The button may be released where this object never hears of it, so the held colour is also
    // dropped once the pointer is seen to be up.
    if (pressedColor() != 0 && scriptHost() && !scriptHost()->isLeftPointerPressed())
        pressedColor() = 0;
    VornObject::update(dt);
    // Done on each update, not only on mouse events, because the object can move under a resting
    // cursor.
    refreshHover();
    if (doubleClickTimer > 0.0f) {
        doubleClickTimer -= dt;
        if (doubleClickTimer < 0.0f)
            doubleClickTimer = 0.0f;
    }
}

// Switches the object between taking clicks and defining where its parent can be clicked. In
// select mode its own hit test is off and the parent asks isPointInsideCallback instead. The
// parent has to be set by then, as without one only the two fields change.
void ActionMapObject::setSelectMode(bool on)
{
    hitTest = on ? HIT_TEST_DISABLED_RECURSIVE : HIT_TEST_ENABLED;
    selectMode = on;
    if (parent)
        parent->pointInsideCallback = on ? &ActionMapObject::isPointInsideCallback : nullptr;
}

void ActionMapObject::destroyDebugTexture()
{
    delete debugTexture;
    // The null pointer is the signal for drawDebugTexture to build a new picture; a stale one
    // would be freed twice.
    debugTexture = nullptr;
}

// Stands in for the parent's hit test in select mode. The point is inside if one of the action map
// children accepts it, so several children add up to one area. If there are such children and none
// accepts it, the answer is no; only a parent without any falls back to its plain rectangle.
bool ActionMapObject::isPointInsideCallback(tarvoui::Object* parent, float x, float y)
{
    bool anyChild = false;
    for (tarvoui::BaseObject* child : parent->getChildren()) {
        auto* map = dynamic_cast<ActionMapObject*>(child);
        if (!map)
            continue;
        anyChild = true;
        if (!map->isPointInside(x, y))
            continue;
        const uint32_t c = map->getRawColorAt(x, y);
        if (map->colorWord() == 0 || c == map->colorWord())
            return true;
    }
    if (anyChild)
        return false;
    yktypes::Log::warn(kLogTag,
                       "ActionMapObject::isPointInsideCallback - no ActionMapObject found in children of object '" +
                           parent->getName() + "'");
    const vtypes::Vector2 local = parent->transformToLocalSpace(vtypes::Vector2(x, y), nullptr);
    return local.x >= 0.0f && local.x < parent->getWidth() && local.y >= 0.0f && local.y < parent->getHeight();
}

void ActionMapObject::drawMarker(float x, float y, float size, const vtypes::Rectangle& rect)
{
    // Maps a point in object units into the drawn rectangle: x 50 on an object 200 wide, drawn 100
    // wide from 10, lands at 35. The square is then centred on that spot.
    const float cx = x * rect.w / getWidth() + rect.x;
    const float cy = y * rect.h / getHeight() + rect.y;
    const vtypes::Rectangle marker(cx - size / 2.0f, cy - size / 2.0f, size, size);
    tarvo::renderSystem->drawFilledRect(marker, tarvo::Color(0, 0, 0, 127));
    tarvo::renderSystem->drawRect(marker, tarvo::Color(255, 255, 255, 127));
}

void ActionMapObject::drawContent()
{
    if (!actionMapDebugEnabled() || !tarvo::renderSystem)
        return;
    const vtypes::Rectangle rect = getDrawRect();
    float size = 0.0f;
    if (engineViewport()) {
        const vtypes::Vector2 viewportSize = engineViewport()->getSize();
        // Half a percent of the viewport's diagonal, so markers look alike at any resolution: 1024
        // by 768 has a diagonal of 1280 and gives 6.4. Without a viewport the size stays 0.
        size = 0.005f * std::sqrt(viewportSize.x * viewportSize.x + viewportSize.y * viewportSize.y);
    }
    if (actionMap) {
        drawDebugTexture(rect);
        // The map is not loaded from here, so showing the overlay does not restart its idle time.
        // Select mode shows the area alone, without markers.
        if (selectMode || !actionMap->isLoaded())
            return;
        // Markers stand at the map's region centres, scaled from map pixels to the object.
        const float sx = getWidth() / float(actionMap->getWidth());
        const float sy = getHeight() / float(actionMap->getHeight());
        for (const ActionMap::Region& region : actionMap->getRegions())
            drawMarker(float(region.centerX) * sx, float(region.centerY) * sy, size, rect);
        return;
    }
    tarvo::Color fill = selectMode ? tarvo::Color(255, 255, 255, 128) : tarvo::Color(color.r, color.g, color.b, 128);
    if (shape == ShapeRect) {
        tarvo::renderSystem->drawFilledRect(rect, fill);
        if (selectMode)
            tarvo::renderSystem->drawRect(rect, tarvo::Color(0, 0, 0, 255));
    } else if (shape == ShapeEllipse) {
        // One centre point and 91 rim points, 4 degrees apart. The last one, at 360 degrees,
        // repeats the first to close the ring, and the outline below skips the centre by starting
        // at the second vertex.
        std::vector<tarvo::PlainVertex> fan(92);
        const float cx = rect.x + rect.w / 2.0f;
        const float cy = rect.y + rect.h / 2.0f;
        fan[0].x = cx, fan[0].y = cy;
        for (int i = 0; i <= 90; ++i) {
            const float a = float(i) * 4.0f * 3.14159265358979f / 180.0f;
            fan[size_t(i) + 1].x = cx + std::sin(a) * rect.w / 2.0f;
            fan[size_t(i) + 1].y = cy + std::cos(a) * rect.h / 2.0f;
        }
        tarvo::renderSystem->renderPlainTinted(tarvo::RenderOperation::TriangleFan, fan.data(), 92, fill);
        if (selectMode)
            tarvo::renderSystem->renderPlainTinted(tarvo::RenderOperation::LineStrip, fan.data() + 1, 91,
                                                   tarvo::Color(0, 0, 0, 255));
    }
    if (!selectMode)
        drawMarker(getCenter().x, getCenter().y, size, rect);
}

// Draws the map's coloured area over the object, building the texture on the first call that finds
// the map loaded. Later calls reuse the texture and debugRect, the part of the map it covers, in
// map pixels.
void ActionMapObject::drawDebugTexture(const vtypes::Rectangle& rect)
{
    if (!debugTexture && actionMap->isLoaded()) {
        const int w = actionMap->getWidth();
        const int h = actionMap->getHeight();
        const int maxSize = tarvo::renderSystem->getCaps().maxTextureSize;
        if (maxSize > 0 && (w > maxSize || h > maxSize)) {
            // A valid map can be 32767 pixels square; its overlay would take gigabytes.
            bool& warned = objectsState().warnedDebugTextureTooLarge;
            if (!warned)
                yktypes::Log::warn(kLogTag, actionMap->getName() + ".amp: too large for a debug texture");
            warned = true;
            return;
        }
        std::vector<unsigned char> pixels(size_t(w) * size_t(h) * 4, 0);
        const uint32_t wanted = colorWord() & 0xFFFFFF00u;
        bool first = true;
        int left = 0, top = 0, right = 0, bottom = 0;
        for (const ActionMap::Region& region : actionMap->getRegions()) {
            // An object with a colour shows just the region of that colour; colour 0 shows them
            // all.
            if (colorWord() != 0 && region.color != wanted)
                continue;
            region.render(pixels.data(), w, w, h);
            // The first box is taken as it is, since merging it with the initial zeros would
            // stretch the result to the corner: boxes 10 to 20 and 30 to 40 give 10 to 40, not 0
            // to 40. If no region matches, the box stays empty.
            if (colorWord() != 0 || first) {
                left = region.x1, top = region.y1, right = region.x2, bottom = region.y2;
            } else {
                left = std::min(left, region.x1), top = std::min(top, region.y1);
                right = std::max(right, region.x2), bottom = std::max(bottom, region.y2);
            }
            first = false;
        }
        // Only the part of the rectangle inside the map is copied.
        left = std::max(left, 0), top = std::max(top, 0);
        right = std::min(right, w - 1), bottom = std::min(bottom, h - 1);
        // A region wholly outside the map would give a negative size after clipping, so the size
        // stops at 0.
        debugRect = vtypes::Rectangle(float(left), float(top), float(std::max(right - left, 0)),
                                      float(std::max(bottom - top, 0)));
        const int rw = int(debugRect.w);
        const int rh = int(debugRect.h);
        // Select mode repaints the area white with a black border, leaving alpha as it was.
        if (selectMode) {
            std::vector<unsigned char> source = pixels;
            for (int y = top; y < top + rh; ++y)
                for (int x = left; x < left + rw; ++x) {
                    unsigned char* p = &pixels[(size_t(y) * size_t(w) + size_t(x)) * 4];
                    if (source[(size_t(y) * size_t(w) + size_t(x)) * 4 + 3] == 0)
                        continue;
                    int set = 0;
                    for (int dy = -2; dy <= 2; ++dy)
                        for (int dx = -2; dx <= 2; ++dx) {
                            const int nx = x + dx, ny = y + dy;
                            if (nx >= 0 && ny >= 0 && nx < w && ny < h &&
                                source[(size_t(ny) * size_t(w) + size_t(nx)) * 4 + 3] != 0)
                                ++set;
                        }
                    // White needs the whole 5 by 5 block around the pixel to be coloured. Anything
                    // within two pixels of an edge turns black, and so do pixels near the map's
                    // border, since neighbours beyond it are not counted.
                    const unsigned char v = set == 25 ? 255 : 0;
                    p[0] = p[1] = p[2] = v;
                }
        }
        // The area sits in the top left corner of a texture with power-of-two sides, the rest left
        // transparent: 100 by 60 goes into 128 by 64.
        const int tw = nextPowerOfTwo(rw);
        const int th = nextPowerOfTwo(rh);
        std::vector<unsigned char> texture(size_t(tw) * size_t(th) * 4, 0);
        // Copied row by row because the two buffers have different row lengths, w pixels in the
        // map and tw in the texture.
        for (int y = 0; y < rh; ++y)
            std::copy_n(&pixels[(size_t(top + y) * size_t(w) + size_t(left)) * 4], size_t(rw) * 4,
                        &texture[size_t(y) * size_t(tw) * 4]);
        yktypes::Log::debug(kLogTag, ystr::format("%s.amp: creating %d x %d debug texture",
                                                  actionMap->getName().c_str(), tw, th));
        debugTexture = tarvo::renderSystem->newTexture(false);
        if (debugTexture && !debugTexture->createFromData(tw, th, texture.data(), tarvo::Image::RGBA,
                                                          tarvo::Texture::Managed)) {
            // A failed texture is dropped, so the next draw tries again.
            delete debugTexture;
            debugTexture = nullptr;
        }
    }
    if (!debugTexture)
        return;
    const float mw = float(actionMap->getWidth());
    const float mh = float(actionMap->getHeight());
    // Must match the size used at creation, as the texture coordinates depend on it: an area 100
    // wide in a texture 128 wide is drawn up to 0.78125, which keeps the transparent padding out.
    const float tw = float(nextPowerOfTwo(int(debugRect.w)));
    const float th = float(nextPowerOfTwo(int(debugRect.h)));
    tarvo::renderSystem->bindTexture(debugTexture);
    tarvo::renderSystem->drawTexturedRect(
        vtypes::Rectangle(debugRect.x * rect.w / mw + rect.x, debugRect.y * rect.h / mh + rect.y,
                          debugRect.w * rect.w / mw, debugRect.h * rect.h / mh),
        vtypes::Rectangle(0.0f, 0.0f, debugRect.w / tw, debugRect.h / th));
    tarvo::renderSystem->bindTexture(nullptr);
}

} // namespace vorn

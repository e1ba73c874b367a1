#include <vorn/EngineObjects.h>

namespace {

// An engine object type whose behaviour comes with its own class; until then a plain object that
// answers its type name.
template <const char* Name>
class EngineObject : public tarvoui::Object {
public:
    using Object::Object;
    static tarvoui::Object* create(const ystr& name, vtypes::Rectangle rect) { return new EngineObject(name, rect); }
    ystr getClassName() const override { return Name; }
};

constexpr char kPausableObject[] = "PausableObject";
constexpr char kLineObject[] = "LineObject";
constexpr char kLoopSound[] = "LoopSound";
constexpr char kDraggableContainer[] = "DraggableContainer";
constexpr char kHiddenObject[] = "HiddenObject";
constexpr char kItemReceiver[] = "ItemReceiver";
constexpr char kInventoryPane[] = "InventoryPane";
constexpr char kActionMap[] = "ActionMap";
constexpr char kDelayedCall[] = "DelayedCall";
constexpr char kObjectDestructor[] = "ObjectDestructor";
constexpr char kSceneSwitchDestructor[] = "SceneSwitchDestructor";

} // namespace

tarvoui::Object* VornViewportObject::create(const ystr& name, vtypes::Rectangle rect)
{
    return new VornViewportObject(name, rect);
}

tarvoui::Object* VornVideoObject::create(const ystr& name, vtypes::Rectangle rect)
{
    return new VornVideoObject(name, rect);
}

tarvoui::Object* VornImageBox::create(const ystr& name, vtypes::Rectangle rect)
{
    return new VornImageBox(name, rect);
}

const EngineObjectType engineObjectTypes[11] = {
    {kPausableObject, &EngineObject<kPausableObject>::create},
    {kLineObject, &EngineObject<kLineObject>::create},
    {kLoopSound, &EngineObject<kLoopSound>::create},
    {kDraggableContainer, &EngineObject<kDraggableContainer>::create},
    {kHiddenObject, &EngineObject<kHiddenObject>::create},
    {kItemReceiver, &EngineObject<kItemReceiver>::create},
    {kInventoryPane, &EngineObject<kInventoryPane>::create},
    {kActionMap, &EngineObject<kActionMap>::create},
    {kDelayedCall, &EngineObject<kDelayedCall>::create},
    {kObjectDestructor, &EngineObject<kObjectDestructor>::create},
    {kSceneSwitchDestructor, &EngineObject<kSceneSwitchDestructor>::create},
};

#include <vorn/EngineObjects.h>

#include <vorn/ActionMapObject.h>
#include <vorn/InventoryPane.h>
#include <vorn/LoopSound.h>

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

constexpr char kLineObject[] = "LineObject";
constexpr char kHiddenObject[] = "HiddenObject";

} // namespace

tarvoui::Object* VornVideoObject::create(const ystr& name, vtypes::Rectangle rect)
{
    return new VornVideoObject(name, rect);
}

tarvoui::Object* VornImageBox::create(const ystr& name, vtypes::Rectangle rect)
{
    return new VornImageBox(name, rect);
}

const EngineObjectType engineObjectTypes[11] = {
    {"PausableObject", &PausableObject::create},
    {kLineObject, &EngineObject<kLineObject>::create},
    {"LoopSound", &LoopSound::create},
    {"DraggableContainer", &DraggableContainer::create},
    {kHiddenObject, &EngineObject<kHiddenObject>::create},
    {"ItemReceiver", &ItemReceiver::create},
    {"InventoryPane", &InventoryPane::create},
    {"ActionMap", &ActionMapObject::create},
    {"DelayedCall", &DelayedCall::create},
    {"ObjectDestructor", &ObjectDestructor::create},
    {"SceneSwitchDestructor", &SceneSwitchDestructor::create},
};

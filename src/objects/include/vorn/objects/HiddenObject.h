#pragma once
// The engine's image box, which every "ImageBox" of every dataset is, and the hidden object of a
// hidden-object game.
//
// A VornImageBox draws like the framework's image box; with a "Click" event bound it is also a button
// ("MouseDown", "MouseUp", "Click", "MouseCancel", "HoverStarted", "HoverFinished"). A HiddenObject,
// clicked while no item is selected, sets its state variable, raises "Found" and asks for a reset of
// the scene; clicked while an item is selected, it drops the item and reports a failed use of it.

#include <tarvoui/buttonbase.h>
#include <tarvoui/imagebox.h>
#include <yktypes/ystr.h>

namespace vorn {

class VornImageBox : public tarvoui::ImageBox, public tarvoui::ButtonBase {
public:
    using EventReceiver::triggerEvent;

    VornImageBox(const ystr& name, vtypes::Rectangle rect);
    static tarvoui::Object* create(const ystr& name, vtypes::Rectangle rect);

    // The image box's properties; the button part has none.
    ystr getProperty(const ystr& name) const override;
    bool setProperty(const ystr& name, const ystr& value) override;
    // Without a bound "Click" the box takes no press and raises nothing.
    bool handleMouseDown(int keyCode) override;
    bool handleMouseUp(int keyCode) override;
    void handleMouseCancel(int keyCode) override;

    // ButtonBase's view of the Object part.
    ystr getName() const override { return name; }
    bool isCursorInside() override { return Object::isCursorInside(); }
    int getFocusIndex() const override { return Object::getFocusIndex(); }
    tarvoui::Object* getParent() const override { return parent; }
    tarvoui::Dataset* getDataset() const override { return Object::getDataset(); }
};

// How much larger than drawn every hidden object is hit: 1.5 on tablets, 2 on other touch idioms, set
// when a hidden object is created (a pc idiom leaves it as it is).
float& hitScale();

class HiddenObject : public VornImageBox {
public:
    using Object::isPointInside;

    HiddenObject(const ystr& name, vtypes::Rectangle rect);
    // Sets hitScale for the UI's idiom, then makes the object.
    static tarvoui::Object* create(const ystr& name, vtypes::Rectangle rect);

    ystr getClassName() const override;
    tarvoui::PropertyDescriptions getPropertyDescriptions() const override;
    ystr getProperty(const ystr& name) const override;
    bool setProperty(const ystr& name, const ystr& value) override;
    // The hit test with the object scaled by hitScale about its centre.
    bool isPointInside(float x, float y) override;
    // Drawn halved in alpha while disabled; with the framework's debug drawing, its hit area too. An
    // object without an image draws nothing and warns once, naming itself and its dataset file.
    void drawContent() override;
    bool handleMouseDown(int keyCode) override;
    bool handleMouseUp(int keyCode) override;
    // The image box's cancel; without a bound "Click" it still lets go of the press.
    void handleMouseCancel(int keyCode) override;

    // Sets the variable to the value, raises "Found" and queues the reset of the active scene; nothing
    // when the variable already holds the value. An unknown variable throws.
    void onFound();
    // The handler of "_ItemUseFail": the UI's failed use of the item named in the record.
    void onItemUseFail(tarvoui::EventInfo* info);
    // Stores the item; set while the active scene runs its script, it is also listed on the debug
    // panel's Scene tab.
    void setItem(const ystr& name);

    ystr item;
    ystr var;
    ystr value = "0";

private:
    bool warnedWithoutImage = false;
};

} // namespace vorn

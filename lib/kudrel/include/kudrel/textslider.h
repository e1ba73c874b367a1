#pragma once
// The text slider of the upsell screen: cycles through the localized texts prefix + "0", prefix + "1",
// ... of its dataset with two labels of its own. Each text rests for display_time seconds while drifting
// sideways by move_range, then slides out in move_time seconds while the next slides in. The slider
// keeps its labels: a script cannot destroy them while the slider stays.

#include <tarvoui/object.h>
#include <tarvoui/property.h>
#include <tarvoui/watch.h>
#include <yktypes/containers.h>
#include <yktypes/ystr.h>

namespace tarvoui {
class Label;
}

namespace kudrel {

class UpsellTextSlider : public tarvoui::Object {
public:
    UpsellTextSlider(const ystr& name, vtypes::Rectangle rect);
    ~UpsellTextSlider() override;
    static tarvoui::Object* create(const ystr& name, vtypes::Rectangle rect);

    // "RegisteredInDataset" builds the labels, "UnregisteredFromDataset" removes them.
    void notifyEvent(const ystr& type, tarvoui::EventInfo* info) override;
    ystr getClassName() const override;
    tarvoui::PropertyDescriptions getPropertyDescriptions() const override;
    ystr getProperty(const ystr& name) const override;
    bool setProperty(const ystr& name, const ystr& value) override;
    void update(float timeDelta) override;

    static const tarvoui::PropertyDescriptions& propertyDescriptions();

    ystr getFont() const { return font; }
    // Stores the font and gives it to every label.
    void setFont(const ystr& fontName);

    ystr textKeyPrefix;
    ystr font;
    float displayTime = 3.0f;
    float moveTime = 0.5f;
    float moveRange = 50.0f;
    yarray<tarvoui::Kept<tarvoui::Label>> labels;
    float totalTime = 0.0f;
    yarray<ystr> texts;

private:
    void removeLabels(tarvoui::Dataset* from);
};

} // namespace kudrel

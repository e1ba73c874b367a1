#pragma once
// Text in the object tree. LabelBase is the text part that widgets carry: a text or the key of a localized
// text, a font name, horizontal and vertical alignment, a text colour, a shadow or border effect with an
// optional colour of its own, a text offset and a background colour. It is not an object by itself: the
// class that carries it is also an Object, supplies the dataset and passes itself as the receiver of its
// events. Label is the plain carrier.

#include <tarvo/color.h>
#include <tarvoui/event.h>
#include <tarvoui/object.h>
#include <tarvoui/property.h>
#include <vtypes/rectangle.h>
#include <vtypes/vector2.h>
#include <yktypes/ystr.h>

namespace tarvoui {

class Dataset;

class LabelBase : public EventForwarder {
public:
    enum Effect { None = 0, Shadow = 1, Border = 2 };

    // The carrier passes itself: the text part raises its events on it.
    explicit LabelBase(EventReceiver* carrier);
    virtual ~LabelBase();
    LabelBase(const LabelBase&) = delete;
    LabelBase& operator=(const LabelBase&) = delete;

    // Sets the text and clears the key; "TextChanged" when the text differs.
    virtual void setText(const ystr& text);
    // The carrier's dataset.
    virtual Dataset* getDataset() const = 0;
    virtual PropertyDescriptions getPropertyDescriptions() const;
    // Acts on "LocalizationChanged" only: a keyed text is looked up again.
    virtual void notifyEvent(const ystr& type, EventInfo* args);

    // "font", "text", "text_key", "horz_formatting", "vert_formatting", "text_color", "effect",
    // "text_offset", "text_offset_x", "text_offset_y", "background_color".
    static const PropertyDescriptions& propertyDescriptions();

    // The text of the key in the carrier's dataset; "TextKeyChanged" when the key differs.
    void setTextKey(const ystr& key);
    // False, changing nothing, when the key is the current one; else setTextKey.
    bool trySetTextKey(const ystr& key);

    const ystr& getText() const { return text; }
    const ystr& getTextKey() const { return textKey; }
    const ystr& getFont() const { return font; }
    void setFont(const ystr& value) { font = value; }
    void setTextColor(const tarvo::Color& value) { textColor = value; }
    vtypes::Vector2 getTextOffset() const { return textOffset; }
    void setHorzFormatting(int value) { horzFormatting = value; }
    void setVertFormatting(int value) { vertFormatting = value; }
    void setEffect(int value) { effect = value; }

    // "" for a name LabelBase does not know.
    ystr getProperty(const ystr& name) const;
    // False for a name LabelBase does not know, and for a formatting or effect word it does not accept
    // (with a warning). Colour and vector texts that do not parse throw and keep the field.
    bool setProperty(const ystr& name, const ystr& value);

    // A filled box with an outline in the text colour, when the background colour has any alpha.
    void drawBackground(const vtypes::Rectangle& rect, const tarvo::Color& color, const tarvo::Color& background);
    // The text through the text renderer, tinted by color times the text colour.
    void drawText(const tarvo::Color& color, const vtypes::Rectangle& rect);

    ystr text;
    ystr textKey;
    ystr font;
    bool useFormatting = true;
    tarvo::Color textColor{255, 255, 255, 255};
    vtypes::Vector2 textOffset;
    int horzFormatting = 7;  // center_wrapped
    int vertFormatting = 1;  // center
    int effect = None;
    bool useEffectColor = false;
    tarvo::Color effectColor{0, 0, 0, 255};
    tarvo::Color backgroundColor{0, 0, 0, 0};

private:
    bool setEffectText(const ystr& value);
};

class Label : public Object, public LabelBase {
public:
    using EventReceiver::triggerEvent;

    Label(const ystr& name, vtypes::Rectangle rect);
    ~Label() override;
    static Object* create(const ystr& name, vtypes::Rectangle rect) { return new Label(name, rect); }

    void notifyEvent(const ystr& type, EventInfo* args) override;
    Dataset* getDataset() const override;
    ystr getClassName() const override;
    PropertyDescriptions getPropertyDescriptions() const override;
    ystr getProperty(const ystr& name) const override;
    bool setProperty(const ystr& name, const ystr& value) override;
    void drawContent() override;

protected:
    // 0.5 when "use_disabled_alpha" is set and the label or an ancestor is disabled, else 1.
    double disabledFactor() const;
};

}  // namespace tarvoui

/*
 * Keeps a label's text and styling, converts them to and from property strings, and draws them
 * through the render system and the text renderer. The text is either set literally or looked up
 * in the dataset by a key, and the key is remembered so that a change of localization can repeat
 * the lookup. Changes of text and key are raised as events.
 */
#include "tarvoui/label.h"

#include "tarvoui/dataset.h"
#include "tarvoui/tarvoui.h"

#include <merok/renderer.h>
#include <tarvo/rendersystem.h>
#include <tarvo/valuetext.h>
#include <yktypes/log.h>

#include <cctype>

namespace tarvoui {

namespace {

struct AlignmentName {
    int value;
    const char* name;
};

// drawText() casts these numbers straight to merok::Alignment, so they must agree with that enum.
// The two directions need separate tables because their names differ: "center" is in both, "top"
// just in the vertical one.
constexpr AlignmentName horizontalNames[] = {{1, "center"},        {3, "left"},           {4, "right"},
                                             {5, "left_wrapped"},  {6, "right_wrapped"},  {7, "center_wrapped"},
                                             {8, "justified"}};
constexpr AlignmentName verticalNames[] = {{0, "top"}, {1, "center"}, {2, "bottom"}};
// Indexed by the effect value: setEffectText() stores the position of the matching name, so the
// order must follow None, Shadow and Border.
const char* const effectNames[] = {"none", "shadow", "border"};

// A number without an entry, such as 2 in the horizontal table, reads as an empty string.
template <std::size_t N>
ystr alignmentName(const AlignmentName (&names)[N], int value) {
    for (const AlignmentName& entry : names)
        if (entry.value == value)
            return entry.name;
    return "";
}

// Without a match, value is left untouched, so a rejected name keeps the current alignment.
template <std::size_t N>
bool alignmentValue(const AlignmentName (&names)[N], const ystr& name, int& value) {
    for (const AlignmentName& entry : names)
        if (name == entry.name) {
            value = entry.value;
            return true;
        }
    return false;
}

// Accepts exactly 6 or 8 hex digits with no prefix: "ff8000" passes, while "#ff8000" has 7
// characters and fails.
bool isColorModifier(const ystr& text) {
    if (text.size() != 6 && text.size() != 8)
        return false;
    // The unsigned type matters: std::isxdigit() is undefined for the negative values a plain char
    // can hold.
    for (unsigned char c : text)
        if (!std::isxdigit(c))
            return false;
    return true;
}

void warnUnsupported(const char* property, const ystr& value) {
    yktypes::Log::warn(logTag, ystr("'") + property + "=' does not support value '" + value + "'.");
}

}  // namespace

LabelBase::LabelBase(EventReceiver* carrier) : EventForwarder(carrier) {}
LabelBase::~LabelBase() = default;

const PropertyDescriptions& LabelBase::propertyDescriptions() {
    static const PropertyDescriptions list = chainPropertyDescriptions(
        PropertyDescriptions(), {{"font", PropertyDescription::String},
                                 {"text", PropertyDescription::String},
                                 {"text_key", PropertyDescription::String},
                                 {"horz_formatting", PropertyDescription::Enum},
                                 {"vert_formatting", PropertyDescription::Enum},
                                 {"text_color", PropertyDescription::Color},
                                 {"effect", PropertyDescription::Enum},
                                 {"text_offset", PropertyDescription::Vec2},
                                 {"text_offset_x", PropertyDescription::Float},
                                 {"text_offset_y", PropertyDescription::Float},
                                 {"background_color", PropertyDescription::Color}});
    return list;
}

PropertyDescriptions LabelBase::getPropertyDescriptions() const { return propertyDescriptions(); }

void LabelBase::setText(const ystr& value) {
    const bool changed = value != text;
    text = value;
    // Literal text cuts the tie to a key; otherwise the next localization change would overwrite
    // it.
    textKey = "";
    if (changed)
        triggerEvent(Event::TextChanged, nullptr);
}

void LabelBase::setTextKey(const ystr& requested) {
    const ystr key = requested;  // the caller may pass textKey itself, which setText clears
    // Must be compared before setText() clears textKey, or an unchanged key would look new.
    const bool changed = key != textKey;
    Dataset* owner = getDataset();
    if (owner) {
        setText(owner->getText(key));
    } else {
        // Outside a dataset there is nothing to look the key up in: the key stands for its text.
        yktypes::Log::warn(logTag, "No dataset to look up text key '" + key + "' in; showing the key.");
        setText(key);
    }
    // Stored again last, because setText() has just cleared it. TextChanged is therefore raised
    // while the key is still empty, and TextKeyChanged once it is in place.
    textKey = key;
    if (changed)
        triggerEvent(Event::TextKeyChanged, nullptr);
}

bool LabelBase::trySetTextKey(const ystr& key) {
    if (key == textKey)
        return false;
    setTextKey(key);
    return true;
}

void LabelBase::notifyEvent(const ystr& type, EventInfo*) {
    // Repeating the lookup with the same key refreshes the text without raising TextKeyChanged;
    // TextChanged follows if the new text differs. Literal text has an empty key and is left
    // alone.
    if (type == Event::LocalizationChanged && !textKey.empty())
        setTextKey(textKey);
}

ystr LabelBase::getProperty(const ystr& name) const {
    if (name == "font")
        return font;
    if (name == "text")
        return text;
    if (name == "text_key")
        return textKey;
    if (name == "horz_formatting")
        return alignmentName(horizontalNames, horzFormatting);
    if (name == "vert_formatting")
        return alignmentName(verticalNames, vertFormatting);
    if (name == "text_color")
        return textColor.hex();
    if (name == "background_color")
        return backgroundColor.hex();
    if (name == "effect") {
        // The range check protects the array index; a value outside it gives an empty name. An
        // effect colour is appended after a colon, the separator setEffectText() splits on.
        ystr value = effect >= None && effect <= Border ? effectNames[effect] : "";
        if (useEffectColor)
            value += ":" + effectColor.hex();
        return value;
    }
    if (name == "text_offset")
        return tarvo::vector2ToString(textOffset);
    if (name == "text_offset_x")
        return propertytext::fromFloat(textOffset.x);
    if (name == "text_offset_y")
        return propertytext::fromFloat(textOffset.y);
    return "";
}

// False means either an unknown name or a rejected value; the rejected cases also log a warning.
bool LabelBase::setProperty(const ystr& name, const ystr& value) {
    if (name == "font") {
        font = value;
    } else if (name == "text_key") {
        setTextKey(value);
    } else if (name == "text") {
        setText(value);
    } else if (name == "horz_formatting") {
        if (!alignmentValue(horizontalNames, value, horzFormatting)) {
            warnUnsupported("horz_formatting", value);
            return false;
        }
    } else if (name == "vert_formatting") {
        if (!alignmentValue(verticalNames, value, vertFormatting)) {
            warnUnsupported("vert_formatting", value);
            return false;
        }
    } else if (name == "text_color") {
        textColor.set(value);
    } else if (name == "background_color") {
        backgroundColor.set(value);
    } else if (name == "text_offset") {
        textOffset = tarvo::stringToVector2(value);
    } else if (name == "text_offset_x") {
        textOffset.x = propertytext::toFloat(value);
    } else if (name == "text_offset_y") {
        textOffset.y = propertytext::toFloat(value);
    } else if (name == "effect") {
        return setEffectText(value);
    } else {
        return false;
    }
    return true;
}

bool LabelBase::setEffectText(const ystr& value) {
    // Reset first, so an empty value or an unknown name ends with no effect. For "border:00ff00"
    // the name gives index 2 and the colour is set. With "border:zz" the result is false, yet the
    // border stays on without a colour of its own.
    effect = None;
    useEffectColor = false;
    const yarray<ystr> pieces = value.split(':', -1, true);
    if (pieces.empty())
        return true;
    int kind = -1;
    for (int i = 0; i < 3; ++i)
        if (pieces[0] == effectNames[i])
            kind = i;
    if (kind < 0) {
        warnUnsupported("effect", pieces[0]);
        return false;
    }
    effect = kind;
    if (pieces.size() < 2)
        return true;
    if (!isColorModifier(pieces[1])) {
        yktypes::Log::warn(logTag, "'effect=' is using invalid color modifier '" + pieces[1] + "'.");
        return false;
    }
    useEffectColor = true;
    effectColor.set(pieces[1]);
    return true;
}

void LabelBase::drawBackground(const vtypes::Rectangle& rect, const tarvo::Color&, const tarvo::Color& background) {
    // Zero alpha skips the outline as well, since it takes its colour from the text but its alpha
    // from the background.
    if (background.a == 0 || !tarvo::renderSystem)
        return;
    tarvo::renderSystem->drawFilledRect(rect, background);
    tarvo::renderSystem->drawRect(rect, tarvo::Color(textColor.r, textColor.g, textColor.b, background.a));
}

void LabelBase::drawText(const tarvo::Color& color, const vtypes::Rectangle& rect) {
    if (text.empty() || !merok::renderer)
        return;
    // Prefixes are added from right to left: "Hi" with formatting off and a plain shadow becomes
    // "[s][-]Hi". An effect colour goes inside the tag, after a colon.
    ystr shown = useFormatting ? text : "[-]" + text;
    const ystr modifier = useEffectColor ? ":" + effectColor.hex() : ystr();
    if (effect == Shadow)
        shown = "[s" + modifier + "]" + shown;
    else if (effect == Border)
        shown = "[b" + modifier + "]" + shown;
    // The text's own colour multiplies the one passed in, so fading done by the caller carries
    // over. The offset is handed over negated: (3, 5) becomes (-3, -5).
    merok::renderer->drawText(font, shown, static_cast<merok::Alignment>(horzFormatting),
                              static_cast<merok::Alignment>(vertFormatting), color * textColor, rect,
                              vtypes::Vector2(-textOffset.x, -textOffset.y));
}

}  // namespace tarvoui

/*
 * Shows a series of texts from its dataset one after another, sliding each out sideways as the
 * next comes in. Registration in a dataset creates the labels and unregistration removes them.
 * Between those, update derives every position and text from the running total of time, so there
 * is no per-label state to keep in step. The texts are fetched on the first update that has
 * labels, a key prefix and a dataset.
 */
#include "kudrel/textslider.h"

#include "screenparts.h"
#include "sliderclock.h"

#include <tarvoui/dataset.h>
#include <tarvoui/event.h>
#include <tarvoui/label.h>

namespace kudrel {

namespace {
// Two are enough: during a move one label leaves while the other enters.
constexpr int labelCount = 2;
}

UpsellTextSlider::UpsellTextSlider(const ystr& name, vtypes::Rectangle rect) : Object(name, rect) {}

UpsellTextSlider::~UpsellTextSlider()
{
    // Labels the engine has already destroyed read as null and must go first, since releasePart
    // uses the pointer it gets.
    screenparts::dropDestroyed(labels);
    for (tarvoui::Label* label : labels)
        screenparts::releasePart(this, label);
}

tarvoui::Object* UpsellTextSlider::create(const ystr& name, vtypes::Rectangle rect)
{
    return new UpsellTextSlider(name, rect);
}

void UpsellTextSlider::notifyEvent(const ystr& type, tarvoui::EventInfo* info)
{
    Object::notifyEvent(type, info);
    tarvoui::Dataset* eventDataset = info ? info->dataset : nullptr;
    if (type == tarvoui::Event::RegisteredInDataset) {
        // Existing labels are kept, so a repeated registration event does not make a second set.
        if (!labels.empty() || !eventDataset)
            return;
        for (int i = 0; i < labelCount; ++i) {
            auto* label = new tarvoui::Label("KudrelUpsellLabel_" + ystr(i) + "_" + getName(),
                                             vtypes::Rectangle(0.0f, 0.0f, getWidth(), getHeight()));
            // Registration comes before attachChild, so on failure the label hangs nowhere yet and
            // can simply be deleted.
            try {
                eventDataset->registerObjects(label);
            } catch (...) {
                delete label;
                throw;
            }
            attachChild(label);
            labels.push_back(tarvoui::Kept<tarvoui::Label>(label, "the text slider", this));
            label->setFont(font);
            label->setEffect(tarvoui::LabelBase::Border);
            label->anchorLeft = label->anchorRight = label->anchorTop = label->anchorBottom = true;
        }
        // A step of 0 places the labels and fills in their texts right away without advancing the
        // clock.
        update(0.0f);
    } else if (type == tarvoui::Event::UnregisteredFromDataset) {
        removeLabels(eventDataset);
    }
}

void UpsellTextSlider::removeLabels(tarvoui::Dataset* from)
{
    screenparts::dropDestroyed(labels);
    for (tarvoui::Label* label : labels) {
        // A label that is no longer a child was cut loose by a dataset freeing its content, and
        // that dataset deletes it.
        if (!childObjects.contains(label))
            continue;
        // Unregistering the slider unregisters its children first: only a label still registered
        // there is unregistered here.
        if (from && label->getDataset() == from)
            from->unregisterObjects(label);
        screenparts::releasePart(this, label);
    }
    labels.clear();
}

ystr UpsellTextSlider::getClassName() const { return "UpsellTextSlider"; }

const tarvoui::PropertyDescriptions& UpsellTextSlider::propertyDescriptions()
{
    static const tarvoui::PropertyDescriptions list = tarvoui::chainPropertyDescriptions(
        Object::propertyDescriptions(), {
            {"text_key_prefix", tarvoui::PropertyDescription::String},
            {"font", tarvoui::PropertyDescription::String},
            {"display_time", tarvoui::PropertyDescription::Float},
            {"move_time", tarvoui::PropertyDescription::Float},
            {"move_range", tarvoui::PropertyDescription::Float},
        });
    return list;
}

tarvoui::PropertyDescriptions UpsellTextSlider::getPropertyDescriptions() const { return propertyDescriptions(); }

ystr UpsellTextSlider::getProperty(const ystr& name) const
{
    if (name == "text_key_prefix")
        return textKeyPrefix;
    if (name == "font")
        return font;
    if (name == "display_time")
        return tarvoui::propertytext::fromFloat(displayTime);
    if (name == "move_time")
        return tarvoui::propertytext::fromFloat(moveTime);
    if (name == "move_range")
        return tarvoui::propertytext::fromFloat(moveRange);
    return Object::getProperty(name);
}

bool UpsellTextSlider::setProperty(const ystr& name, const ystr& value)
{
    if (name == "text_key_prefix") {
        textKeyPrefix = value;
        // Emptying the list makes the next update fetch the texts under the new prefix; the clock
        // runs on.
        texts.clear();
    } else if (name == "font") {
        setFont(value);
    } else if (name == "display_time") {
        displayTime = clock::readNumber(value);
    } else if (name == "move_time") {
        moveTime = clock::readNumber(value);
    } else if (name == "move_range") {
        moveRange = clock::readNumber(value);
    } else {
        return Object::setProperty(name, value);
    }
    return true;
}

void UpsellTextSlider::setFont(const ystr& fontName)
{
    // Stored as well as applied, because labels made later take their font from here.
    font = fontName;
    screenparts::dropDestroyed(labels);
    for (tarvoui::Label* label : labels)
        label->setFont(fontName);
}

void UpsellTextSlider::update(float timeDelta)
{
    Object::update(timeDelta);
    // The clock advances even while there is nothing to show. A sum that is no longer finite
    // starts again at 0.
    totalTime += timeDelta;
    if (!std::isfinite(totalTime))
        totalTime = 0.0f;
    screenparts::dropDestroyed(labels);
    if (labels.empty() || textKeyPrefix.empty())
        return;
    if (texts.empty()) {
        tarvoui::Dataset* own = getDataset();
        if (!own)
            return;
        // Keys are the prefix plus 0, 1, 2 and so on; the first gap ends the list, and 100 texts
        // is the limit. If none is found, the next update tries again.
        for (int i = 0; i < 100; ++i) {
            const ystr key = textKeyPrefix + ystr(i);
            if (!own->hasTextEntry(key))
                break;
            texts.push_back(own->getTextEntry(key));
        }
        if (texts.empty())
            return;
    }

    const float D = displayTime;
    const float M = moveTime;
    const float C = D + M;
    const bool running = C > 0.0f;  // otherwise the first text stays
    const int T = static_cast<int>(texts.size());
    const int n = static_cast<int>(labels.size());

    // The place within one cycle of D + M. With D = 4, M = 1 and totalTime = 9.5, x is 4.5, so
    // half of the move is done and progress is 0.5.
    const float x = clock::posmod(totalTime, C);
    float drift = 0.0f;
    float progress = 0.0f;
    // x is not negative, so this branch implies D > 0 and the division holds. Drift goes from -1
    // to 1 during the display time.
    if (x < D) {
        drift = x / D * 2.0f - 1.0f;
    } else {
        progress = running && M > 0.0f ? (x - D) / M : (running ? 1.0f : 0.0f);
        // Drift runs back from 1 to -1 during the move, which is where the next cycle begins, so
        // the text does not jump.
        drift = D > 0.0f ? 1.0f - 2.0f * progress : 0.0f;
    }
    const int turn = running ? clock::truncate(totalTime / C) : 0;
    // Wrapped because turn can be as large as int allows, where adding i would overflow. T * n is
    // a multiple of T, so the choice of text is unaffected.
    const int r = clock::wrap(turn, T * n);
    const int q = clock::wrap(turn, n);
    const float width = getWidth();
    for (int i = 0; i < n; ++i) {
        tarvoui::Label* label = labels[(i + q) % n];
        // Entry 0 is the leaving label and entry 1 waits one width to the left. Continuing the
        // example with width 200, three texts and turn 1: labels[1] shows texts[1] at x = 100 and
        // labels[0] shows texts[2] at x = -100. In the next turn q changes, and labels[0] goes on
        // as entry 0 with the same text.
        label->setX((progress - i) * width + moveRange * drift);
        label->setText(texts[(i + r) % T]);
    }
}

} // namespace kudrel

/*
 * Gives the debug panel's tabs their shared behaviour: a button, a content tree and list boxes
 * that can be refilled. activate() colours the button and has createContent() build the tree;
 * deactivate() restores the colour and destroys the tree. No separate flag records this state:
 * isActive() reads it from the button's text colour.
 */
#include <vorn/debug/DebugTab.h>

#include <algorithm>

#include <tarvo/systeminfo.h>
#include <tarvoui/container.h>
#include <tarvoui/dataset.h>
#include <tarvoui/event.h>
#include <tarvoui/scrollarea.h>
#include <tarvoui/togglebutton.h>
#include <uiplugins/listbox.h>
#include <vorn/debug/DebugUI.h>
#include <vorn/ui/UI.h>

namespace vorn {

namespace {

// isActive() compares against this colour's hex text, FFCC00FF, so both must change together.
const tarvo::Color kActiveText(0xFF, 0xCC, 0x00, 0xFF);
const tarvo::Color kInactiveText(0xFF, 0xFF, 0xFF, 0xFF);

} // namespace

const char* const DebugTab::ButtonNormalImage = "0x303030DF";
const char* const DebugTab::ButtonHoverImage = "0xAFAFAF7F";
const char* const DebugTab::ButtonPushedImage = "0xFFFFFF7F";
const char* const DebugTab::ButtonFont = "debug";

// keeperWords() uses name, so name must be declared before contentRoot and button in the class:
// members are initialised in declaration order.
DebugTab::DebugTab(const ystr& tabName) : name(tabName), contentRoot(keeperWords()), button(keeperWords()) {}

DebugTab::~DebugTab() = default;

ystr DebugTab::keeperWords() const
{
    return "the debug panel's " + name + " tab";
}

void DebugTab::onButtonClick(tarvoui::EventInfo*) {}

void DebugTab::updateInBackground(float) {}

void DebugTab::forgetButton()
{
    button.reset();
}

void DebugTab::styleButton(tarvoui::TextImageButton* target)
{
    tarvoui::Dataset* owner = target->getDataset();
    target->setImage(owner->getImage(ButtonNormalImage));
    target->setHoverImage(owner->getImage(ButtonHoverImage));
    target->setPushedImage(owner->getImage(ButtonPushedImage));
    target->setFont(ButtonFont);
    target->setHorzFormatting(1);
}

tarvoui::TextImageButton* DebugTab::createButton(float x, float y, float height, tarvoui::Object* parent)
{
    button = createButtonObject(name, parent, x, y, height);
    return button;
}

tarvoui::TextImageButton* DebugTab::createButtonObject(const ystr& buttonName, tarvoui::Object* parent, float x,
                                                       float y, float height)
{
    auto* made = new tarvoui::TextImageButton("debugui_btn_" + buttonName, vtypes::Rectangle(x, y, 3.0f * height, height));
    try {
        parent->getDataset()->registerObjects(made);
    } catch (...) {
        // A button that could not be registered is still held only here, so it is deleted before
        // the exception goes on.
        delete made;
        throw;
    }
    // Styling fetches images from the button's dataset, so it has to follow registration.
    styleButton(made);
    parent->attachChild(made);
    made->setText(buttonName);
    made->registerEvent(tarvoui::Event::Click, new tarvoui::MemberCallbackEvent<DebugTab>(this, &DebugTab::onButtonClick));
    return made;
}

tarvoui::Container* DebugTab::createContentContainer(const ystr& objectName, tarvoui::Object* parent)
{
    if (!parent || !parent->getDataset())
        return nullptr;
    // Below the tab buttons and the line under them.
    const float top = 47.0f;
    // A parent lower than 47 gives a height of 0, not a negative one: 30 - 47 = -17 becomes 0.
    auto* content = new tarvoui::Container(objectName, vtypes::Rectangle(0.0f, top, parent->getWidth(),
                                                                        std::max(parent->getHeight() - top, 0.0f)));
    content->anchorLeft = content->anchorRight = content->anchorTop = content->anchorBottom = true;
    parent->attachAndRegisterChild(content);
    return content;
}

void DebugTab::activate()
{
    if (button)
        button->setTextColor(kActiveText);
    DebugUI* overlay = getDebugUI();
    contentRoot = createContent(overlay ? overlay->panelRoot.get() : nullptr);
}

void DebugTab::deactivate()
{
    if (button)
        button->setTextColor(kInactiveText);
    if (tarvoui::Object* content = contentRoot) {
        // contentRoot is emptied first, so it does not point at objects being destroyed; the local
        // pointer still names them.
        contentRoot.reset();
        if (tarvoui::Dataset* owner = content->getDataset())
            owner->destroyObjects(content);
    }
}

bool DebugTab::isActive()
{
    return button && button->textColor.hex() == "FFCC00FF";
}

vtypes::Vector2 DebugTab::getPanelScale()
{
    // (9 x DPI / (H x d)) x (H / 768) for each axis, with the root's height H cancelled out, so that a
    // root without height still has a scale.
    const float dpi = tarvo::getSystemInfo().displayDpi;
    vtypes::Vector2 derived(1.0f, 1.0f);
    if (ui() && ui()->getRootObject())
        derived = ui()->getRootObject()->getDerivedScale(nullptr);
    // At 96 DPI and a derived scale of 1 this gives 9 x 96 / 768 = 1.125; a derived scale of 2
    // halves it to 0.5625.
    return vtypes::Vector2(9.0f * dpi / (768.0f * derived.x), 9.0f * dpi / (768.0f * derived.y));
}

bool DebugTab::fillListBox(uiplugins::ListBox* listBox, const yarray<ystr>& texts)
{
    const yarray<ystr> current = listBox->getItemTexts();
    if (current.size() == texts.size()) {
        for (int i = 0; i < int(texts.size()); ++i) {
            if (current[i] == texts[i])
                continue;
            listBox->checkIndex(i);
            listBox->items[i].label->setText(texts[i]);
            return true;
        }
        return false;
    }

    // The scroll distance, the negated y of the list area, is saved because the rows are about to
    // be replaced.
    float offset = listBox->listArea ? -listBox->listArea->getY() : 0.0f;
    if (listBox->listArea)
        listBox->clearItems();
    for (const ystr& text : texts)
        listBox->insertItem(text, listBox->getItemCount());
    if (tarvoui::ScrollArea* area = listBox->listArea) {
        if (offset < 0.0f)
            offset = 0.0f;
        const float areaHeight = area->getHeight();
        const float boxHeight = listBox->getHeight();
        // The old distance must fit the new rows. With a box of 200 and rows of 500, a distance of
        // 400 is cut to 300, so the rows end at the box's lower edge; rows lower than the box
        // start at 0.
        if (boxHeight > areaHeight)
            offset = 0.0f;
        else if (boxHeight > areaHeight - offset)
            offset = areaHeight - boxHeight;
        area->setY(-offset);
    }
    return true;
}

} // namespace vorn

#pragma once
// Building blocks of the debug panel's list tabs, all in the panel's debug font: a titled column with a
// list on a half-transparent black pane, and the statistics label beside it. Every object is registered
// in the parent's dataset (the interface chapter) and attached to the parent.

#include <tarvoui/container.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/label.h>
#include <tarvoui/scrollarea.h>
#include <uiplugins/listbox.h>
#include <vtypes/rectangle.h>
#include <yktypes/ystr.h>

namespace vorn {

namespace debuglayout {

template <class T>
T* add(tarvoui::Object* parent, T* child)
{
    parent->attachAndRegisterChild(child);
    return child;
}

// A pane title: font "debug" with a border.
inline tarvoui::Label* title(tarvoui::Object* parent, const ystr& name, const vtypes::Rectangle& rect, const ystr& text)
{
    auto* label = add(parent, new tarvoui::Label(name, rect));
    label->setFont("debug");
    label->setEffect(2);
    label->setText(text);
    return label;
}

// The half-transparent black pane, following its parent's size on every side.
inline tarvoui::ImageBox* pane(tarvoui::Object* parent, const ystr& name, const vtypes::Rectangle& rect)
{
    auto* background = add(parent, new tarvoui::ImageBox(name, rect));
    background->setImageByName("0x0000007F");
    background->anchorLeft = background->anchorRight = background->anchorTop = background->anchorBottom = true;
    return background;
}

// A list box filling a pane.
inline uiplugins::ListBox* list(tarvoui::Object* background, const ystr& name, const ystr& font)
{
    auto* box = add(background, new uiplugins::ListBox(name, vtypes::Rectangle(0.0f, 0.0f, background->getWidth(),
                                                                              background->getHeight())));
    box->font = font;
    return box;
}

// The statistics text: top-aligned, right-wrapped, bordered.
inline tarvoui::Label* stats(tarvoui::Object* parent, const ystr& name, const vtypes::Rectangle& rect)
{
    auto* label = add(parent, new tarvoui::Label(name, rect));
    label->setFont("debug");
    label->setVertFormatting(0);
    label->setHorzFormatting(6);
    label->setEffect(2);
    return label;
}

// A tab's content root: the panel below the tab buttons.
inline tarvoui::Container* root(tarvoui::Object* panel, const ystr& name)
{
    return add(panel, new tarvoui::Container(name, vtypes::Rectangle(0.0f, 50.0f, panel->getWidth(),
                                                                     panel->getHeight() - 50.0f)));
}

// A draggable scroll area of the given rectangle inside the content root.
inline tarvoui::ScrollArea* scrollArea(tarvoui::Object* parent, const ystr& name, const vtypes::Rectangle& rect)
{
    auto* area = add(parent, new tarvoui::ScrollArea(name, rect));
    area->setProperty("allow_drag", "1");
    return area;
}

}  // namespace debuglayout

} // namespace vorn

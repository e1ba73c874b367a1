#pragma once
// The plug-in widgets of the UI framework.

namespace uiplugins {

// Registers the object factory "ListBox" unless that name is already registered, so calling it again
// (or after another library took the name) changes nothing. Call it after tarvoui::init.
void init();

}  // namespace uiplugins

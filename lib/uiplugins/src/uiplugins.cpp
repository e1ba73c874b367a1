/*
 * Makes list boxes creatable by class name, keeping a factory already registered under "ListBox".
 */
#include "uiplugins/uiplugins.h"

#include "uiplugins/listbox.h"

#include <tarvoui/tarvoui.h>

namespace uiplugins {

void init() {
    if (!tarvoui::hasObjectFactory("ListBox"))
        tarvoui::registerObjectFactory("ListBox", &ListBox::create);
}

}  // namespace uiplugins

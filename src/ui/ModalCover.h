#pragma once
// A picture laid over everything under it that takes every press, release and wheel turn its own parts
// leave while the pointer is over it: nothing under it is pressed or scrolled, a button that asks only
// its own dataset whether the pointer is over it included. The root of a message box and of the error
// screen. Each of them ends every press held when it comes (UI::cancelHeldPresses), so that a release the
// cover takes belongs to no press of the game's.

#include <tarvoui/imagebox.h>

namespace vorn {

class ModalCover : public tarvoui::ImageBox {
public:
    using ImageBox::ImageBox;

protected:
    bool handleMouseDown(int) override { return takes(); }
    bool handleMouseUp(int) override { return takes(); }
    bool handleMouseScroll(float, float) override { return takes(); }

private:
    bool takes() { return hitTest == HIT_TEST_ENABLED && isCursorInside(); }
};

} // namespace vorn

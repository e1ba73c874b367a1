#pragma once
// A scrolling view for the scroll area and scroll bar tests: a 200 x 200 container at (100, 100) of a
// window-sized root, holding a 200 x 1000 scroll area, in a dataset whose images the tests add.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drawtesting.h"
#include "tarvoui/container.h"
#include "tarvoui/object.h"
#include "tarvoui/scrollarea.h"
#include "tarvoui/testing/uitesting.h"

namespace scrolltesting {

class ScrollViewTest : public tarvoui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        dataset = new drawtesting::ImageDataset("ui");
        root = std::make_unique<tarvoui::Object>("root", vtypes::Rectangle(0, 0, 800, 600));
        container = std::make_unique<tarvoui::Container>("container", vtypes::Rectangle(100, 100, 200, 200));
        area = std::make_unique<tarvoui::ScrollArea>("area", vtypes::Rectangle(0, 0, 200, 1000));
        root->attachChild(container.get());
        container->attachChild(area.get());
        for (tarvoui::Object* o : {root.get(), static_cast<tarvoui::Object*>(container.get()),
                                   static_cast<tarvoui::Object*>(area.get())})
            o->dataset = dataset;
        tarvoui::setCursorPosition(vtypes::Vector2(0, 0));
    }
    void TearDown() override {
        // Children leave before their parents go.
        for (tarvoui::Object* object : std::vector<tarvoui::Object*>(container->childObjects.begin(),
                                                                      container->childObjects.end()))
            container->detachChild(object);
        root->detachChild(container.get());
        area.reset();
        container.reset();
        root.reset();
        UiTest::TearDown();
    }

    // One frame: the cursor moves, the tree updates, the queued events run.
    void frame(float dt, float x, float y) {
        tarvoui::setCursorPosition(vtypes::Vector2(x, y));
        frame(dt);
    }
    void frame(float dt) {
        root->update(dt);
        dataset->processEvents();
    }
    // Frames of 50 ms until the area stops moving (at most 10 s).
    void settle() {
        for (int i = 0; i < 200 && area->isScrolling(); ++i)
            frame(0.05f);
    }
    float offsetY() const { return area->getScrollOffset().y; }

    drawtesting::ImageDataset* dataset = nullptr;
    std::unique_ptr<tarvoui::Object> root;
    std::unique_ptr<tarvoui::Container> container;
    std::unique_ptr<tarvoui::ScrollArea> area;
};

}  // namespace scrolltesting

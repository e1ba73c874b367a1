#pragma once
// Surroundings for tests of the engine's objects without a booted engine: the framework started
// headless (tarvoui::testing::UiTest), a loaded plain dataset, the session reset, and a UI root whose
// state the objects read is set by the test.

#include <tarvoui/container.h>
#include <tarvoui/dataset.h>
#include <tarvoui/testing/uitesting.h>
#include <vorn/SceneZoomControl.h>
#include <vorn/Session.h>
#include <vorn/UI.h>

namespace vorn::testing {

class ObjectsUI : public UI {
public:
    using UI::leftPointerPressed;
    using UI::loading;
    using UI::root;
    using UI::zoomControl;
    bool isDeveloperMode() override { return developer; }
    bool isDebugMode() override { return false; }
    bool developer = false;
};

class ObjectsTestBase : public tarvoui::testing::UiTest {
protected:
    explicit ObjectsTestBase(const char* datasetName) : datasetName(datasetName) {}
    void SetUp() override
    {
        UiTest::SetUp();
        session = Session();
        dataset = new tarvoui::Dataset("", datasetName);
        dataset->load();
        theUI.loading = false;
        if (!theUI.zoomControl)
            theUI.zoomControl = &zoom;
    }
    void TearDown() override
    {
        if (theUI.zoomControl == &zoom)
            theUI.zoomControl = nullptr;
        session = Session();
        UiTest::TearDown();
    }

    // The zoom control's state: the UI's own, or one lent for the test.
    SceneZoomControl& zoomState() { return *theUI.zoomControl; }

    ObjectsUI theUI;
    tarvoui::Dataset* dataset = nullptr;

private:
    const char* datasetName;
    SceneZoomControl zoom;
};

} // namespace vorn::testing

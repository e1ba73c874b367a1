#pragma once
// Surroundings for tests of the engine's objects without a booted engine: the framework started
// headless (tarvoui::testing::UiTest), a loaded plain dataset, the session reset, and a UI root whose
// state the objects read is set by the test.

#include <tarvoui/container.h>
#include <tarvoui/dataset.h>
#include <tarvoui/testing/uitesting.h>
#include <vorn/core/Session.h>
#include <vorn/ui/SceneZoomControl.h>
#include <vorn/ui/UI.h>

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
        session() = Session();
        dataset = new tarvoui::Dataset("", datasetName);
        dataset->load();
        theUI.loading = false;
    }
    void TearDown() override
    {
        session() = Session();
        UiTest::TearDown();
    }

    // The UI's zoom control, whose state the objects read.
    SceneZoomControl& zoomState() { return *theUI.zoomControl; }

    ObjectsUI theUI;
    tarvoui::Dataset* dataset = nullptr;

private:
    const char* datasetName;
};

} // namespace vorn::testing

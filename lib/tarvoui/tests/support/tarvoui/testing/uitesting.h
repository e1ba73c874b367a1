#pragma once
// Headless surroundings for the framework's tests: a window that only has a size, the recording render
// system, and tarvoui started and ended around each test.

#include "recordingrendersystem.h"
#include "tarvoui/testing/headlesswindow.h"
#include "tarvoui/event.h"
#include "tarvoui/tarvoui.h"

#include <tarvo/tarvo.h>
#include <tarvo/window.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tarvoui::testing {

// The window and render system installed as tarvo's singletons, tarvoui started with tarvo's texture
// extensions; everything torn down after the test.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        tarvo::renderSystem = &renderSystem;
        tarvo::window = &window;
        savedExtensions = tarvo::textureExtensions;
        tarvo::textureExtensions = yarray<ystr>();
        tarvo::textureExtensions << ".jpt" << ".png" << ".jpg";
        tarvoui::init();
    }
    void TearDown() override {
        tarvoui::destroy();
        tarvoui::textureExtensionScales.clear();
        tarvo::textureExtensions = savedExtensions;
        tarvo::window = nullptr;
        tarvo::renderSystem = nullptr;
    }

    HeadlessWindow window;
    recording::RecordingRenderSystem renderSystem;

private:
    yarray<ystr> savedExtensions;
};

// An event handler that runs a function, for recording the order in which handlers run.
class FunctionEvent : public tarvoui::Event {
public:
    explicit FunctionEvent(std::function<void(tarvoui::EventInfo*)> function) : function(std::move(function)) {}
    void execute(tarvoui::EventInfo* args) override { function(args); }

private:
    std::function<void(tarvoui::EventInfo*)> function;
};

// A handler that appends label to log when it runs.
inline tarvoui::Event* recordTo(std::vector<std::string>& log, std::string label) {
    return new FunctionEvent([&log, label](tarvoui::EventInfo*) { log.push_back(label); });
}

}  // namespace tarvoui::testing

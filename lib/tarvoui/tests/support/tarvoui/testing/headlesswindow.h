#pragma once
// A window without a screen for the framework's tests, benchmarks and fuzz targets.

#include <tarvo/window.h>

namespace tarvoui::testing {

// A window that has a size and counts the virtual-keyboard and text-input requests.
class HeadlessWindow : public tarvo::Window {
public:
    int width = 800;
    int height = 600;
    int keyboardHides = 0;
    int keyboardShows = 0;
    int textInputStarts = 0;

    int getWidth() override { return width; }
    int getHeight() override { return height; }
    void* getNativeHandle() override { return nullptr; }
    void flushFrame() override {}
    void hideVirtualKeyboard() override { ++keyboardHides; }
    void showVirtualKeyboard() override { ++keyboardShows; }
    void startTextInput() override { ++textInputStarts; }
};

}  // namespace tarvoui::testing

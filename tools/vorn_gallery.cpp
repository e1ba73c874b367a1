// vorn-gallery: the UI framework at work. It opens the window with the OpenGL render system, loads
// the gallery dataset (tools/gallery: labels, image and text buttons, toggles, an edit box, progress
// widgets, a scroll area, a list box and running animators) and hands it the window's input until the
// window is closed or Escape is pressed. A few handlers here give the widgets something to do.
//
// Usage: vorn-gallery [--data FOLDER] [--frames N] [--screenshot FILE.png] [--events FILE] [--seed N]
//   --data        the gallery's folder (default: the one in the source tree)
// The other options are those of a scripted run (see scriptedrun.h; --help lists them): a screenshot
// or an input list fixes the clock at 1/60 s per frame, so the picture is the same on every machine.

#include "demowindow.h"
#include "scriptedrun.h"
#include "merok/renderer.h"
#include "merokttf/fontttf.h"
#include "merokttf/merokttf.h"
#include "tarvo/delegates.h"
#include "tarvo/rendersystem.h"
#include "tarvo/tarvo.h"
#include "tarvo/window.h"
#include "tarvoui/animator.h"
#include "tarvoui/dataset.h"
#include "tarvoui/editbox.h"
#include "tarvoui/event.h"
#include "tarvoui/imagebox.h"
#include "tarvoui/label.h"
#include "tarvoui/object.h"
#include "tarvoui/progress.h"
#include "tarvoui/scrollbar.h"
#include "tarvoui/tarvoui.h"
#include "tarvoui/togglebutton.h"
#include "uiplugins/listbox.h"
#include "uiplugins/testing/colordataset.h"
#include "uiplugins/uiplugins.h"
#include "yktypes/exceptions.h"
#include "yktypes/log.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#ifndef VORN_GALLERY_DATA
#define VORN_GALLERY_DATA "tools/gallery"
#endif

namespace {

const char* const TAG = "vorn-gallery";
const char* const datasetFile = "gallery.xml";
const int width = 960;
const int height = 600;
const int VK_ESCAPE = 0x1B;

const tarvo::Color textColor(0xE8, 0xEC, 0xF4, 0xFF);
const tarvo::Color quietColor(0x6B, 0x74, 0x89, 0xFF);
const tarvo::Color successColor(0x4C, 0xC3, 0x8A, 0xFF);
const tarvo::Color accentColor(0x3D, 0x7B, 0xD9, 0xFF);
const tarvo::Color frameColor(0x3A, 0x44, 0x56, 0xFF);

// The fonts the dataset names, all DejaVu Sans.
struct FontSpec {
    const char* name;
    const char* systemName;
    const char* file;
    float size;
    float lineHeight;
};
const FontSpec fonts[] = {
    {"body", "DejaVu Sans", "DejaVuSans.ttf", 15.0f, 19.0f}, // the default
    {"title", "DejaVu Sans Bold", "DejaVuSans-Bold.ttf", 26.0f, 32.0f},
    {"heading", "DejaVu Sans Bold", "DejaVuSans-Bold.ttf", 16.0f, 20.0f},
    {"small", "DejaVu Sans", "DejaVuSans.ttf", 12.0f, 15.0f},
};

class Gallery : public tarvo::UpdateDelegate, public tarvo::KeyboardDelegate, public tarvo::MouseDelegate {
public:
    ystr dataFolder = VORN_GALLERY_DATA;
    bool opened = false;

    void start()
    {
        tarvo::RenderSystem& system = *tarvo::renderSystem;
        system.setViewport(vtypes::Rectangle(0, 0, width, height));
        system.setOrthoProjection(vtypes::Rectangle(0, 0, width, height));

        merok::init();
        merokttf::init();
        for (const FontSpec& spec : fonts) {
            const bool isDefault = &spec == &fonts[0];
            const ystr file = vorn_tools::findFont(spec.systemName, spec.file);
            merok::renderer->registerFont(new merokttf::FontTtf(file, spec.name, spec.size, 1.0f, spec.lineHeight),
                                          isDefault);
        }

        tarvoui::init();
        uiplugins::init();
        if (chdir(dataFolder.c_str()) != 0)
            throw yktypes::exception("Cannot open the gallery folder '" + dataFolder + "'", __FILE__, __LINE__);
        // The list box names its colours as colour texts, which the engine's chapters will turn into
        // images; until the engine exists, the list box's stand-in dataset does.
        dataset = new uiplugins::testing::ColorDataset(datasetFile, "gallery");
        dataset->load();
        root = dataset->getRoot();
        connect();
    }

    void stop()
    {
        tarvoui::destroy(); // deletes the dataset
        dataset = nullptr;
        root = nullptr;
        if (merok::renderer)
            merok::renderer->destroyAllFonts(); // before their faces go with the TrueType back end
        merokttf::destroy();
        merok::destroy();
    }

    bool onUpdate(float timeDelta) override
    {
        tarvoui::setCursorPosition(tarvoui::transformWindowPoint(tarvo::window->getCursorPosition()));
        tarvoui::processEvents();
        tarvoui::update(timeDelta);

        tarvo::renderSystem->setTextureBlendMode(tarvo::BlendMode::Default);
        tarvo::renderSystem->clear(true, false);
        if (root)
            root->draw();
        return true;
    }

    // Input goes to the tree as the engine will hand it over: the pointer first, then the offer.
    void onKeyDown(int keyCode) override
    {
        if (keyCode == VK_ESCAPE)
            tarvo::window->stopMainLoop();
        else if (root)
            root->onKeyDown(keyCode);
    }
    void onKeyUp(int keyCode) override
    {
        if (root)
            root->onKeyUp(keyCode);
    }
    void onChar(unsigned int charCode) override
    {
        if (root)
            root->onChar(charCode);
    }
    void onMouseDown(int button) override
    {
        if (pointAt())
            root->onMouseDown(button);
    }
    void onMouseUp(int button) override
    {
        if (pointAt())
            root->onMouseUp(button);
    }
    void onMouseCancel(int button) override
    {
        if (pointAt())
            root->onMouseCancel(button);
    }
    void onMouseMove() override
    {
        if (pointAt())
            root->onMouseMove();
    }
    void onMouseScroll(float x, float y) override
    {
        if (pointAt())
            root->onMouseScroll(x, y);
    }

private:
    tarvoui::Dataset* dataset = nullptr;
    tarvoui::Object* root = nullptr;
    int clicks = 0;

    bool pointAt()
    {
        if (!root)
            return false;
        tarvoui::setCursorPosition(tarvoui::transformWindowPoint(tarvo::window->getCursorPosition()));
        dataset->clearChildUnderCursor();
        return true;
    }

    template <class T = tarvoui::Object>
    T* find(const char* name)
    {
        return dataset->getObject<T>(name);
    }

    void on(const char* object, const ystr& event, void (Gallery::*handler)(tarvoui::EventInfo*))
    {
        find(object)->registerEvent(event, new tarvoui::MemberCallbackEvent<Gallery>(this, handler));
    }

    void connect()
    {
        on("clickButton", tarvoui::Event::Click, &Gallery::onClickMe);
        on("bar", tarvoui::Event::SetProgressValue, &Gallery::onProgress);
        on("nameEdit", tarvoui::Event::FocusGained, &Gallery::onNameChange);
        on("nameEdit", tarvoui::Event::FocusLost, &Gallery::onNameChange);
        on("nameEdit", tarvoui::Event::TextChanged, &Gallery::onNameChange);
        on("hintsToggle", tarvoui::Event::Click, &Gallery::onHints);
        on("playButton", tarvoui::Event::Click, &Gallery::onPlay);
        on("pauseButton", tarvoui::Event::Click, &Gallery::onPause);
        on("stopButton", tarvoui::Event::Click, &Gallery::onStop);
        on("places", "Select", &Gallery::onPlaceSelected);
        on("places", "DoubleClick", &Gallery::onPlaceOpened);
        find<tarvoui::ToggleButton>("hintsToggle")->toggled = true;
        fillPlaces();
    }

    void fillPlaces()
    {
        static const char* const places[] = {"Lighthouse", "Harbour",    "Old town", "Library",
                                             "Greenhouse", "Clock tower", "Market",   "Observatory",
                                             "Station",    "Museum",      "Bridge",   "Cathedral"};
        static const char* const icons[] = {"sprites/star", "sprites/heart", "sprites/ball"};
        uiplugins::ListBox* list = find<uiplugins::ListBox>("places");
        for (const char* place : places) {
            const int index = list->getItemCount();
            list->insertItem(place, index);
            list->items[index].label->setTextColor(textColor);
            list->setItemImage(index, dataset->getImage(icons[index % 3]));
            // A smaller icon than the list's own square of the item's height, with room around it.
            const float inset = list->itemHeight * 0.2f;
            list->items[index].image->rect =
                vtypes::Rectangle(inset, inset, list->itemHeight - 2 * inset, list->itemHeight - 2 * inset);
        }
        // The list's bar stays in sight, as the scroll area's does: the list reads as one that scrolls.
        list->listScrollBar->useFading = false;
        list->listScrollBar->setColor(tarvo::Color(0x7C, 0x8A, 0xA5, 0xFF));
    }

    // A click selects a place; a second click on it opens it.
    void onPlaceSelected(tarvoui::EventInfo*) { find<tarvoui::Label>("listStatus")->setText(selectedPlace()); }
    void onPlaceOpened(tarvoui::EventInfo*) { find<tarvoui::Label>("listStatus")->setText("Opened " + selectedPlace()); }
    ystr selectedPlace()
    {
        uiplugins::ListBox* list = find<uiplugins::ListBox>("places");
        return list->getItemText(list->getSelectedIndex());
    }

    void onClickMe(tarvoui::EventInfo*)
    {
        ++clicks;
        tarvoui::Label* status = find<tarvoui::Label>("clickStatus");
        status->setText(clicks == 1 ? ystr("Clicked once") : ystr::format("Clicked %d times", clicks));
        status->setTextColor(successColor);
    }

    void onProgress(tarvoui::EventInfo*)
    {
        const float progress = find<tarvoui::ProgressBar>("bar")->getProgress();
        const ystr percent = ystr::format("%d%%", static_cast<int>(progress * 100.0f + 0.5f));
        find<tarvoui::ProgressCircle>("circle")->setProgress(progress);
        find<tarvoui::Label>("barValue")->setText(percent);
        find<tarvoui::Label>("circleValue")->setText(percent);
    }

    // The field's frame lights up while it has the focus; the text shown while it is empty and
    // unfocused is quiet. The counter shows how much of the field's limit is used, in the accent
    // colour once it is full.
    void onNameChange(tarvoui::EventInfo*)
    {
        tarvoui::EditBox* edit = find<tarvoui::EditBox>("nameEdit");
        find("nameFrame")->setColor(edit->isFocused() ? accentColor : frameColor);
        edit->setTextColor(edit->isFocused() || !edit->getText().empty() ? textColor : quietColor);
        const int used = static_cast<int>(edit->getText().toUtf32().size());
        tarvoui::Label* count = find<tarvoui::Label>("nameCount");
        count->setText(ystr::format("%d/%d", used, edit->maxLength));
        count->setTextColor(used >= edit->maxLength ? accentColor : quietColor);
    }

    void onHints(tarvoui::EventInfo*)
    {
        // The toggle flips after its "Click" is queued, so the handler sees the new state.
        find("subtitle")->setVisible(find<tarvoui::ToggleButton>("hintsToggle")->toggled);
    }

    void setAnimators(bool running, bool rewind, const char* status)
    {
        for (const char* name : {"starSpin", "ballBounce", "heartFade", "heartPulseX", "heartPulseY", "spinnerFrames"}) {
            tarvoui::Animator* animator = dataset->getAnimator(name);
            if (rewind) {
                // Only a running animator writes its value: it runs one empty step from the start.
                animator->setEnabled(true);
                animator->timer = 0.0f;
                animator->update(0.0f);
            }
            animator->setEnabled(running);
        }
        find<tarvoui::Label>("animationStatus")->setText(status);
    }
    void onPlay(tarvoui::EventInfo*) { setAnimators(true, false, "Playing"); }
    void onPause(tarvoui::EventInfo*) { setAnimators(false, false, "Paused"); }
    void onStop(tarvoui::EventInfo*) { setAnimators(false, true, "Stopped"); }
};

Gallery gallery;
vorn_tools::ScriptedRun run(TAG, "[options]",
                            "  --data FOLDER      the gallery's folder (default: the one in the source tree)\n");

} // namespace

void appInit(const yarray<ystr>& args)
{
    run.readCommandLine(args, [](const yarray<ystr>& list, int& i, ystr& error) {
        if (list[i] != "--data")
            return vorn_tools::ScriptedRun::Option::NotMine;
        if (i + 1 >= int(list.size())) {
            error = "--data needs a value";
            return vorn_tools::ScriptedRun::Option::Bad;
        }
        gallery.dataFolder = list[++i];
        return vorn_tools::ScriptedRun::Option::Taken;
    });
    try {
        if (!vorn_tools::openWindow(width, height, "Vorn UI gallery", TAG))
            return;
        tarvo::window->updateDelegate = &gallery;
        tarvo::window->keyboardDelegate = &gallery;
        tarvo::window->mouseDelegate = &gallery;
        gallery.start();
        gallery.opened = true;
        run.reseed();
        run.attach();
    } catch (const yktypes::exception& error) {
        yktypes::Log::error(TAG, error.getMessage());
        gallery.stop();
        tarvo::destroy();
    }
}

void appDestroy()
{
    if (gallery.opened)
        gallery.stop();
    tarvo::destroy();
}

int main(int argc, char** argv)
{
    const int status = tarvo::runStandardMain(argc, argv);
    if (!gallery.opened)
        return 1;
    return status != 0 ? status : run.exitStatus();
}

#pragma once
// Surroundings of the bridge's tests: the headless UI (a sized window and the recording render system,
// whose native formats are BGRA and BGRX), a machine whose memory the test chooses, tarvovideo started,
// a scratch game folder that is the working folder, and a frame loop.

#include "tarvovideo/tarvovideo.h"
#include "tarvovideo/videoobject.h"
#include "tarvovideo/videotimer.h"

#include <qoz/qoz.h>
#include <tarvo/systeminfo.h>
#include <tarvoui/dataset.h>
#include <tarvoui/object.h>
#include <tarvoui/tarvoui.h>
#include <tarvoui/testing/uitesting.h>
#include <videoplayer/TheoraVideoManager.h>
#include <yktypes/testing/tempdir.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#ifndef TARVOVIDEO_FIXTURES
#define TARVOVIDEO_FIXTURES "."
#endif

namespace tarvovideo::testing {

// The bytes of a video made for the tests (make-fixtures.sh).
inline std::string fixtureBytes(const std::string& name)
{
    return yktypes::testing::slurp(std::string(TARVOVIDEO_FIXTURES) + "/" + name);
}

class VideoTest : public tarvoui::testing::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        savedInfo = tarvo::systemInfo;
        tarvo::systemInfo.locale = "en";  // detected already: the test's values stay
        tarvo::systemInfo.ram = 2048;
        tarvovideo::init(2);
    }
    void TearDown() override
    {
        UiTest::TearDown();  // the datasets go, and their video objects with them
        delete tarvovideo::videoManager;
        tarvovideo::videoManager = nullptr;
        qoz::destroy();
        tarvo::systemInfo = savedInfo;
    }

    // The fixture video copied to the game folder as video/<name>.
    void addVideo(const std::string& fixture, const std::string& name) { dir.write("video/" + name, fixtureBytes(fixture)); }

    // A dataset "scene" read from the given objects (the inside of its Dataset element).
    tarvoui::Dataset* loadScene(const std::string& objects)
    {
        dir.write("scene.dts", "<Dataset>" + objects + "</Dataset>");
        auto* dataset = new tarvoui::Dataset("scene.dts", "");
        dataset->load();
        return dataset;
    }
    VideoObject* video(tarvoui::Dataset* dataset, const char* name = "video")
    {
        return dataset->getObject<VideoObject>(name);
    }

    // One frame of the game: the UI update, the drawing, the queued events, then a short pause for the
    // decoding threads.
    void frame(float timeDelta, const std::function<void()>& beforeUpdate = nullptr)
    {
        if (beforeUpdate)
            beforeUpdate();
        tarvoui::update(timeDelta);
        for (auto& entry : tarvoui::getDatasets())
            if (tarvoui::Object* root = entry.second->getRoot())
                root->draw();
        tarvoui::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    // Counts the raises of an event of an object.
    static void count(tarvoui::Object* object, const char* event, int& counter)
    {
        object->registerEvent(event, new tarvoui::testing::FunctionEvent([&counter](tarvoui::EventInfo*) { ++counter; }));
    }

    yktypes::testing::TempDir dir;
    yktypes::testing::WorkingDir cwd{dir.path};
    tarvo::SystemInfo savedInfo;
};

}  // namespace tarvovideo::testing

#pragma once
// The engine booted in debug mode on the test game for the debug panel's Scene tab: the game runs in
// a scratch folder whose "cfg" and "data" link to the test game, so that the save slots the tab
// writes into the working folder land there. The game's variables of the chapter "debugtab" are made
// before the engine starts. The overlay takes the log's listener for its console at start-up; the
// test's capture takes it back.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <tarvoui/event.h>
#include <tarvoui/object.h>
#include <uiplugins/listbox.h>
#include <vorn/core/Vars.h>
#include <vorn/debug/DebugTabScene.h>
#include <vorn/debug/DebugUI.h>
#include <vorn/testing/debugtesting.h>
#include <vorn/testing/scenetesting.h>

namespace vorn::testing {

class SceneTabTest : public SceneTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        startGame();
    }
    void startGame()
    {
        for (const char* name : {"cfg", "data"})
            std::filesystem::create_directory_symlink(fixturePath("game") + "/" + name, game / name);
        folder.reset(new yktypes::testing::WorkingDir(game.path));
        ASSERT_TRUE(loadCfg(true));
        cfgMap()["debug_mode"] = "1";
        for (const auto& [name, value] : {std::pair<const char*, const char*>{"pantry_door", "0"},
                                          {"lamp_oil", "9"},
                                          {"cellar_depth", "abc"},
                                          {"zz_other", "1"}})
            VariableDictionary::createVariable(name, value, true);
        systemInit();
        started = true;
        log.install();
        LuaInterface::execute(luaState(), "ui.update = nil; trace = {}", "", "");
        log.install();
    }
    void TearDown() override
    {
        ownTab.reset();
        SceneTest::TearDown();
        folder.reset();
    }
    // F1: the panel opens on the Scene tab the first time.
    void openPanel()
    {
        tap(KeyF1);
        ASSERT_TRUE(getDebugUI()->isPanelVisible());
        ASSERT_TRUE(tab().contentRoot);
    }
    // The rows of a list box.
    static std::vector<std::string> rows(uiplugins::ListBox* list)
    {
        std::vector<std::string> texts;
        for (const ystr& text : list->getItemTexts())
            texts.push_back(text);
        return texts;
    }
    template <class T = tarvoui::Object>
    T* object(const char* name)
    {
        return dynamic_cast<T*>(ui()->getDataset()->tryGetObject(name));
    }

    // The engine's Scene tab; one of the test's own while the engine has none.
    DebugTab_Scene& tab()
    {
        if (!DebugTab_Scene::instance())
            ownTab.reset(new DebugTab_Scene());
        return *DebugTab_Scene::instance();
    }
    // A click's record on an object of that name.
    struct Click {
        explicit Click(const std::string& name, int key = 1) : object(name, vtypes::Rectangle(0, 0, 1, 1)), info(&object)
        {
            info.keyCode = key;
        }
        tarvoui::Object object;
        tarvoui::EventInfo info;
    };
    std::string value(const char* name) { return globalVariables().getVariable(name).getValue(); }
    // The names in the scratch folder, sorted.
    std::vector<std::string> folderNames()
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(game.path))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    yktypes::testing::TempDir game;
    std::unique_ptr<DebugTab_Scene> ownTab;
};

} // namespace vorn::testing

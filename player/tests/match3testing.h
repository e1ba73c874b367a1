#pragma once
// The match-three scene on the shared test game's chapter "arena": the engine booted headless, the
// chapter loaded, a scene "Fight" made from the chapter's scene file, boards set from rows of letters,
// frames stepped at 1/60 s, and the sounds played read back from the silent audio manager.
//
// Kinds of the arena: A positive, B and C neutral, D and E negative; the images are "gem_<kind>".

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <qoz/audiomanager.h>
#include <qoz/player.h>
#include <qoz/qoz.h>
#include <qoz/sound.h>
#include <tarvoui/imagebox.h>
#include <vorn/core/Chapter.h>
#include <vorn/core/Scene.h>
#include <vorn/core/Session.h>
#include <vorn/core/Vars.h>
#include <vorn/lua/LuaInterface.h>
#include <vorn/testing/enginetesting.h>
#include <vorn/ui/UI.h>
#include <vornplayer/Match3Scene.h>

namespace match3testing {

// The scene noting every sound it plays (an existing one, not ""): the muted audio manager lets go of
// its players in the frame that made them.
class RecordingMatch3Scene : public vornplayer::Match3Scene {
public:
    using vornplayer::Match3Scene::Match3Scene;
    static Scene* create(vorn::Chapter* chapter, const ystr& name, const ystr& fileName)
    {
        return new RecordingMatch3Scene(chapter, name, fileName);
    }
    void playSound(const ystr& soundName) override
    {
        if (!soundName.empty() && qoz::manager && qoz::manager->hasSound(soundName))
            played().push_back(soundName);
        vornplayer::Match3Scene::playSound(soundName);
    }
    static std::vector<std::string>& played()
    {
        static std::vector<std::string> names;
        return names;
    }
};

// The scene with the root object its activation would have, for the tests that run the board alone.
class TestMatch3Scene : public RecordingMatch3Scene {
public:
    using RecordingMatch3Scene::RecordingMatch3Scene;
    void setRootObject(tarvoui::ImageBox* root) { rootObject = root; }
};

// The engine on the test game, with the game's deal counter and the interface's win sound; boards
// set and read as rows of letters on `scene`.
class Match3Test : public vorn::testing::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        vorn::sceneFactories()["match3.scene"] = &RecordingMatch3Scene::create;
        RecordingMatch3Scene::played().clear();
        // The game's variables exist before start-up locks the dictionary.
        vorn::VariableDictionary::createVariable("inn_dravel_count", "0", true);
        start();
        qoz::manager->createSound("data/chapters/arena/sounds/minigame_solved.ogg", "fx", "ui.");
        yktypes::seedRandom(7);
    }

    // A board of the arena's kinds without dealing: one text per row, one letter per column. A board of
    // another size gets a new grid.
    void setBoard(const std::vector<std::string>& letterRows)
    {
        if (scene->grid.empty() || int(scene->grid.size()) != int(letterRows[0].size()) ||
            int(scene->grid[0].size()) != int(letterRows.size()))
            makeGrid(int(letterRows[0].size()), int(letterRows.size()));
        for (size_t r = 0; r < letterRows.size(); ++r)
            for (size_t c = 0; c < letterRows[r].size(); ++c) {
                vornplayer::Match3Element* element = scene->getElement(int(c), int(r));
                element->setImageByName(scene->imageBase + ystr(letterRows[r][c]));
                element->setPosition(scene->cellX(int(c)), scene->cellY(int(r)));
            }
    }
    // The board as rows of letters (the kind of each element's own image name).
    std::vector<std::string> board()
    {
        std::vector<std::string> letters(scene->grid.empty() ? 0 : scene->grid[0].size());
        for (size_t c = 0; c < scene->grid.size(); ++c)
            for (size_t r = 0; r < scene->grid[c].size(); ++r)
                letters[r] += scene->ownKindOf(scene->grid[c][r]);
        return letters;
    }
    // The arena's kinds and layout on a fresh grid of that size.
    void makeGrid(int columns, int rows)
    {
        for (auto& column : scene->grid)
            for (vornplayer::Match3Element* element : column)
                scene->getChapter()->destroyObjects(element);
        scene->destroyElements();
        scene->imageBase = "gem_";
        scene->positiveKinds = yarray<ystr>{"A"};
        scene->neutralKinds = yarray<ystr>{"B", "C"};
        scene->negativeKinds = yarray<ystr>{"D", "E"};
        scene->boardX = 40;
        scene->boardY = 60;
        scene->cellWidth = 50;
        scene->cellHeight = 40;
        scene->columns = columns;
        scene->rows = rows;
        scene->createElements();
    }
    // "c,r" of each element of each group, the groups one per entry.
    std::vector<std::string> describe(const vornplayer::Match3Groups& groups)
    {
        std::vector<std::string> described;
        for (const vornplayer::Match3Group& group : groups) {
            std::string text;
            for (vornplayer::Match3Element* element : group)
                text += (text.empty() ? "" : " ") + cellOf(element);
            described.push_back(text);
        }
        return described;
    }
    std::string cellOf(vornplayer::Match3Element* element)
    {
        for (size_t c = 0; c < scene->grid.size(); ++c)
            for (size_t r = 0; r < scene->grid[c].size(); ++r)
                if (scene->grid[c][r] == element)
                    return std::to_string(c) + "," + std::to_string(r);
        return "?";
    }

    // The sounds the scene played so far, in order.
    static std::vector<std::string> playedSounds() { return RecordingMatch3Scene::played(); }
    static int innDravelCount() { return vorn::globalVariables().getVariable("inn_dravel_count").getValue().toInt(); }
    // A value of the scene's table as text.
    static std::string sceneValue(const std::string& field)
    {
        yarray<ystr> values;
        vorn::LuaInterface::executeWithResults("return arena.Fight." + field, "", values, "");
        return values.empty() ? std::string() : std::string(values[0]);
    }

    vornplayer::Match3Scene* scene = nullptr;
};

// The board alone: a scene "Fight" of the loaded chapter with a root object, never activated. Its
// configuration comes from the scene file run into its table.
class Match3BoardTest : public Match3Test {
protected:
    void SetUp() override
    {
        Match3Test::SetUp();
        chapter = vorn::getChapter("arena");
        chapter->load();
        auto* board = new TestMatch3Scene(chapter, "Fight", "Fight.match3.scene");
        scene = board;
        root = new tarvoui::ImageBox("Fight_sceneRootObject", vtypes::Rectangle(0.0f, 0.0f, 640.0f, 480.0f));
        chapter->registerObjects(root);
        board->setRootObject(root);
    }
    void TearDown() override
    {
        // The scene destroys its root object and the board with it.
        delete scene;
        delete chapter;
        Match3Test::TearDown();
    }

    // The scene table, filled by the scene file and then the extra statements.
    void runSceneFile(const std::string& extra = "")
    {
        vorn::LuaInterface::execute(vorn::luaState(), "arena.Fight = setmetatable({}, {__index = _G})", "", "");
        ASSERT_TRUE(
            scene->runScript(vorn::LuaInterface::readFile("data/chapters/arena/scenes/Fight.match3.scene"), true));
        if (!extra.empty()) {
            ASSERT_TRUE(scene->runScript(extra, true));
        }
    }

    vorn::Chapter* chapter = nullptr;
    tarvoui::ImageBox* root = nullptr;
};

// The scene "arena.Fight" entered through a scene switch, stepped frame by frame.
class Match3SceneTest : public Match3Test {
protected:
    // Switches to the scene with the configuration changed by `overrides` (Lua table fields) and runs
    // frames until it is active.
    void enter(const std::string& overrides = "")
    {
        vorn::LuaInterface::execute(vorn::luaState(), "match3_overrides = {" + overrides + "}", "", "");
        vorn::switchScene("arena.Fight", "", 0.0f, "");
        for (int i = 0; i < 10 && !scene; ++i) {
            frame();
            if (vorn::activeScene() && vorn::activeScene()->getFullName() == "arena.Fight" && !vorn::ui()->isLoading())
                scene = dynamic_cast<vornplayer::Match3Scene*>(vorn::activeScene());
        }
        ASSERT_NE(scene, nullptr);
    }
    // One frame as the window's main loop runs it.
    void frame(float dt = 1.0f / 60.0f) { frames(1, dt); }
    // Frames until no board step is pending and nothing is busy; false after `limit` frames.
    bool runUntilIdle(int limit = 600)
    {
        for (int i = 0; i < limit; ++i) {
            frame();
            if (!scene->busy && !scene->resolvePending && !scene->collapsePending && !scene->checkPending &&
                !scene->redealPending && !scene->timeUp)
                return true;
        }
        return false;
    }
    // Frames until the condition holds; false after `limit` frames.
    template <class Condition>
    bool runUntil(Condition condition, int limit = 600)
    {
        for (int i = 0; i < limit; ++i) {
            frame();
            if (condition())
                return true;
        }
        return false;
    }
};

} // namespace match3testing

#pragma once
// The engine booted on the shared test game with a UI root that records the inventory and achievement
// notifications, an empty user folder at every start, and helpers that lay out profile folders.

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <tarvoui/container.h>
#include <tarvoui/imagebutton.h>
#include <vorn/core/Chapter.h>
#include <vorn/core/Profile.h>
#include <vorn/core/Vars.h>
#include <vorn/engine/Engine.h>
#include <vorn/testing/enginetesting.h>
#include <vorn/ui/UI.h>
#include <yktypes/numeric.h>

namespace vorn::testing {

// A tick clock the test sets by hand (setTickClock(fakeClock)).
inline std::uint32_t fakeNow = 0;
inline std::uint32_t fakeClock()
{
    return fakeNow;
}

// A UI root that records what it is told, and can stand on another dataset.
class RecordingUI : public UI {
public:
    static UI* create() { return new RecordingUI(); }
    void onItemAdded(const ystr& item) override { events.push_back("added " + item); }
    void onItemRemoved(const ystr& item) override
    {
        events.push_back("removed " + item + " selected=" + getSelectedItem());
    }
    void onUseItemFail(const ystr& item) override { events.push_back("fail " + item); }
    void onAchievementUnlocked(const ystr& id) override { events.push_back("unlocked " + id); }
    void useDataset(Chapter* chapter) { dataset = chapter; }
    using UI::leftPointerPressed;

    std::vector<std::string> events;
};

// The values `code` returns, as text, joined by ",".
inline std::string joinedResults(const std::string& code)
{
    yarray<ystr> values;
    LuaInterface::executeWithResults(code, "", values, "");
    std::string joined;
    for (const ystr& value : values)
        joined += (joined.empty() ? "" : ",") + std::string(value);
    return joined;
}

inline RecordingUI& recordingUI()
{
    return *static_cast<RecordingUI*>(ui());
}

// The diff file text of the lines, with its CRC line.
inline std::string diffText(const std::string& body)
{
    return "crc: " + ystr::format("%X", unsigned(yktypes::crc32(body.data(), body.size()))) + "\n" + body;
}

class ProfileTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        user = std::string(userDataHome()) + "/Belmir Games/Test Game/";
        emptyUserFolder();
        setUIFactory(&RecordingUI::create);
    }
    void emptyUserFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(user, ignored);
        std::filesystem::create_directories(user);
        std::filesystem::permissions(user, std::filesystem::perms::owner_all);
    }
    // Starts the engine with the game's own variables; `configure` may change the configuration.
    void startGame(const std::function<void()>& configure = nullptr)
    {
        start(configure);
    }
    // Writes a file below the user folder, making its folders.
    void writeFile(const std::string& name, const std::string& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(user + name).parent_path());
        std::ofstream(user + name, std::ios::binary) << bytes;
    }
    std::string readFile(const std::string& name) { return yktypes::testing::slurp(user + name); }
    bool exists(const std::string& name)
    {
        struct stat info;
        return ::lstat((user + name).c_str(), &info) == 0;
    }
    std::string value(const char* name) { return globalVariables().getVariable(name).getValue(); }
    void set(const char* name, const char* text) { globalVariables().getVariable(name).set(text, true); }
    // The body of a profile's diff: its folder and hex-encoded name, then the extra lines.
    std::string profileBody(const std::string& folder, const std::string& name, const std::string& extra = "")
    {
        return extra + "profile_dir: " + folder + "\nprofile_name: " + std::string(hexEncode(name)) + "\n";
    }
    // Every file below the user folder with its bytes (links as "-> target").
    std::map<std::string, std::string> userFolderContents()
    {
        std::map<std::string, std::string> contents;
        for (auto it = std::filesystem::recursive_directory_iterator(user);
             it != std::filesystem::recursive_directory_iterator(); ++it) {
            const std::string name = it->path().string().substr(user.size());
            if (it->is_symlink())
                contents[name] = "-> " + std::filesystem::read_symlink(it->path()).string();
            else if (it->is_directory())
                contents[name] = "<dir>";
            else
                contents[name] = yktypes::testing::slurp(it->path().string());
        }
        return contents;
    }

    std::string user;
};

// The engine started with the UI standing on the test game's chapter "items" (the item images key,
// map, a, b, c, d and the inventory pane's use icon).
class ItemsChapterTest : public ProfileTest {
protected:
    void SetUp() override
    {
        ProfileTest::SetUp();
        startGame();
        items = getChapter("items");
        items->load();
        previous = ui()->getDataset();
        recordingUI().useDataset(items);
    }
    void TearDown() override
    {
        if (ui())
            recordingUI().useDataset(previous);
        delete items;
        ProfileTest::TearDown();
    }
    std::string itemsValue() { return globalVariables().getVariable("items").getValue(); }
    // A bullet pane "bullets" of the chapter at the parent's top left: its two arrows and `bulletCount`
    // bullets 20 apart showing the images of items a and b; "/bullet0" is a plain object when `plainFirst`.
    tarvoui::Object* makeBulletPane(tarvoui::Object* parent, int bulletCount, bool plainFirst = false)
    {
        auto* pane = new tarvoui::Container("bullets", {0, 0, 400, 20});
        items->registerObjects(pane);
        parent->attachChild(pane);
        auto add = [&](tarvoui::Object* child) {
            items->registerObjects(child);
            pane->attachChild(child);
        };
        add(new tarvoui::ImageButton("bullets/left", {0, 0, 10, 10}));
        add(new tarvoui::ImageButton("bullets/right", {0, 0, 10, 10}));
        for (int i = 0; i < bulletCount; ++i) {
            const vtypes::Rectangle rect{float(i) * 20, 0, 10, 10};
            if (i == 0 && plainFirst) {
                add(new tarvoui::Object("bullets/bullet0", rect));
                continue;
            }
            auto* bullet = new tarvoui::ImageButton(ystr::format("bullets/bullet%d", i), rect);
            add(bullet);
            bullet->setProperty("image", "items/a");
            bullet->setProperty("pushed_image", "items/b");
        }
        return pane;
    }

    Chapter* items = nullptr;
    Chapter* previous = nullptr;
};

} // namespace vorn::testing

// The sound registry: names, ".qln" links, file lookup, chapter folders and destruction by prefix.

#include "qozfixture.h"

#include "yktypes/exceptions.h"

using namespace qoz;
using namespace qoz::testing;

namespace {

class RegistryTest : public QozTest {
protected:
    RegistryTest()
    {
        // 800 bytes of 8-bit mono at 8000 Hz make a tenth of a second. The same WAV bytes go under
        // every name, even .ogg and .txt, because these tests are about names and places.
        const std::string wav = wavFile(1, 8000, 8, rampData(800));
        for (const char* name : {"ogg/door.wav", "music/theme.ogg", "voice/line1.wav", "chapter/audio/sfx/door.wav",
                                 "chapter/audio/sfx/readme.txt", "chapter/audio/props/door.wav",
                                 "chapter/audio/props/chair.wav", "chapter/audio/music/song.wav",
                                 "chapter/audio/loose.wav"})
            write(name, wav);
    }

    // Gives an empty string when nothing is found. The constructor makes no manager, so a test
    // must create one before it calls this.
    ystr locate(const ystr& name) { return manager->_locateAudioFile(name); }
};

} // namespace

TEST_F(RegistryTest, LocatesFilesWithOrWithoutTheirExtension)
{
    deviceManager();
    EXPECT_EQ(locate("voice/line1.wav"), "voice/line1.wav");
    EXPECT_EQ(locate("voice/line1"), "voice/line1.wav");
    // There is no line1.mp3: the lookup swaps the extension for a known one and finds the .wav.
    EXPECT_EQ(locate("voice/line1.mp3"), "voice/line1.wav");
    EXPECT_EQ(locate("voice/line2"), "");
    EXPECT_EQ(locate("voice/line2.mp3"), "");
}

TEST_F(RegistryTest, LinksResolveRelativeToTheirFolder)
{
    deviceManager();
    manager->createCategory("fx", LoadNow, Disk);
    // The target counts from the link's own folder: sfx/ plus ../ogg/door gives ogg/door, and the
    // lookup adds .wav. The sound's name still comes from the link file, after the prefix.
    write("sfx/door.qln", "../ogg/door");
    write("sfx/theme.qln", "../music/theme.ogg\n");
    write("sfx/broken.qln", "../music/theme\n");
    Sound* door = manager->createSound("sfx/door.qln", "fx", "ch1_");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->getName(), "ch1_door");
    EXPECT_EQ(door->getResolvedFilename(), "ogg/door.wav");
    EXPECT_TRUE(door->getBuffer()->isLoaded());
    // The line break makes the path miss, but putting a known extension in place of ".ogg\n" finds it.
    // An extensionless target with a line break has nothing to replace; the 1-byte ogg is not decodable,
    // which does not matter for the lookup.
    write("music/theme.ogg", "x");
    Sound* theme = manager->createSound("sfx/theme.qln", "fx", "");
    ASSERT_NE(theme, nullptr);
    EXPECT_EQ(theme->getResolvedFilename(), "music/theme.ogg");
    EXPECT_THROW(manager->createSound("sfx/broken.qln", "fx", ""), yktypes::_file_could_not_open);
    // A link that fails to resolve must leave no half-made sound behind under its name.
    EXPECT_FALSE(manager->hasSound("broken"));
}

TEST_F(RegistryTest, ChapterFoldersBecomeCategories)
{
    deviceManager();
    // Made before the folder is read, so the existing category keeps its Streamed mode. The props
    // category, which the folder call has to create itself, gets LoadNow.
    manager->createCategory("music", Streamed, Disk);
    yarray<ystr> names = manager->createSoundsFromFolder("chapter/audio", "intro.");
    // Sorted so that the comparison does not depend on the order in which the folders are read.
    std::sort(names.begin(), names.end());
    // Only one of sfx/door and props/door gets the name; readme.txt and loose files are left out.
    EXPECT_EQ(names, (yarray<ystr>{"intro.chair", "intro.door", "intro.song"}));
    EXPECT_EQ(manager->_getSound("intro.song")->getCategory()->getBufferMode(), Streamed);
    EXPECT_EQ(manager->_getCategory("props")->getBufferMode(), LoadNow);
    EXPECT_TRUE(manager->hasCategory("sfx"));
    EXPECT_FALSE(manager->hasSound("intro.readme"));
    EXPECT_FALSE(manager->hasSound("intro.loose"));
    EXPECT_EQ(manager->_buffers().size(), 3u); // the refused sounds took their buffers with them
    try {
        manager->_getSound("intro.nothing");
        FAIL();
    } catch (const yktypes::exception& e) {
        // The whole text is compared, with the bracketed prefix and its number, so a change to
        // either in the manager has to be made here too.
        EXPECT_EQ(e.getMessage(), "[AudioManager:288] Audio Manager: Sound 'intro.nothing' does not exist!");
    }
}

TEST_F(RegistryTest, SilentManagerRegistersEveryFileButNoLink)
{
    silentManager();
    manager->createCategory("sfx", LoadNow, Disk);
    write("sfx/door.qln", "../ogg/door");
    // The device manager leaves this same text file out of a chapter folder; the silent one
    // registers it.
    EXPECT_NE(manager->createSound("chapter/audio/sfx/readme.txt", "sfx"), nullptr);
    EXPECT_THROW(manager->createSound("sfx/door.qln", "sfx"), yktypes::_file_could_not_open);
    Player* player = manager->createPlayer("readme");
    player->play();
    // On the silent manager play() does not put the player in the playing state, which is why the
    // pause() below logs a warning.
    EXPECT_FALSE(player->isPlaying());
    player->pause();
    EXPECT_TRUE(log.has("WARNING: Player cannot be paused, it's not playing: readme"));
    manager->destroyPlayer(player);
}

TEST_F(RegistryTest, DestroyByPrefixSparesSoundsOfCallersPlayers)
{
    deviceManager();
    manager->createSoundsFromFolder("chapter/audio", "ch1.");
    manager->createCategory("fx", LoadNow, Disk);
    manager->createSound("voice/line1.wav", "fx", "ch2.");
    // This player belongs to the test, while the two play() calls below let the manager create
    // players of its own. That difference decides which sounds the prefix call may destroy.
    Player* own = manager->createPlayer("ch1.door");
    own->play(0.0f, true);
    manager->play("ch1.chair");
    manager->play("ch1.song");
    manager->suspendAudio();
    // The test's own player and the two managed ones.
    EXPECT_EQ(manager->_suspendedPlayers().size(), 3u);
    try {
        // The lock is held around the underscore call. It lives inside the try block, so the
        // exception releases it before the handler runs.
        yktypes::Mutex::ScopeLock lock(manager->getMutex());
        manager->_destroySoundsByPrefix("ch1.");
        FAIL();
    } catch (const yktypes::exception& e) {
        EXPECT_EQ(e.getMessage(), "[AudioManager:363] Audio Manager: Following sounds cannot be destroyed (there are one "
                                  "or more manually created players that haven't been destroyed): ch1.door");
    }
    // The exception comes after the work, not instead of it: chair and song are already gone, and
    // just the sound with the test's player is left of ch1.
    EXPECT_EQ(manager->getSounds().keys(), (yarray<ystr>{"ch1.door", "ch2.line1"}));
    // Destroyed players must also leave the suspended list, or resumeAudio() below would touch
    // dead ones.
    EXPECT_EQ(manager->_suspendedPlayers(), yarray<Player*>{own});
    EXPECT_TRUE(manager->_managedPlayers().empty());
    manager->resumeAudio();
    // Has to come before the sound is destroyed, since a player made by the caller blocks that.
    manager->destroyPlayer(own);
    {
        yktypes::Mutex::ScopeLock lock(manager->getMutex());
        manager->_destroySound(manager->_getSound("ch1.door"));
        // Takes what is left, ch2.line1, and the last buffer goes with it.
        manager->_destroySoundsByPrefix("");
    }
    EXPECT_TRUE(manager->getSounds().empty());
    EXPECT_TRUE(manager->_buffers().empty());
}

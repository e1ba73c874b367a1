// Streamed players heard through the OpenAL back end's software mixer: its pull output must be the
// decoded file sample for sample, across the ring's wrap and the file's end.

#include "openal/softwaremixer.h"

#include "qozfixture.h"

using namespace qoz;
using namespace qoz::testing;

namespace {

class MixerPlaybackTest : public QozTest {
protected:
    MixerPlaybackTest()
    {
        qoz::destroy();
        manager = new DirectSound_AudioManager(nullptr, 0.01f, "", [this] {
            auto owned = std::make_unique<SoftwareMixer>(44100);
            mixer = owned.get();
            return std::unique_ptr<SoundDevice>(std::move(owned));
        });
        manager->createCategory("music", Streamed, Disk);
    }

    // Pulls frames of output in slices with an update step after each, as the update thread would.
    std::string pull(int frames, int slice = 2048)
    {
        std::string out;
        std::vector<int16_t> block(size_t(slice) * 2);
        for (int done = 0; done < frames; done += slice) {
            mixer->mix(block.data(), slice);
            out.append(reinterpret_cast<const char*>(block.data()), block.size() * 2);
            manager->update(0.01f);
        }
        return out;
    }

    SoftwareMixer* mixer = nullptr;
};

} // namespace

TEST_F(MixerPlaybackTest, StreamedOggIsHeardWholeThenSilence)
{
    write("long.ogg", oggFile(2, 44100, 44100 * 2)); // 352800 bytes: longer than the ring
    const std::string whole = decodedWhole("long.ogg");
    manager->createSound("long.ogg", "music");
    Player* player = manager->createPlayer("long");
    player->play();
    const std::string heard = pull(44100 * 3);
    EXPECT_EQ(heard.substr(0, whole.size()), whole);
    EXPECT_EQ(heard.substr(whole.size()), std::string(heard.size() - whole.size(), '\0'));
    EXPECT_FALSE(player->isPlaying());
    manager->destroyPlayer(player);
}

TEST_F(MixerPlaybackTest, LoopingStreamedOggRepeatsWithoutGap)
{
    write("long.ogg", oggFile(2, 44100, 44100 * 2 - 777)); // the file's end falls inside a chunk
    const std::string whole = decodedWhole("long.ogg");
    manager->createSound("long.ogg", "music");
    Player* player = manager->createPlayer("long");
    player->play(0.0f, true);
    const std::string heard = pull(44100 * 5);
    EXPECT_TRUE(player->isPlaying());
    std::string expected;
    while (expected.size() < heard.size())
        expected += whole;
    EXPECT_EQ(heard, expected.substr(0, heard.size()));
    manager->destroyPlayer(player);
}

// The walks over object trees: the textures a tree uses and the videos in it.

#include <memory>

#include <gtest/gtest.h>
#include <tarvoui/image.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/object.h>
#include <tarvoui/texture.h>
#include <vorn/core/Engine.h>
#include <vorn/objects/EngineObjects.h>
#include <vorn/testing/enginetesting.h>

using namespace vorn;

namespace {

using vorn::testing::EngineTest;

// Checks that the texture walk lists each texture once, in the order it is met, and that a tree of
// plain image boxes yields no videos. The tree test runs on a started engine; the path test needs
// none.
class ObjectTreeTest : public EngineTest {};

TEST_F(ObjectTreeTest, UsedTexturesOfATreeWithCompositesLinksAndDuplicates)
{
    start();
    auto texture = [](const char* name) { return new tarvoui::Texture(name, nullptr, false); };
    std::unique_ptr<tarvoui::Texture> a(texture("a")), b(texture("b")), c(texture("c")), d(texture("d"));
    // No image uses c directly, so only this link from a can bring it into the list.
    a->addLink(c.get());
    tarvoui::Image imageA(a.get(), "ia", vtypes::Rectangle(0, 0, 1, 1));
    tarvoui::Image imageB(b.get(), "ib", vtypes::Rectangle(0, 0, 1, 1));
    tarvoui::Image imageD(d.get(), "id", vtypes::Rectangle(0, 0, 1, 1));
    tarvoui::Image empty(nullptr, "none", vtypes::Rectangle(0, 0, 1, 1));
    tarvoui::CompositeImage composite("comp", 2, 1);
    composite.addPart(&imageD, vtypes::Rectangle(0, 0, 1, 1));
    composite.addPart(&imageA, vtypes::Rectangle(1, 0, 1, 1));

    tarvoui::ImageBox root("root", vtypes::Rectangle(0, 0, 10, 10));
    auto first = std::make_unique<tarvoui::ImageBox>("first", vtypes::Rectangle(0, 0, 1, 1));
    auto second = std::make_unique<tarvoui::ImageBox>("second", vtypes::Rectangle(0, 0, 1, 1));
    auto third = std::make_unique<tarvoui::ImageBox>("third", vtypes::Rectangle(0, 0, 1, 1));
    root.setImage(&imageB);
    first->setImage(&composite);
    second->setImage(&imageA); // a duplicate
    third->setImage(&empty);
    root.attachChild(first.get());
    root.attachChild(second.get());
    root.attachChild(third.get());

    yarray<tarvoui::Texture*> list;
    collectUsedTextures(&root, list);
    // Root gives b, the composite gives its parts d and a in order, and a brings c; the second a
    // and the textureless image add nothing.
    EXPECT_EQ(list, (yarray<tarvoui::Texture*>{b.get(), d.get(), a.get(), c.get()}));

    // The list still holds its four entries, and neither null nor the already listed b may change
    // that.
    collectUsedTextures(nullptr, list);
    collectImageTextures(nullptr, list);
    addUniqueTexture(nullptr, list);
    addUniqueTexture(b.get(), list);
    EXPECT_EQ(list.size(), 4u);

    yarray<VornVideoObject*> videos;
    collectVideoObjects(&root, videos);
    EXPECT_TRUE(videos.empty());
    // Locals die in reverse order, children before root, so root must let go of them while they
    // still exist.
    for (tarvoui::Object* child : {first.get(), second.get(), third.get()})
        root.detachChild(child);
}

TEST(StartupPieces, CutPathAtLastSlash)
{
    EXPECT_EQ(cutPathAtLastSlash("a/b/c.dts"), "a/b");
    EXPECT_EQ(cutPathAtLastSlash("a\\b\\c.dts"), "a\\b");
    // Either separator counts and the later one wins: the slash at index 3, not the backslash at
    // 1.
    EXPECT_EQ(cutPathAtLastSlash("a\\b/c"), "a\\b");
    // Without a separator the whole name comes back, not an empty path.
    EXPECT_EQ(cutPathAtLastSlash("c.dts"), "c.dts");
}

} // namespace

#pragma once
// Particle files and their textures in a temporary folder that the test runs in.

#include <functional>

#include "texturetesting.h"
#include "testing.h"
#include "yktypes/exceptions.h"
#include "yktypes/testing/tempdir.h"

namespace particletesting {

class ParticleFileTest : public ParticleTest {
protected:
    void SetUp() override {
        texturetesting::useStandardExtensions();
        ParticleTest::SetUp();
    }

    // Writes a file below the folder; names are relative to it, as resources are.
    void write(const std::string& name, const std::string& text) { folder.write(name, text); }
    void writeTexture(const std::string& name) { folder.write(name, texturetesting::pngRgba(8, 4)); }

    yktypes::testing::TempDir folder;
    yktypes::testing::WorkingDir inFolder{folder.path};
};

// The message of the yktypes::exception the call throws, without its "[file:line] " prefix.
inline ystr thrownText(const std::function<void()>& call) {
    try {
        call();
    } catch (const yktypes::exception& e) {
        const ystr message = e.message();
        const size_t cut = message.find("] ");
        return cut == ystr::npos ? message : ystr(message.substr(cut + 2));
    }
    return "nothing thrown";
}

}  // namespace particletesting

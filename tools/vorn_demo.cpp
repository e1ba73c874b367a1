// vorn-demo: the lower half of the engine at work. It opens the window with the OpenGL render
// system, draws a picture and lines of text in a TrueType font with every text effect (plain,
// shadow, border, colours, scale, wrapping, fading), and stays open until the window is closed or
// Escape is pressed.
//
// Usage: vorn-demo [--screenshot FILE.png] [--font FILE.ttf]
//   --screenshot  draw one frame, save it as a PNG file and exit (exit status 1 when that fails)
//   --font        the font to draw with (default: DejaVu Sans, found through the system's font list)

#include "merok/renderer.h"
#include "merokttf/fontttf.h"
#include "merokttf/merokttf.h"
#include "demowindow.h"
#include "tarvo/delegates.h"
#include "tarvo/rendersystem.h"
#include "tarvo/tarvo.h"
#include "tarvo/texture.h"
#include "tarvo/window.h"
#include "vorn_demo_scene.h"
#include "yktypes/exceptions.h"
#include "yktypes/log.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

const char* const TAG = "vorn-demo";
const int VK_ESCAPE = 0x1B;

class Demo : public tarvo::UpdateDelegate, public tarvo::KeyboardDelegate {
public:
    ystr screenshot; // save the first frame here and stop, when set
    bool opened = false;
    bool saved = false;

    void start(const ystr& fontFile)
    {
        tarvo::RenderSystem& system = *tarvo::renderSystem;
        system.setViewport(vtypes::Rectangle(0, 0, vorn_demo::width, vorn_demo::height));
        system.setOrthoProjection(vtypes::Rectangle(0, 0, vorn_demo::width, vorn_demo::height));

        // The picture: red, green / blue, white.
        const unsigned char checker[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
        image = system.newTexture(false);
        if (!image->createFromData(2, 2, checker, tarvo::Image::RGBA, tarvo::Texture::Managed))
            yktypes::Log::error(TAG, "Could not create the picture's texture.");
        image->setFilter(tarvo::Texture::Nearest);

        merok::init();
        merokttf::init();
        // The system's DejaVu Sans unless a file was named; the file itself when fontconfig has none.
        const ystr file = fontFile.empty() ? vorn_tools::findFont("DejaVu Sans", "DejaVuSans.ttf") : fontFile;
        merok::renderer->registerFont(new merokttf::FontTtf(file, "body", 24.0f, 1.0f, 30.0f), true);
        merok::renderer->registerFont(new merokttf::FontTtf(file, "title", 32.0f, 1.0f, 40.0f), false);
    }

    void stop()
    {
        if (merok::renderer)
            merok::renderer->destroyAllFonts(); // before their faces go with the TrueType back end
        merokttf::destroy();
        merok::destroy();
        delete image;
        image = nullptr;
    }

    bool onUpdate(float timeDelta) override
    {
        clock += timeDelta;
        draw();
        if (screenshot.empty())
            return true;
        saved = vorn_tools::saveScreenshot(screenshot, TAG);
        return false;
    }

    void onKeyDown(int keyCode) override
    {
        if (keyCode == VK_ESCAPE)
            tarvo::window->stopMainLoop();
    }

private:
    tarvo::Texture* image = nullptr;
    float clock = 0.0f;

    static vtypes::Rectangle row(int index, int rows = 1)
    {
        return vtypes::Rectangle(vorn_demo::textX, vorn_demo::firstRowY + index * vorn_demo::rowHeight,
                                 vorn_demo::textWidth, vorn_demo::rowHeight * rows);
    }

    void text(const char* font, const ystr& line, const vtypes::Rectangle& rect,
              merok::Alignment horizontal = merok::Alignment::Left, tarvo::Color color = tarvo::Color())
    {
        merok::renderer->drawText(font, line, horizontal, merok::Alignment::Center, color, rect, vtypes::Vector2());
    }

    void draw()
    {
        tarvo::RenderSystem& system = *tarvo::renderSystem;
        system.setTextureBlendMode(tarvo::BlendMode::Default);
        system.clear(true, false);

        system.bindTexture(image);
        system.drawTexturedRect(vtypes::Rectangle(vorn_demo::imageX, vorn_demo::imageY, vorn_demo::imageSize,
                                                  vorn_demo::imageSize),
                                vtypes::Rectangle(0, 0, 1, 1));

        using merok::Alignment;
        text("title", "Vorn text drawing", row(0));
        text("body", "[s:red]Shadowed text: Vorn[/s]", row(vorn_demo::shadowRow));
        text("body", "[b:blue]Bordered text: Vorn[/b]", row(vorn_demo::borderRow));
        text("body", "[c:yellow]Colours[/c], [c:light_green]names[/c] and [c:FF7F3F]hex[/c]", row(3));
        text("body", "Scale: [x:0.7]small[/x] [x:1.4]large[/x] [s][c:orange]mixed[/c][/s]", row(4));
        text("body", "[b:dark_grey]A paragraph wraps at the width of its rectangle and is centred line by line.",
             row(5, 2), Alignment::CenterWrapped, tarvo::Color(200, 220, 255, 255));
        // A line that fades in and out; the screenshot takes it at full strength.
        const float fade = screenshot.empty() ? 0.5f + 0.5f * std::cos(clock * 2.0f) : 1.0f;
        text("body", "[s]Fading without a new layout", row(7), Alignment::Left,
             tarvo::Color(255, 255, 255, static_cast<unsigned char>(255 * fade)));
    }
};

Demo demo;

} // namespace

void appInit(const yarray<ystr>& args)
{
    ystr fontFile;
    for (size_t i = 1; i < args.size(); ++i) {
        const ystr& arg = args[static_cast<int>(i)];
        if ((arg == "--screenshot" || arg == "--font") && i + 1 < args.size()) {
            (arg == "--screenshot" ? demo.screenshot : fontFile) = args[static_cast<int>(++i)];
        } else {
            std::fprintf(stderr, "Usage: vorn-demo [--screenshot FILE.png] [--font FILE.ttf]\n");
            std::exit(2);
        }
    }
    try {
        if (!vorn_tools::openWindow(vorn_demo::width, vorn_demo::height, "Vorn demo", TAG))
            return;
        tarvo::window->updateDelegate = &demo;
        tarvo::window->keyboardDelegate = &demo;
        demo.start(fontFile);
        demo.opened = true;
    } catch (const yktypes::exception& error) {
        yktypes::Log::error(TAG, error.getMessage());
        tarvo::destroy();
    }
}

void appDestroy()
{
    demo.stop();
    tarvo::destroy();
}

int main(int argc, char** argv)
{
    tarvo::runStandardMain(argc, argv);
    if (!demo.opened || (!demo.screenshot.empty() && !demo.saved))
        return 1;
    return 0;
}

/*
 * Builds, shows, hides and destroys the screen that offers the other games with links to their
 * stores. createMoreGamesScreen checks the conditions, then buildScreen loads the datasets,
 * shuffles the games, makes the buttons and hangs a container and the screen under the parent,
 * both unseen at first. Showing and hiding slide the screen vertically, and the container's
 * visibility records which state holds. The parts live in namespace-level variables that the
 * screen object owns once it exists; its destructor clears them, and undoCreation serves both a
 * failed creation and a regular destroy.
 */
#include "kudrel/moregames.h"

#include "kudrel/kudrel.h"
#include "sliderclock.h"
#include "screenparts.h"

#include <nims/desktop.h>
#include <tarvoui/animator.h>
#include <tarvoui/container.h>
#include <tarvoui/dataset.h>
#include <tarvoui/event.h>
#include <tarvoui/exceptions.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/imagebutton.h>
#include <tarvoui/scrollarea.h>
#include <tarvoui/tarvoui.h>
#include <yktypes/log.h>
#include <yktypes/random.h>
#include <yktypes/stream.h>

#include <utility>

namespace kudrel {

using yktypes::Log;

tarvoui::Watched<MoreGamesScreen> moreGamesScreen;
tarvoui::Kept<tarvoui::Container> moreGamesContainer{"the More-Games screen"};
// Can outlive moreGamesScreen for a while: a screen destroyed during a pass is no longer watched,
// but its datasets stay until it is really deleted. createMoreGamesScreen uses that combination to
// refuse a new screen.
tarvoui::Dataset* moreGamesDataset = nullptr;
yarray<tarvoui::Dataset*> moreGamesGameDatasets;

namespace {

// The number after the prefix is the game's index in games, which onGameButtonClicked reads back.
// The list therefore must not be reordered while buttons exist; the shuffle comes before they are
// made.
const char* const buttonPrefix = "kudrel_mgs_button_";
constexpr float buttonSpacing = 196.0f;

// Can run twice in a row, since it leaves an empty list and a null pointer behind. undoCreation
// relies on that after deleting a screen.
void deleteScreenDatasets()
{
    for (tarvoui::Dataset* gameDataset : moreGamesGameDatasets)
        delete gameDataset;
    moreGamesGameDatasets.clear();
    delete moreGamesDataset;
    moreGamesDataset = nullptr;
}

bool isRunningAnimation(const tarvoui::Object* object)
{
    for (const tarvoui::Animator* animator : object->getDynamicAnimators())
        if (animator->isAnimated())
            return true;
    return false;
}

// An object with alpha 0 counts as hidden even if its visible flag is set.
bool isShown(const tarvoui::Object* object) { return object->isVisible() && object->getColor().a != 0; }

// A uniform shuffle of the game list: Fisher-Yates over the library's 15-bit generator.
void shuffleGames()
{
    for (int i = static_cast<int>(games.size()) - 1; i > 0; --i) {
        // Scales the random number to 0..i. With RANDOM_MAX at 32767, i = 4 and a draw of 16384
        // give 16384 * 5 / 32768 = 2. The product is formed in long long so that a long list
        // cannot overflow it.
        const int j = static_cast<int>(static_cast<long long>(yktypes::randomInt()) * (i + 1) / (yktypes::RANDOM_MAX + 1));
        std::swap(games[i], games[j]);
    }
}

// Loads the game datasets and makes one button per other game in the scroll area; the number of buttons.
int addGameButtons(tarvoui::ScrollArea* scrollArea)
{
    // Counts the buttons made, apart from the index i, so skipped games leave no gap. If games[1]
    // is the current one, games[2] gets the name ending in 2 but the second place, at y = 196.
    int buttons = 0;
    for (int i = 0; i < static_cast<int>(games.size()); ++i) {
        const GameInfo& game = games[i];
        const ystr imagesFile = ystr::format("%s/%s/%s", getGamesPath().c_str(), game.id.c_str(), "images.tex");
        if (game.urlStore.empty())
            Log::warn(logTag, "No Store URL set for: " + game.id);
        const bool isCurrent = game.id == currentGame.id;
        // A game without a store link is passed over, except the current one: it gets no button,
        // but its images are needed for the logo.
        if ((game.urlStore.empty() && !isCurrent) || !yktypes::Resource::exists(imagesFile)) {
            Log::errorf(logTag, "Could not find '%s' for '%s'!", "images.tex", game.id.c_str());
            continue;
        }
        // Kept in the list at once, so that undoCreation can delete it if a later step throws. The
        // name given here is the one the thumbnail and logo look-ups start with.
        moreGamesGameDatasets.push_back(loadDataset(imagesFile, "kudrel_" + game.id));
        if (isCurrent)
            continue;
        tarvoui::ImageButton* button =
            new tarvoui::ImageButton(buttonPrefix + ystr(i), vtypes::Rectangle(0.0f, buttons * buttonSpacing, -1.0f, -1.0f));
        screenparts::attachAndRegister(scrollArea, button);
        button->trySetImageByName("kudrel_" + game.id + ".thumbnail/image");
        button->registerEvent(tarvoui::Event::Click, new tarvoui::CallbackEvent(&onGameButtonClicked));
        ++buttons;
    }
    return buttons;
}

// Each part is stored in its namespace-level variable as soon as it exists, because undoCreation
// finds there what to take back. A null result and an exception both need that clean-up, which
// createMoreGamesScreen does.
MoreGamesScreen* buildScreen(tarvoui::Object* parent, const ystr& file)
{
    Log::write(logTag, "Creating More-Games Screen.", Log::INFO);
    moreGamesDataset = loadDataset(file, "");
    moreGamesDataset->getObject("kudrel_mgs_button_play")
        ->registerEvent(tarvoui::Event::Click, new tarvoui::CallbackEvent(&onPlayButtonClicked));
    moreGamesDataset->getObject("kudrel_mgs_button_splash")
        ->registerEvent(tarvoui::Event::Click, new tarvoui::CallbackEvent(&onSplashButtonClicked));
    tarvoui::Object* root = moreGamesDataset->getRoot();
    auto* scrollArea = moreGamesDataset->getObject<tarvoui::ScrollArea>("kudrel_mgs_scroll_area");
    auto* logo = moreGamesDataset->getObject<tarvoui::ImageBox>("kudrel_mgs_game_logo");
    const float rootHeight = root->getHeight();
    // Written as a negated comparison so that NaN is refused too. The height is a divisor for the
    // scale below.
    if (!(rootHeight > 0.0f)) {
        Log::error(logTag, "Can't create More-Games Screen, the height of its dataset's root is not above 0!");
        return nullptr;
    }

    shuffleGames();
    const int buttons = addGameButtons(scrollArea);
    scrollArea->setHeight(buttons * buttonSpacing);
    logo->trySetImageByName("kudrel_" + currentGame.id + ".logo/image");

    const float height = rootHeight;
    // The screen keeps the height of its dataset's root and takes the parent's proportions. For a
    // root 768 high under a parent of 1920 by 1080 the width is about 1365.3; the later scale of
    // 1080 / 768 = 1.40625 brings that back to 1920 by 1080.
    const float width = parent->getWidth() / parent->getHeight() * height;
    root->setWidth(width);

    auto* container = new tarvoui::Container("kudrel_mgs_container", vtypes::Rectangle(0.0f, 0.0f, width, height));
    moreGamesContainer = container;
    screenparts::attachAndRegister(parent, container);
    container->setZOrder(100000);
    container->setVisible(false);

    // Starts one full height down, the place hideMoreGamesScreen returns it to.
    auto* screen = new MoreGamesScreen("kudrel_mgs", vtypes::Rectangle(0.0f, height, width, height));
    moreGamesScreen = screen;
    // From now on deleting the screen also deletes the datasets and clears the variables above.
    screen->ownsScreenState = true;
    // From here the container goes along when a script destroys what holds both.
    moreGamesContainer = tarvoui::Kept<tarvoui::Container>(container, "the More-Games screen", screen);
    screen->animationSpeed = 3.0f;
    // Has to come after moreGamesScreen is set, since loadFonts returns early without one.
    loadFonts();
    screenparts::attachAndRegister(parent, screen);
    const float scale = parent->getHeight() / height;
    moreGamesScreen->setScale(scale, scale);
    moreGamesScreen->setCenter(0.0f, 0.0f);
    moreGamesScreen->setZOrder(100000);
    // The root becomes a child of the screen but still belongs to moreGamesDataset, so
    // undoCreation has to detach it before the screen goes.
    moreGamesScreen->attachChild(root);
    moreGamesScreen->setAlpha(0);
    return moreGamesScreen;
}

// Takes away what a failed creation made: the container, the screen (which deletes the datasets), or
// the datasets themselves while no screen was made yet.
void undoCreation()
{
    if (tarvoui::Container* container = moreGamesContainer) {
        // The container is let go of before it is taken out and deleted; the local pointer still
        // reaches it after the reset.
        moreGamesContainer.reset();
        screenparts::removeFromTree(container);
        delete container;
    }
    if (moreGamesScreen) {
        // A copy is needed because the destructor resets moreGamesScreen while the object is being
        // deleted.
        MoreGamesScreen* screen = moreGamesScreen;
        // Done while moreGamesDataset still exists: deleting the screen deletes that dataset, and
        // with it the root.
        screenparts::releaseDatasetRoot(screen, moreGamesDataset);
        screenparts::removeFromTree(screen);
        delete screen;
    }
    deleteScreenDatasets();
}

} // namespace

MoreGamesScreen::MoreGamesScreen(const ystr& name, vtypes::Rectangle rect) : Object(name, rect) {}

MoreGamesScreen::~MoreGamesScreen()
{
    // A screen a script destroyed during a pass is no longer the watched one by now, but still owns the
    // state until it is deleted.
    if (ownsScreenState) {
        moreGamesScreen.reset();
        moreGamesContainer.reset();
        deleteScreenDatasets();
    }
}

ystr MoreGamesScreen::getClassName() const { return "MoreGamesScreen"; }

const tarvoui::PropertyDescriptions& MoreGamesScreen::propertyDescriptions()
{
    static const tarvoui::PropertyDescriptions list = tarvoui::chainPropertyDescriptions(
        Object::propertyDescriptions(), {{"appear_speed", tarvoui::PropertyDescription::Float}});
    return list;
}

tarvoui::PropertyDescriptions MoreGamesScreen::getPropertyDescriptions() const { return propertyDescriptions(); }

ystr MoreGamesScreen::getProperty(const ystr& name) const
{
    if (name == "appear_speed")
        return tarvoui::propertytext::fromFloat(animationSpeed);
    return Object::getProperty(name);
}

bool MoreGamesScreen::setProperty(const ystr& name, const ystr& value)
{
    if (name == "appear_speed") {
        // Text that is not a finite number gives 0, and with a speed of 0 or less the screen jumps
        // into place instead of sliding.
        animationSpeed = clock::readNumber(value);
        return true;
    }
    return Object::setProperty(name, value);
}

void MoreGamesScreen::update(float timeDelta)
{
    Object::update(timeDelta);
    // Tested after the base call, which may leave this screen destroyed but not yet deleted. The
    // datasets are then left alone.
    if (moreGamesScreen != this)
        return;
    if (moreGamesDataset)
        moreGamesDataset->updateTextures(timeDelta);
    for (tarvoui::Dataset* gameDataset : moreGamesGameDatasets)
        gameDataset->updateTextures(timeDelta);
}

void MoreGamesScreen::clearChildUnderCursor()
{
    Object::clearChildUnderCursor();
    if (moreGamesScreen != this)
        return;
    if (moreGamesDataset)
        moreGamesDataset->clearChildUnderCursor();
    for (tarvoui::Dataset* gameDataset : moreGamesGameDatasets)
        gameDataset->clearChildUnderCursor();
}

MoreGamesScreen* createMoreGamesScreen(tarvoui::Object* parent)
{
    if (games.empty()) {
        Log::debug(logTag, "No games have been loaded!");
        return nullptr;
    }
    if (systemPath.empty()) {
        Log::debug(logTag, "Can't create More-Games Screen, system path not set!");
        return nullptr;
    }
    try {
        // Called for its exception alone, which tells that no such dataset is loaded.
        tarvoui::getDataset("kudrel");
    } catch (const tarvoui::_GenericException&) {
        Log::debug(logTag, "Can't create More-Games Screen, no kudrel dataset found!");
        return nullptr;
    }
    const ystr file = systemPath + "/more-games/more_games.gui";
    if (!yktypes::Resource::exists(file)) {
        Log::debug(logTag, "More-Games Screen dataset file does not exist: " + file);
        return nullptr;
    }
    // An existing screen is returned as it is, even when another parent is given.
    if (moreGamesScreen) {
        Log::error(logTag, "More-Games Screen already exists!");
        return moreGamesScreen;
    }
    // Building now would go wrong later: the old screen still owns the shared variables, and its
    // destructor would delete the new datasets.
    if (moreGamesDataset) {
        Log::error(logTag, "Can't create More-Games Screen, the one destroyed in this frame is not gone yet!");
        return nullptr;
    }
    // The parent's height divides its width in buildScreen; the negated form refuses NaN as well.
    if (!parent || !(parent->getHeight() > 0.0f)) {
        Log::error(logTag, "Can't create More-Games Screen, it needs a parent object whose height is above 0!");
        return nullptr;
    }
    try {
        MoreGamesScreen* screen = buildScreen(parent, file);
        if (!screen)
            undoCreation();
        return screen;
    } catch (...) {
        undoCreation();
        throw;
    }
}

bool showMoreGamesScreen()
{
    if (!moreGamesScreen) {
        Log::error(logTag, "More-Games Screen does not exist!");
        return false;
    }
    // Show and hide both refuse while an animator runs, so a slide is finished before its opposite
    // can start.
    if (isRunningAnimation(moreGamesScreen)) {
        Log::debug(logTag, "Can't show More-Games Screen, already showing/hiding!");
        return false;
    }
    if (moreGamesContainer && isShown(moreGamesContainer)) {
        Log::debug(logTag, "Can't show More-Games Screen, already visible!");
        return false;
    }
    moreGamesScreen->setAlpha(255);
    const float speed = moreGamesScreen->animationSpeed;
    const float height = moreGamesScreen->getHeight();
    // A quarter of a sine wave takes y from height to 0, the same end that the branch without
    // animation sets directly.
    if (speed > 0.0f)
        moreGamesScreen->moveYSine(height, -height, speed, 0.0f, 0.25f);
    else
        moreGamesScreen->setY(0.0f);
    // Set as soon as the slide begins, so the container already counts as shown while the screen
    // is still moving.
    if (moreGamesContainer)
        moreGamesContainer->setVisible(true);
    return true;
}

bool hideMoreGamesScreen()
{
    if (!moreGamesScreen) {
        Log::error(logTag, "More-Games Screen does not exist!");
        return false;
    }
    if (isRunningAnimation(moreGamesScreen)) {
        Log::debug(logTag, "Can't hide More-Games Screen, already showing/hiding!");
        return false;
    }
    if (!moreGamesContainer || !isShown(moreGamesContainer)) {
        Log::debug(logTag, "Can't hide More-Games Screen, already hidden!");
        return false;
    }
    const float speed = moreGamesScreen->animationSpeed;
    const float height = moreGamesScreen->getHeight();
    if (speed > 0.0f) {
        // The second quarter of the wave, from phase 0.25, runs the way back from 0 to height
        // while the alpha fades out.
        moreGamesScreen->moveYSine(height, -height, speed, 0.25f, 0.25f);
        moreGamesScreen->setAlpha(255);
        moreGamesScreen->fadeAlpha(0.0f, speed);
    } else {
        moreGamesScreen->setAlpha(0);
        moreGamesScreen->setY(height);
    }
    // Hidden at once, not when the slide ends; until then the animation check keeps a new show
    // away.
    moreGamesContainer->setVisible(false);
    return true;
}

void destroyMoreGamesScreen()
{
    if (!moreGamesScreen) {
        Log::error(logTag, "More-Games Screen does not exist!");
        return;
    }
    undoCreation();
}

tarvoui::Object* getMoreGamesButton(const ystr& label, const ystr& name)
{
    if (!moreGamesScreen || !moreGamesDataset) {
        Log::debug(logTag, "Could not get '" + label + "' button, More-Games screen does not exist!");
        return nullptr;
    }
    tarvoui::Object* button = moreGamesDataset->tryGetObject(name);
    if (!button)
        Log::debug(logTag, "Could not get '" + label + "' button!");
    return button;
}

tarvoui::Object* getMoreGamesPlayButton() { return getMoreGamesButton("Play", "kudrel_mgs_button_play"); }

void onPlayButtonClicked(tarvoui::EventInfo*)
{
    // The same conditions hideMoreGamesScreen tests, checked first so that an ignored click makes
    // no sound and no log entry.
    if (!moreGamesScreen || isRunningAnimation(moreGamesScreen) || !moreGamesContainer || !isShown(moreGamesContainer))
        return;
    playButtonSound();
    hideMoreGamesScreen();
}

void onSplashButtonClicked(tarvoui::EventInfo*)
{
    tarvoui::Object* play = getMoreGamesPlayButton();
    if (!play) {
        Log::warn(logTag, "The splash area has no Play button to pass its click to!");
        return;
    }
    // Goes through the button's Click event instead of calling the handler directly, so whatever
    // else is registered there takes part. onPlayButtonClicked does not read its argument, so null
    // will do.
    play->triggerEvent(tarvoui::Event::Click, nullptr);
}

void onGameButtonClicked(tarvoui::EventInfo* info)
{
    playButtonSound();
    const ystr name = info && info->baseObject ? info->baseObject->getName() : ystr();
    // "kudrel_mgs_button_3" becomes 3. The range check that follows also covers a games list that
    // was emptied in the meantime.
    const int index = name.replace(buttonPrefix, "").toInt();
    if (index < 0 || index >= static_cast<int>(games.size())) {
        Log::warn(logTag, "Game button '" + name + "' names no game!");
        return;
    }
    nims::openUrl(games[index].urlStore);
}

} // namespace kudrel

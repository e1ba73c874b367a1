/*
 * Builds the upsell screen from its dataset file, fits it over a parent object and takes both down
 * again. createUpsellScreen checks the preconditions and hands over to buildScreen; when that
 * fails, removeScreen clears whatever was made so far. The functions share the watched
 * upsellScreen and the plain pointer upsellDataset, and the screen owns the dataset once it
 * exists. The screen's update runs contactCountdown down and then shows the cancel button, whose
 * click hides the overlay.
 */
#include "kudrel/upsell.h"

#include "kudrel/kudrel.h"
#include "screenparts.h"
#include "sliderclock.h"

#include <tarvoui/dataset.h>
#include <tarvoui/event.h>
#include <tarvoui/label.h>
#include <yktypes/log.h>
#include <yktypes/path.h>
#include <yktypes/stream.h>

namespace kudrel {

using yktypes::Log;

// Can be empty while upsellDataset is still set, so the functions that look something up in the
// dataset for a caller test both pointers.
tarvoui::Watched<UpsellScreen> upsellScreen;
tarvoui::Dataset* upsellDataset = nullptr;

namespace {

const char* const overlayName = "kudrel_us_overlay";
const char* const cancelName = "kudrel_us_button_overlay_cancel";

// Stores the dataset and then the screen in the globals as soon as they exist, so a throw or a
// null return part-way leaves them where removeScreen finds them. The caller must make that call.
UpsellScreen* buildScreen(tarvoui::Object* parent, const ystr& file, const ystr& argument)
{
    Log::write(logTag, "Creating Upsell Screen.", Log::INFO);
    upsellDataset = loadDataset(file, "upsell");
    tarvoui::Object* cancel = upsellDataset->getObject(cancelName);
    cancel->setVisible(false);
    cancel->registerEvent(tarvoui::Event::Click, new tarvoui::CallbackEvent(&onUpsellCancelClicked));

    tarvoui::Object* root = upsellDataset->getRoot();
    auto* label = upsellDataset->getObject<tarvoui::Label>("kudrel_us_label_contacting");
    // With no key on the label and the argument Foo, the label gets "{%f}
    // kudrel.KudrelUpsellContacting {Foo}"; a key already set on the label replaces the default
    // one.
    const ystr key = label->getTextKey().empty() ? ystr("kudrel.KudrelUpsellContacting") : label->getTextKey();
    label->trySetTextKey("{%f} " + key + " {" + argument + "}");

    const float height = root->getHeight();
    // Written as a negation so that NaN is refused too; the scale below divides by this height.
    if (!(height > 0.0f)) {
        Log::error(logTag, "Can't create Upsell Screen, the height of its dataset's root is not above 0!");
        return nullptr;
    }
    // Gives the root the parent's aspect ratio at the root's own height: a 1024 x 768 parent and a
    // root 600 high make it 800 wide. The scale below is then 768 / 600 = 1.28, and 800 * 1.28 is
    // the parent's 1024 again.
    const float width = parent->getWidth() / parent->getHeight() * height;
    root->setWidth(width);

    upsellScreen = new UpsellScreen("kudrel_us", vtypes::Rectangle(0.0f, 0.0f, width, height));
    // From here on deleting the screen also deletes the dataset; without the flag the destructor
    // leaves both globals alone.
    upsellScreen->ownsScreenState = true;
    upsellScreen->contactTimeOut = 60.0f;
    upsellScreen->contactCountdown = 0.0f;
    screenparts::attachAndRegister(parent, upsellScreen);
    const float scale = parent->getHeight() / height;
    upsellScreen->setScale(scale, scale);
    upsellScreen->setCenter(0.0f, 0.0f);
    upsellScreen->setZOrder(100000);
    upsellScreen->anchorLeft = upsellScreen->anchorRight = true;
    upsellScreen->anchorTop = upsellScreen->anchorBottom = true;
    upsellScreen->attachChild(root);
    return upsellScreen;
}

// Takes the screen out of its parent's tree and deletes it (the screen deletes the dataset), or deletes
// the dataset alone while no screen was made.
void removeScreen()
{
    if (UpsellScreen* screen = upsellScreen) {
        // Has to run while both objects still exist, because deleting the screen frees the dataset
        // too.
        screenparts::releaseDatasetRoot(screen, upsellDataset);
        screenparts::removeFromTree(screen);
        delete screen;
    }
    // After a screen was deleted its destructor has already nulled this pointer, and deleting null
    // does nothing.
    delete upsellDataset;
    upsellDataset = nullptr;
}

} // namespace

UpsellScreen::UpsellScreen(const ystr& name, vtypes::Rectangle rect) : Object(name, rect) {}

UpsellScreen::~UpsellScreen()
{
    // A screen a script destroyed during a pass is no longer the watched one by now, but still owns the
    // dataset until it is deleted.
    if (ownsScreenState) {
        // Cannot drop a newer screen: createUpsellScreen refuses while upsellDataset is set, and
        // it stays set until the two lines below have run.
        upsellScreen.reset();
        delete upsellDataset;
        upsellDataset = nullptr;
    }
}

ystr UpsellScreen::getClassName() const { return "UpsellScreen"; }

const tarvoui::PropertyDescriptions& UpsellScreen::propertyDescriptions()
{
    static const tarvoui::PropertyDescriptions list = tarvoui::chainPropertyDescriptions(
        Object::propertyDescriptions(), {{"contact_time_out", tarvoui::PropertyDescription::Float}});
    return list;
}

tarvoui::PropertyDescriptions UpsellScreen::getPropertyDescriptions() const { return propertyDescriptions(); }

ystr UpsellScreen::getProperty(const ystr& name) const
{
    if (name == "contact_time_out")
        return tarvoui::propertytext::fromFloat(contactTimeOut);
    return Object::getProperty(name);
}

bool UpsellScreen::setProperty(const ystr& name, const ystr& value)
{
    // The name has to match the one in propertyDescriptions and getProperty; other names go to the
    // base class.
    if (name == "contact_time_out") {
        contactTimeOut = clock::readNumber(value);
        return true;
    }
    return Object::setProperty(name, value);
}

void UpsellScreen::update(float timeDelta)
{
    Object::update(timeDelta);
    if (upsellScreen != this || !upsellDataset)
        return;
    upsellDataset->updateTextures(timeDelta);
    // With 0.5 left and steps of 0.2 the button appears in the third update, at about -0.1. The
    // value then stays at or below 0, so the block is skipped until a new countdown is set.
    if (contactCountdown > 0.0f) {
        contactCountdown -= timeDelta;
        if (contactCountdown <= 0.0f)
            if (tarvoui::Object* cancel = upsellDataset->tryGetObject(cancelName))
                cancel->setVisible(true);
    }
}

void UpsellScreen::clearChildUnderCursor()
{
    Object::clearChildUnderCursor();
    if (upsellScreen == this && upsellDataset)
        upsellDataset->clearChildUnderCursor();
}

UpsellScreen* createUpsellScreen(tarvoui::Object* parent, const ystr& argument)
{
    if (systemPath.empty()) {
        Log::debug(logTag, "Can't create Upsell Screen, system path not set!");
        return nullptr;
    }
    const ystr file = upsellFile.empty() ? ystr() : yktypes::Dir::normalize(upsellFile);
    if (!yktypes::Resource::exists(file)) {
        Log::debug(logTag, "Upsell Screen dataset file does not exist: " + file);
        return nullptr;
    }
    // The existing screen is returned as it is; the new parent and argument are not applied to it.
    if (upsellScreen) {
        Log::error(logTag, "Upsell Screen already exists!");
        return upsellScreen;
    }
    // Going on would overwrite the pointer to a dataset that the destroyed screen still has to
    // delete.
    if (upsellDataset) {
        Log::error(logTag, "Can't create Upsell Screen, the one destroyed in this frame is not gone yet!");
        return nullptr;
    }
    if (!parent || !(parent->getHeight() > 0.0f)) {
        Log::error(logTag, "Can't create Upsell Screen, it needs a parent object whose height is above 0!");
        return nullptr;
    }
    try {
        UpsellScreen* screen = buildScreen(parent, file, argument);
        if (!screen)
            removeScreen();
        return screen;
    } catch (...) {
        removeScreen();
        throw;
    }
}

void destroyUpsellScreen()
{
    if (!upsellScreen) {
        Log::error(logTag, "Upsell Screen does not exist!");
        return;
    }
    removeScreen();
}

tarvoui::Object* getUpsellButton(const ystr& label, const ystr& name)
{
    if (!upsellScreen || !upsellDataset) {
        Log::debug(logTag, "Could not get '" + label + "' button, Upsell screen does not exist!");
        return nullptr;
    }
    tarvoui::Object* button = upsellDataset->tryGetObject(name);
    if (!button)
        Log::debug(logTag, "Could not get '" + label + "' button!");
    return button;
}

tarvoui::Object* getUpsellUnlockButton() { return getUpsellButton("Unlock", "kudrel_us_button_unlock"); }
tarvoui::Object* getUpsellRestoreButton() { return getUpsellButton("Restore", "kudrel_us_button_restore"); }
tarvoui::Object* getUpsellLaterButton() { return getUpsellButton("Later", "kudrel_us_button_later"); }

bool isUpsellOverlayShown()
{
    if (!upsellScreen || !upsellDataset)
        return false;
    // A script may have destroyed the overlay: then it is not shown.
    const tarvoui::Object* overlay = upsellDataset->tryGetObject(overlayName);
    // A fully transparent overlay counts as not shown, even while its visible flag is set.
    return overlay && overlay->isVisible() && overlay->getColor().a != 0;
}

void hideUpsellOverlay()
{
    if (!upsellScreen || !upsellDataset) {
        Log::error(logTag, "Upsell Screen does not exist!");
        return;
    }
    for (const char* part : {overlayName, cancelName})
        if (tarvoui::Object* object = upsellDataset->tryGetObject(part))
            object->setVisible(false);
}

void onUpsellCancelClicked(tarvoui::EventInfo*)
{
    // A click does nothing while the countdown runs; at 0 or below it goes through.
    if (!isUpsellOverlayShown() || !upsellScreen || upsellScreen->contactCountdown > 0.0f)
        return;
    hideUpsellOverlay();
    playButtonSound();
}

} // namespace kudrel

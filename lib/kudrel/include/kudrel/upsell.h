#pragma once
// The upsell screen: a full-screen panel from the upsell dataset file with image and text sliders, a
// contacting overlay (a text and a cancel button) and three buttons (Unlock, Restore, Later) whose clicks
// the host binds itself. It is visible at once; at most one exists at a time.

#include <tarvoui/object.h>
#include <tarvoui/property.h>
#include <tarvoui/watch.h>
#include <yktypes/ystr.h>

namespace tarvoui {
class Dataset;
struct EventInfo;
} // namespace tarvoui

namespace kudrel {

class UpsellScreen : public tarvoui::Object {
public:
    UpsellScreen(const ystr& name, vtypes::Rectangle rect);
    // Clears kudrel::upsellScreen and deletes the upsell dataset.
    ~UpsellScreen() override;

    ystr getClassName() const override;
    tarvoui::PropertyDescriptions getPropertyDescriptions() const override;
    ystr getProperty(const ystr& name) const override;
    bool setProperty(const ystr& name, const ystr& value) override;
    // The object update, the dataset's texture clocks, then the countdown of the cancel button.
    void update(float timeDelta) override;
    void clearChildUnderCursor() override;

    static const tarvoui::PropertyDescriptions& propertyDescriptions();

    float contactTimeOut = 60.0f;   // "contact_time_out"
    float contactCountdown = 0.0f;  // seconds until the cancel button shows; not running at 0
    // The screen the state below describes: its destructor clears it and deletes the dataset.
    bool ownsScreenState = false;
};

// ---- screen state (null while no screen exists) ----
// The screen is watched: a script may destroy it, which reads as no screen from that moment.
extern tarvoui::Watched<UpsellScreen> upsellScreen;  // "kudrel_us""
extern tarvoui::Dataset* upsellDataset;   // "upsell"

// The screen under parent, the existing one when there is one, or null when refused. argument goes into
// the overlay's text key. Errors of the framework pass to the caller after everything made so far was
// removed again.
UpsellScreen* createUpsellScreen(tarvoui::Object* parent, const ystr& argument);
void destroyUpsellScreen();
tarvoui::Object* getUpsellButton(const ystr& label, const ystr& name);
tarvoui::Object* getUpsellUnlockButton();
tarvoui::Object* getUpsellRestoreButton();
tarvoui::Object* getUpsellLaterButton();
bool isUpsellOverlayShown();
void hideUpsellOverlay();
void onUpsellCancelClicked(tarvoui::EventInfo* info);

} // namespace kudrel

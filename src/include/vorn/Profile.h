#pragma once
// Player profiles. Until the player picks one, a placeholder profile is current.

#include <yktypes/ystr.h>

class Profile {
public:
    virtual ~Profile() = default;
    virtual void loadFromFile() {}
    // False when nothing could be saved.
    virtual bool saveToFile() { return false; }
    // Takes the game's variables as the profile's state when the game allows it now.
    virtual void syncIfAllowed() {}
    const ystr& getName() const { return name; }

protected:
    ystr name;
};

// The profile of a game that has not loaded one.
class DummyProfile : public Profile {};

// The current profile; never null between start-up and teardown.
extern Profile* currentProfile;

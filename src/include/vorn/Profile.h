#pragma once
// Player profiles. Until the player picks one, a placeholder profile is current.

#include <yktypes/ystr.h>

class Profile {
public:
    virtual ~Profile() = default;
    virtual void loadFromFile() {}
    virtual void saveToFile() {}
    const ystr& getName() const { return name; }

protected:
    ystr name;
};

// The profile of a game that has not loaded one.
class DummyProfile : public Profile {};

// The current profile; never null between start-up and teardown.
extern Profile* currentProfile;

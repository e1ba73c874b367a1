#include <vorn/Profile.h>

Profile* currentProfile = nullptr;

#include <vorn/Variables.h>

void createSystemVariables()
{
    // The variable dictionary keeps no engine variables yet.
}

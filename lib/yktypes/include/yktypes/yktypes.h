#pragma once

// Everything of the yktypes library.

#include "yktypes/containers.h"
#include "yktypes/exceptions.h"
#include "yktypes/numeric.h"
#include "yktypes/random.h"
#include "yktypes/ystr.h"

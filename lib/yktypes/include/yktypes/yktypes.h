#pragma once

// Everything of the yktypes library.

#include "yktypes/containers.h"
#include "yktypes/exceptions.h"
#include "yktypes/log.h"
#include "yktypes/memorystream.h"
#include "yktypes/mutex.h"
#include "yktypes/numeric.h"
#include "yktypes/path.h"
#include "yktypes/random.h"
#include "yktypes/stream.h"
#include "yktypes/thread.h"
#include "yktypes/utf8.h"
#include "yktypes/ystr.h"

/*
 * Prints a message as one line on standard output; the atomic pointer starts with this function.
 */
#include "videoplayer/TheoraLog.h"

#include <cstdio>

void theoraDefaultLog(const std::string& text)
{
    std::printf("%s\n", text.c_str());
}

std::atomic<TheoraLogFunction> theoraLogFunction{theoraDefaultLog};

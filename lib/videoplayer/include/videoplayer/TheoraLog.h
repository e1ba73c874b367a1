#pragma once
// The playback library's log: one replaceable process-wide function that receives each line's text.

#include <atomic>
#include <string>

typedef void (*TheoraLogFunction)(const std::string& text);

// Writes the text and a newline to standard output.
void theoraDefaultLog(const std::string& text);

// The current log function; may be called from any worker thread, so the function set here must be
// callable from several threads at once.
extern std::atomic<TheoraLogFunction> theoraLogFunction;

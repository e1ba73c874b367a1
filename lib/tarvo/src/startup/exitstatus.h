#pragma once
// The exit status the standard main returns, kept apart from it so that an application can set it
// without linking the standard main (a test, a tool).

namespace tarvo::detail {

extern int exitStatus;

}  // namespace tarvo::detail

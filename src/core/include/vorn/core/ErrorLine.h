#pragma once

namespace vorn {

// Fixed line numbers in error texts.
//
// An engine error reads "[<source>:<line>] <text>" (yktypes::exception). For many of the errors a game
// meets, that position is part of the text the game sees: the error screen shows it, a script's pcall
// receives it, and games and their players compare it. Those throws pass the position the text has
// always carried, wrapped in gameErrorLine, in place of __LINE__, which would change the text whenever
// the file changes above the throw. They are not this source's line numbers and must not become
// __LINE__; a new throw with no such history uses __LINE__.
constexpr int gameErrorLine(int line)
{
    return line;
}

} // namespace vorn

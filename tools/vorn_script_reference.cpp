// vorn-script-reference: writes the reference of the script functions, read from the interpreter the
// engine sets up for a game: every function registered from a table of entries (the engine's
// namespaces and the cross-promotion library's `kudrel` table), with the names of its arguments and
// the entry's description, in Markdown. An entry that does not name each of its arguments stops it.
//
// Usage: vorn-script-reference FILE
//
// The build writes it to <build>/docs/script-reference.md; the copy in the repository's docs/ is
// compared with it by a test, and the target update_script_reference copies it there.
#include <lua.hpp>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <kudrel/luainterface.h>
#include <tarvolua/boundary.h>
#include <tarvolua/registered.h>
#include <vorn/core/CoreState.h>
#include <vorn/core/LuaInterpreter.h>
#include <vorn/lua/LuaInterface.h>

using namespace vorn;

namespace {

// A cell of a Markdown table: no line break and no unescaped bar.
std::string cell(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '|')
            out += "\\|";
        else if (c == '\n')
            out += ' ';
        else
            out += c;
    }
    return out;
}

// Every entry reachable from the globals, grouped by the name of the global table that holds it.
std::map<std::string, std::vector<tarvolua::ReachedEntry>> collect(lua_State* L)
{
    std::map<std::string, std::vector<tarvolua::ReachedEntry>> groups;
    for (tarvolua::ReachedEntry& found : tarvolua::reachableEntries(L)) {
        const size_t dot = found.name.find('.');
        groups[dot == std::string::npos ? "(global)" : found.name.substr(0, dot)].push_back(std::move(found));
    }
    return groups;
}

// The reference; "" after writing to standard error each entry that does not name its arguments.
std::string reference(lua_State* L)
{
    const auto groups = collect(L);
    bool named = true;
    for (const auto& [group, functions] : groups)
        for (const tarvolua::ReachedEntry& found : functions) {
            const ystr fault = tarvolua::findNamingFault(found.entry->arguments);
            if (!fault.empty()) {
                std::fprintf(stderr, "vorn-script-reference: %s: %s\n", found.name.c_str(), fault.c_str());
                named = false;
            }
        }
    if (!named)
        return "";
    std::string text =
        "# Script functions\n"
        "\n"
        "Every function the engine registers for a game's scripts, by namespace: how it is called and what it\n"
        "does. Arguments are named by what they hold, in order; one in brackets is optional, `...` stands for\n"
        "any number of further values, and `{key=, ...}` for a table with those fields. After a name comes its\n"
        "unit or range: `s` seconds, `deg` degrees, `0-255` a byte (alpha 0 is invisible, 255 opaque), `0-1`\n"
        "a fraction. An animation's `speed` is its rate: it lasts 1/speed seconds (speed 2: half a second).\n"
        "`object` is an object's full name (`chapter.name`), a bare name in the active scene's chapter, or a\n"
        "reference to the object; an image name may also be a colour, `0xRRGGBB` or `0xRRGGBBAA`. A boolean\n"
        "is named by what `true` means. A wrong call raises a script error that names the function, shows the\n"
        "call by its arguments' types (`util.include(string, [string])`) and says which type was expected.\n"
        "Names that begin with `_` are the engine's own plumbing, which games do not call. The `kudrel`\n"
        "functions exist in `vorn-player` only. The guide to writing a game is\n"
        "[making-a-game.md](making-a-game.md).\n"
        "\n"
        "This file is generated from the engine's registration tables by `vorn-script-reference`; the build\n"
        "checks that it is current. Regenerate it with `cmake --build build --target update_script_reference`.\n";
    for (const auto& [group, functions] : groups) {
        text += "\n## " + group + "\n\n| Call | What it does |\n|---|---|\n";
        for (const tarvolua::ReachedEntry& found : functions)
            text += "| `" + cell(tarvolua::formatCallSignature(found.name.c_str(), found.entry->arguments)) + "` | " +
                    cell(found.entry->description ? found.entry->description : "") + " |\n";
    }
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: vorn-script-reference FILE\n");
        return 2;
    }
    std::string file = argv[1];
    if (file[0] != '/') {
        char here[4096];
        if (!getcwd(here, sizeof here)) {
            std::perror("vorn-script-reference: cannot read the current folder");
            return 1;
        }
        file = std::string(here) + "/" + file;
    }
    // The interpreter runs the game scripts of the current folder's data/lib: an empty folder has none.
    char folder[] = "/tmp/vorn-script-reference-XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0) {
        std::perror("vorn-script-reference: cannot make an empty working folder");
        return 1;
    }
    // The engine's log lines go to standard output: this program says only what fails, on standard error.
    std::fflush(stdout);
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
        dup2(quiet, STDOUT_FILENO);
        close(quiet);
    }
    initLua();
    kudrel::registerLuaInterface(luaState());
    const std::string text = reference(luaState());
    destroyLua();
    destroyCoreState();
    rmdir(folder);
    if (text.empty())
        return 1;

    FILE* out = std::fopen(file.c_str(), "w");
    const bool written = out && std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (out && std::fclose(out) != 0)
        return 1;
    if (!written) {
        std::fprintf(stderr, "vorn-script-reference: cannot write '%s'\n", file.c_str());
        return 1;
    }
    return 0;
}

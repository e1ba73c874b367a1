// Any bytes read as a variables diff give true, false or an engine error, never a crash; what loads
// serialises and reloads to the same values.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>
#include <vorn/core/Vars.h>

using namespace vorn;

namespace {

// The folder is made once, on the first call, and every later input reuses it.
const std::string& scratchFolder()
{
    static std::string folder = [] {
        // mkdtemp writes the chosen name over the six X characters, so the pattern has to be a
        // writable array.
        char pattern[] = "/tmp/vorn-vars-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made)
            std::abort();
        return std::string(made);
    }();
    return folder;
}

// Both loads start from this same content, so their results differ only by what the diffs bring
// in.
VariableDictionary baseDictionary()
{
    VariableDictionary dictionary;
    for (const char* name : {"alpha", "beta", "items"}) {
        Variable& variable = dictionary.variables[name];
        variable.name = name;
        variable.defaultValue = "0";
        variable.value = "0";
    }
    return dictionary;
}

void writeFile(const std::string& path, const void* data, std::size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();
    // Empty input may come with a null pointer; fopen has already left an empty file.
    if (size)
        std::fwrite(data, 1, size, file);
    std::fclose(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input = scratchFolder() + "/input.diff";
    const std::string saved = scratchFolder() + "/saved.diff";
    writeFile(input, data, size);

    for (bool checkCrc : {true, false}) {
        VariableDictionary loaded = baseDictionary();
        bool ok = false;
        try {
            ok = loaded.loadDiff(input, true, true, checkCrc, false);
        } catch (const yktypes::exception&) {
            // A refusal is an accepted result, and the other checkCrc setting still gets its turn.
            continue;
        }
        if (!ok)
            continue;
        loaded.saveDiff(saved);
        VariableDictionary again = baseDictionary();
        // The reload passes true for checkCrc even when the input was loaded with false, so a
        // saved diff must pass that check.
        if (!again.loadDiff(saved, true, true, true, false))
            std::abort();
        if (std::string(again.serializeDiff()) != std::string(loaded.serializeDiff()))
            std::abort();
        // Equal texts alone would miss a variable that serializeDiff leaves out both times, so
        // changed values are also compared one by one.
        for (const auto& entry : loaded.variables) {
            if (entry.second.isDefault())
                continue;
            auto found = again.variables.find(entry.first);
            if (found == again.variables.end() ||
                std::string(found->second.value) != std::string(entry.second.value))
                std::abort();
        }
    }
    return 0;
}

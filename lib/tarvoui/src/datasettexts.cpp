/*
 * Loads a dataset's texts for the current language into one map and answers lookups by key.
 * Reloading empties the map, picks the language folder and reads its files in sorted order.
 * Lookups go through findTextEntry, which follows qualified keys into other datasets, and getText
 * adds formatted keys and logging on top.
 */
#include "tarvoui/dataset.h"

#include "tarvoui/tarvoui.h"
#include "textkeys.h"

#include <yktypes/log.h>
#include <yktypes/path.h>
#include <yktypes/stream.h>

#include <algorithm>

namespace tarvoui {

// Localized texts of a dataset.

ystr Dataset::getLocalizedTextsPath() const {
    const ystr base = yktypes::Dir::joinPath(folder, textsFolder.empty() ? getDefaultTextsPath() : textsFolder);
    ystr path = yktypes::Dir::normalize(yktypes::Dir::joinPath(base, getLocalization()));
    // Only the current language's folder is tested; the default one is returned unchecked.
    if (!yktypes::ResourceDir::exists(path, true))
        path = yktypes::Dir::normalize(yktypes::Dir::joinPath(base, getDefaultLocalization()));
    return path;
}

void Dataset::loadTexts(const ystr& path) {
    yktypes::Log::write(logTag, "Loading texts: " + path, yktypes::Log::INFO);
    // Files are read in name order, whatever order the file system lists them in.
    yarray<ystr> files = yktypes::ResourceDir::files(path, true);
    std::sort(files.begin(), files.end());
    textkeys::TextFileReader reader(texts);
    for (const ystr& file : files)
        reader.read(yktypes::Resource::readText(file).split('\n'));
}

void Dataset::reloadTexts() {
    texts.clear();
    loadTexts(getLocalizedTextsPath());
}

bool Dataset::findTextEntry(const ystr& key, ystr* out) {
    ystr datasetName, rest;
    // A qualified key goes straight to the named dataset; the own map is not tried first, unlike
    // in getImage.
    if (splitQualified(key, datasetName, rest))
        return getDataset(datasetName)->findTextEntry(rest, out);
    auto it = texts.find(key);
    if (it == texts.end()) {
        // The message is stored even on failure, so getTextEntry returns it as the text.
        if (out)
            *out = "ERROR: Text '" + key + "' not found!";
        return false;
    }
    if (out)
        *out = it->second;
    return true;
}

ystr Dataset::getTextEntry(const ystr& key) {
    ystr text;
    findTextEntry(key, &text);
    return text;
}

bool Dataset::hasTextEntry(const ystr& key) { return findTextEntry(key, nullptr); }

ystr Dataset::getText(const ystr& key) {
    if (key.startsWith("{"))
        return textkeys::formatKey(key, [this](const ystr& word) { return getTextEntry(word); });
    // A brace is accepted only in a key that starts with "{"; otherwise the error message is
    // returned as the text.
    if (key.find('{') != ystr::npos || key.find('}') != ystr::npos) {
        const ystr message = ystr::format("Malformed formatted text key '%s'!", key.c_str());
        yktypes::Log::error(logTag, message);
        return message;
    }
    if (!hasTextEntry(key))
        yktypes::Log::warn(logTag, ystr::format("Text key '%s' does not exist!", key.c_str()));
    return getTextEntry(key);
}

}  // namespace tarvoui

#pragma once
// An action map: a file of coloured regions a scene reads on demand. The chapter registers one per
// ".amp" file without opening it; users call load before they read the map, and the chapter frees
// a map nobody used for a minute.

#include <yktypes/ystr.h>

class ActionMap {
public:
    // Seconds of disuse after which the owning chapter unloads a map.
    static constexpr float kIdleUnloadTime = 60.0f;

    // Names itself after the file name without folder and extension; reads nothing.
    explicit ActionMap(const ystr& path);
    virtual ~ActionMap();
    ActionMap(const ActionMap&) = delete;
    ActionMap& operator=(const ActionMap&) = delete;

    // Marks the map in use: its data is there afterwards and the idle clock starts again.
    void load();
    // Frees the map's data; the next load reads the file again.
    void unload();

    const ystr& getName() const { return name; }
    const ystr& getPath() const { return path; }
    bool isLoaded() const { return loaded; }

    // Seconds left before the chapter unloads the map; 0 or less: no count running.
    float idleTime = 0.0f;

private:
    ystr name;
    ystr path;
    bool loaded = false;
};

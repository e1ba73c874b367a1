#pragma once
// Object and animator types for dataset tests: a probe that records what happens to it (the
// notifications it hears and the properties set on it, in order) and a plain animator.

#include "tarvoui/animator.h"
#include "tarvoui/dataset.h"
#include "tarvoui/object.h"
#include "tarvoui/tarvoui.h"

#include <string>
#include <vector>

namespace tarvoui::testing {

class Probe : public tarvoui::Object {
public:
    Probe(const ystr& name, vtypes::Rectangle rect) : Object(name, rect) {}
    static tarvoui::Object* create(const ystr& name, vtypes::Rectangle rect) { return new Probe(name, rect); }

    ystr getClassName() const override { return "Probe"; }
    void notifyEvent(const ystr& type, tarvoui::EventInfo* info) override {
        std::string line = type;
        if (type == tarvoui::Event::RegisteredInDataset || type == tarvoui::Event::UnregisteredFromDataset)
            line += std::string(" by ") + (info && info->dataset ? std::string(info->dataset->getName()) : "?") +
                    (parent ? " attached" : " loose") + (properties.empty() ? "" : " with properties");
        heard.push_back(line);
    }
    bool setProperty(const ystr& name, const ystr& value) override {
        properties.push_back(std::string(name) + "=" + std::string(value));
        return Object::setProperty(name, value);
    }

    std::vector<std::string> heard;
    std::vector<std::string> properties;
};

class Counter : public tarvoui::Animator {
public:
    using Animator::Animator;
    static tarvoui::Animator* create(const ystr& name) { return new Counter(name); }
    float getObjectValue() override { return 0.0f; }
    void setObjectValue(float) override {}
};

// Registers the two types (after tarvoui::init).
inline void registerProbeTypes() {
    tarvoui::registerObjectFactory("Probe", &Probe::create);
    tarvoui::registerAnimatorFactory("Counter", &Counter::create);
}

}  // namespace tarvoui::testing

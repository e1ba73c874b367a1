#pragma once
// A BaseObject that drives one value of its parent object over time.

#include <tarvoui/baseobject.h>

namespace tarvoui {

class Animator : public BaseObject {
public:
    explicit Animator(const ystr& name);
    ~Animator() override;

    ystr getClassName() const override;
};

}  // namespace tarvoui

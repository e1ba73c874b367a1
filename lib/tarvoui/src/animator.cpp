#include "tarvoui/animator.h"

namespace tarvoui {

Animator::Animator(const ystr& name) : BaseObject(name) {}

Animator::~Animator() { deleteEvents(); }

ystr Animator::getClassName() const { return "Animator"; }

}  // namespace tarvoui

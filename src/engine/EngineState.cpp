#include <vorn/engine/EngineState.h>

#include <vorn/core/CoreState.h>
#include <vorn/debug/DebugState.h>
#include <vorn/lua/BindingsState.h>
#include <vorn/objects/ObjectsState.h>
#include <vorn/ui/UiState.h>

namespace vorn {

namespace {

// Each layer's state, top first.
void destroyLayerStates()
{
    destroyBindingsState();
    destroyDebugState();
    destroyUiState();
    destroyObjectsState();
    destroyCoreState();
}

} // namespace

EngineState::EngineState()
{
    coreState();
    objectsState();
    uiState();
    debugState();
    bindingsState();
}

EngineState::~EngineState()
{
    destroyLayerStates();
}

void destroyEngineState()
{
    LiveState<EngineState>::destroy();
    // The layers' states go also when no engine object was made: a test may have used them alone.
    destroyLayerStates();
}

VornTarvoEventDelegate& eventDelegate()
{
    return engineState().eventDelegate;
}

bool& mousePressed()
{
    return engineState().mousePressed;
}

} // namespace vorn

#include "demo/demo_state.h"

namespace demo {

DemoState demoState;

}  // namespace demo

#include "script/device_access.h"

#include "app/engine.h"

namespace script {

// The graphics device does not yet report its viewport, so the aspect comes from the screen size the
// device is created with, which is the viewport of the back buffer. Once the device offers GetViewport
// this must read it, so that projections built while rendering into a texture get the texture's aspect.
float viewportAspect() {
    if (engine.screenHeight <= 0) return 1.0f;
    return static_cast<float>(engine.screenWidth) / static_cast<float>(engine.screenHeight);
}

}  // namespace script

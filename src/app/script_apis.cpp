#include "app/script_apis.h"

#include "audio/music.h"
#include "demo/utility_library.h"
#include "render/render_api.h"

namespace app {

// Installing puts each routine into its step of the table, so doing it again changes nothing.
void installScriptApis() {
    render::installScriptApi();
    audio::installScriptApi();
    demo::installScriptApi();
}

}  // namespace app

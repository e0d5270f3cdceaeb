#include "app/script_apis.h"

#include "audio/music.h"
#include "demo/utility_library.h"
#include "render/script_api.h"

void installScriptApis() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    render::installScriptApi();
    audio::installScriptApi();
    demo::installScriptApi();
}

#include "app/script_apis.h"

#include "audio/music.h"
#include "demo/utility_library.h"

void installScriptApis() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    audio::installScriptApi();
    demo::installScriptApi();
}

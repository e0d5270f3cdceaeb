#pragma once
// Puts the script functions of every subsystem above the script host into its registration table.
// Called before the first scriplet compiles (and before `--dump-api` lists the API).

namespace app {
void installScriptApis();

}  // namespace app

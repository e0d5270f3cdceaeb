#pragma once
// Puts the script functions of every subsystem above the script host into its registration table.
// Called once before the first scriplet compiles (and before `--dump-api` lists the API).
void installScriptApis();

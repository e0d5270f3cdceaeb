/*
 * Defines the single process-wide Engine record that engine.h declares extern.
 */
#include "engine/engine.h"

Engine engine;

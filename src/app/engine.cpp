/*
 * Holds the one global Engine, destroyed where gfx::Image is complete.
 */
#include "app/engine.h"

#include "platform/gfx/image.h"
#include "platform/gfx/texture.h"

Engine engine;

Engine::Engine() = default;
Engine::~Engine() = default;

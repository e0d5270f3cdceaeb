/*
 * Makes the TimelinePlayback that createPlayback returns; the caller owns it.
 */
#include "app/playback.h"

#include "app/timeline_playback.h"

std::unique_ptr<Playback> createPlayback() { return std::make_unique<TimelinePlayback>(); }

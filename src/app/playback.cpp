#include "app/playback.h"

#include "app/empty_timeline.h"

std::unique_ptr<Playback> createPlayback() { return std::make_unique<EmptyTimeline>(); }

/*
 * Defines the process-wide audio record and resets a watch's strike fields.
 */
#include "audio/audio_state.h"

#include "platform/sound/mixer.h"
#include "platform/sound/output.h"

namespace audio {

AudioState audioState;

void InstrumentSync::clear() {
    hitTime = 0;
    instrument = 0;
    note = 0;
    volume = 0;
}

}  // namespace audio

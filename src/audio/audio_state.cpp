#include "audio/audio_state.h"

#include "platform/sound/mixer.h"
#include "platform/sound/output.h"

AudioState audioState;

void InstrumentSync::clear() {
    hitTime = 0;
    instrument = 0;
    note = 0;
    volume = 0;
}

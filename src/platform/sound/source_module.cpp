#include "platform/sound/source_module.h"

#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "platform/sound/format.h"

namespace sound {

namespace {

// libopenmpt tells which row is playing, not where it began. It works out a tick (its row, its effects)
// when a read first needs the tick's sound, so each tick is begun with a read of one frame: a new row
// seen after that read began exactly on that frame. Where the next tick begins follows from the tempo
// (a tick lasts 2.5 / tempo seconds, in whole frames: libopenmpt drops the fraction), whatever the speed,
// pattern delays or tempo changes inside a row. Between ticks the module is read in slices of this many
// frames: should a row show up in one (a tempo mode whose ticks the tempo does not give), the slice's
// first frame is at most this far before the row.
constexpr size_t kSliceFrames = 32;
// A seek renders up to its target in reads of up to a tick.
constexpr size_t kSeekSliceFrames = 4096;

// libopenmpt's cell values.
constexpr int kFirstNote = 1;   // C-0
constexpr int kLastNote = 120;  // B-9
constexpr int kVolumeColumnSetVolume = 1;
constexpr int kEffectSetVolume = 13;  // Cxx in MOD/XM, Mxx-like set-volume in the others
constexpr int kFullVolume = 64;

int64_t secondsToFrames(double seconds) {
    return static_cast<int64_t>(std::llround(seconds * kOutputRate));
}

}  // namespace

ModuleSource::~ModuleSource() = default;

std::unique_ptr<ModuleSource> ModuleSource::open(const void* data, size_t size, const ModuleOptions& options,
                                                 std::string& error) {
    std::unique_ptr<ModuleSource> source(new ModuleSource);
    // libopenmpt logs its loader's remarks; they are not the caller's business unless loading fails.
    std::ostringstream log;
    std::map<std::string, std::string> ctls{
        // Notes struck before a seek target keep sounding after it, as they would have.
        {"seek.sync_samples", "1"},
        // A module that does not loop ends cleanly instead of fading over its first bars again.
        {"play.at_end", options.loop ? "continue" : "stop"},
    };
    try {
        source->module_ = std::make_unique<openmpt::module>(data, size, log, ctls);
    } catch (const std::exception& e) {
        error += e.what();
        return nullptr;
    }
    openmpt::module& m = *source->module_;
    m.set_repeat_count(options.loop ? -1 : 0);
    // Strength 0 is "no ramping"; -1 is the library's recommended ramp.
    m.set_render_param(openmpt::module::RENDER_VOLUMERAMPING_STRENGTH, options.ramp ? -1 : 0);
    source->loop_ = options.loop;
    source->length_ = secondsToFrames(m.get_duration_seconds());
    source->rows_.push_back(RowMark{0, m.get_current_order(), m.get_current_row()});
    source->visited_.insert({m.get_current_order(), m.get_current_row()});
    return source;
}

size_t ModuleSource::read(float* out, size_t frames, std::vector<Strike>* strikes) {
    size_t produced = 0;
    while (produced < frames) {
        const int64_t readStart = frame_;
        const size_t got = step(out + 2 * produced, frames - produced, kSliceFrames);
        if (got == 0) break;
        produced += got;
        int64_t start = 0;
        if (!rowBegan(readStart, start)) continue;
        // A song that ends moves on to the row it would loop to; without looping, that row never
        // sounds (it begins where the song ends, and no row is shorter than a slice).
        const bool pastTheEnd = !loop_ && length_ > 0 && start + int64_t(kSliceFrames) > length_;
        if (strikes && !pastTheEnd) {
            size_t before = strikes->size();
            reportRow(*strikes);
            for (size_t i = before; i < strikes->size(); ++i) (*strikes)[i].frame = start;
        }
    }
    return produced;
}

size_t ModuleSource::step(float* out, size_t most, size_t slice) {
    readBeganTick_ = frame_ == nextTick_;
    const size_t untilTick = nextTick_ > frame_ ? size_t(nextTick_ - frame_) : slice;
    const size_t want = readBeganTick_ ? 1 : std::min({most, slice, untilTick});
    const size_t got = module_->read_interleaved_stereo(kOutputRate, want, out);
    // The tempo read after a tick's first frame is the one its length was worked out with.
    if (readBeganTick_ && got > 0) nextTick_ = frame_ + tickFrames();
    frame_ += int64_t(got);
    return got;
}

bool ModuleSource::rowBegan(int64_t readStart, int64_t& rowStart) {
    const int order = module_->get_current_order();
    const int row = module_->get_current_row();
    if (order == lastOrder_ && row == lastRow_) return false;
    lastOrder_ = order;
    lastRow_ = row;
    rowStart = readStart;
    // A row inside a slice: the tick grid was off, so it starts again from the closest frame known, and
    // rows are no longer placed exactly enough to seek to until a seek starts from one that is.
    if (!readBeganTick_) {
        nextTick_ = std::max(frame_, readStart + tickFrames());
        timelineExact_ = false;
    }
    noteRow(rowStart);
    return true;
}

int64_t ModuleSource::tickFrames() const {
    const int tempo = module_->get_current_tempo();
    // Without a tempo there is no tick grid; the slices still find every row.
    if (tempo <= 0) return std::numeric_limits<int64_t>::max() / 4;
    return int64_t(kOutputRate) * 5 / (2 * int64_t(tempo));
}

void ModuleSource::reportRow(std::vector<Strike>& strikes) {
    int pattern = module_->get_current_pattern();
    int channels = module_->get_num_channels();
    for (int c = 0; c < channels; ++c) {
        int note =
            module_->get_pattern_row_channel_command(pattern, lastRow_, c, openmpt::module::command_note);
        int instrument = module_->get_pattern_row_channel_command(pattern, lastRow_, c,
                                                                  openmpt::module::command_instrument);
        // An instrument number without a note only resets the volume, and note-off / note-cut values lie
        // above the note range: neither strikes anything.
        if (instrument == 0 || note < kFirstNote || note > kLastNote) continue;
        strikes.push_back(Strike{0, instrument, note - kFirstNote, rowVolume(pattern, lastRow_, c)});
    }
}

// The volume a cell sets for its note. A cell that sets none plays the instrument's own default volume,
// which libopenmpt does not expose; such strikes report full volume.
int ModuleSource::rowVolume(int pattern, int row, int channel) const {
    using M = openmpt::module;
    const M& m = *module_;
    if (m.get_pattern_row_channel_command(pattern, row, channel, M::command_volumeffect) ==
        kVolumeColumnSetVolume)
        return std::min<int>(kFullVolume,
                             m.get_pattern_row_channel_command(pattern, row, channel, M::command_volume));
    if (m.get_pattern_row_channel_command(pattern, row, channel, M::command_effect) == kEffectSetVolume)
        return std::min<int>(kFullVolume,
                             m.get_pattern_row_channel_command(pattern, row, channel, M::command_parameter));
    return kFullVolume;
}

// libopenmpt's own seeks land where its timing model puts a row, which is not where it plays the row:
// the model keeps the fractions of frames a tick lasts and ignores a ProTracker tempo's wait for the
// second tick (at 137 BPM a row lands 80 frames early after five rows, at 33 BPM 2500). So a seek starts
// from the last row this source has seen begin at or before the target, positions libopenmpt on that
// row, and renders on to the exact frame; rows never reached yet are reached by rendering.
int64_t ModuleSource::seek(int64_t frame) {
    const auto after = std::upper_bound(rows_.begin(), rows_.end(), frame,
                                        [](int64_t f, const RowMark& mark) { return f < mark.frame; });
    const RowMark from = after == rows_.begin() ? rows_.front() : *std::prev(after);
    module_->set_position_order_row(from.order, from.row);
    frame_ = from.frame;
    nextTick_ = frame_;
    timelineExact_ = true;
    lastOrder_ = from.order;
    lastRow_ = from.row;
    std::vector<float> scratch(2 * kSeekSliceFrames);
    while (frame_ < frame) {
        const int64_t readStart = frame_;
        const size_t most = size_t(std::min<int64_t>(kSeekSliceFrames, frame - frame_));
        // Rows passed on the way keep the tick grid exact for the strikes after the target.
        if (step(scratch.data(), most, kSeekSliceFrames) == 0) break;
        int64_t passed = 0;
        rowBegan(readStart, passed);
    }
    // A row that began before the target struck before it; one that begins exactly there strikes now.
    bool landedOnRowStart = frame_ == from.frame;
    lastOrder_ = landedOnRowStart ? -1 : module_->get_current_order();
    lastRow_ = landedOnRowStart ? -1 : module_->get_current_row();
    return frame_;
}

void ModuleSource::noteRow(int64_t start) {
    // Only rows placed exactly, each at its first visit (a pattern loop plays a row again, but a seek to
    // it lands on the first time), in the order they are first reached.
    if (!timelineExact_ || (!rows_.empty() && start <= rows_.back().frame)) return;
    if (!visited_.insert({lastOrder_, lastRow_}).second) return;
    rows_.push_back(RowMark{start, lastOrder_, lastRow_});
}

}  // namespace sound

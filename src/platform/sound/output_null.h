#pragma once
// An output that plays nothing but keeps time: a thread mixes at the wall clock's pace and throws the
// signal away, so positions advance and syncs fire as if a device were playing. The stand-in when no
// sound device can be opened.

#include <atomic>
#include <thread>

#include "platform/sound/output.h"

namespace sound {

class NullOutput : public Output {
public:
    ~NullOutput() override { close(); }
    bool open(Mixer& mixer, std::string& error) override;
    void close() override;

private:
    void run(Mixer& mixer);

    std::thread thread_;
    std::atomic<bool> running_{false};
};

}  // namespace sound

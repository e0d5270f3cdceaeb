#pragma once
// The OpenGL benchmarks run on Mesa's llvmpipe, which by default rasterizes on one thread per core. On a
// shared machine those threads compete with every other process, and a frame's wall time says more about
// the machine than about the frame: pairs of batches timed by wall time spread by +-10% on a loaded
// two-core machine. With no rasterizer threads llvmpipe does the same work on the thread that flushes, so
// that thread's CPU time holds the whole frame (our calls, the driver and the rasterization) and nothing
// of the other processes. It is also the stricter measure of our overhead: our CPU work can no longer
// hide behind rasterization running in parallel.
// Call before the context is created: llvmpipe reads the variable once, when it starts.

#include <cstdlib>

namespace bench {

inline void rasterizeOnCallingThread() {
    setenv("LP_NUM_THREADS", "0", 1);
}

}  // namespace bench

#pragma once
// The small seed generator the network code reseeds the C library's random
// numbers with before each request: the state's bits reversed, mixed with a
// millisecond tick count the caller passes in (so tests choose it).
#include <cstdint>

namespace tarv {

class SeedGenerator {
public:
    // Reverses the bits of the state, exclusive-ors ticks in, keeps and
    // returns the result.
    uint32_t next(uint32_t ticks) {
        uint32_t s = state_;
        uint32_t r = 0;
        for (int i = 0; i < 32; ++i) {
            r = (r << 1) | (s & 1u);
            s >>= 1;
        }
        state_ = r ^ ticks;
        return state_;
    }
    uint32_t state() const { return state_; }
    void setState(uint32_t state) { state_ = state; }

private:
    uint32_t state_ = 0;
};

}  // namespace tarv

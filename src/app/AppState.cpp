/*
 * Keeps one process-wide AppState, created on first use. It also derives seeds by bit-reversing
 * the stored seed, XOR-ing it with a millisecond tick count, and storing that back as the next
 * state.
 */
#include "app/AppState.h"

#include <chrono>

namespace tarv {

AppState& appState() {
    static AppState state;
    return state;
}

uint32_t tickCount() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint32_t nextRandomSeed(uint32_t ticks) {
    uint32_t s = appState().seedState;
    uint32_t r = 0;
    for (int i = 0; i < 32; ++i) {
        r = (r << 1) | (s & 1u);
        s >>= 1;
    }
    appState().seedState = r ^ ticks;
    return appState().seedState;
}

uint32_t nextRandomSeed() { return nextRandomSeed(tickCount()); }

}  // namespace tarv

/*
 * Keeps one budget per thread. Only the outermost PartBudget arms it and clears it again. The
 * charge functions pass everything while the budget is unarmed. Once armed, the first bound that
 * is passed is recorded in over, and from then on every charge fails and reason() reports that
 * bound until the outermost PartBudget is destroyed.
 */
#include "model/PartBudget.h"

namespace tarv {

namespace {

enum class Over { Nothing, Memory, HatchWork, HatchStrokes };

struct BudgetState {
    bool armed = false;
    std::size_t memory = 0;
    uint64_t hatchWork = 0;
    std::size_t hatchStrokes = 0;
    Over over = Over::Nothing;
};

thread_local BudgetState budget;

}  // namespace

// A PartBudget made while one is already armed has outer_ false, so its destructor leaves the
// outer budget's counts and state untouched.
PartBudget::PartBudget() : outer_(!budget.armed) {
    if (outer_) budget = BudgetState{true};
}

PartBudget::~PartBudget() {
    if (outer_) budget = BudgetState{};
}

bool PartBudget::exceeded() const { return budget.over != Over::Nothing; }

std::string PartBudget::reason() const {
    switch (budget.over) {
    case Over::Memory:
        return "the part would take more than " + std::to_string(kPartMemoryLimit >> 20) +
               " MiB of memory";
    case Over::HatchWork:
        return "the polygon fills of the part would take more than " +
               std::to_string(kHatchWorkLimit) + " crossing tests";
    case Over::HatchStrokes:
        return "the polygon fills of the part would need more than " +
               std::to_string(kHatchStrokeLimit) + " strokes";
    default:
        return std::string();
    }
}

bool chargePartMemory(std::size_t bytes) {
    if (!budget.armed) return true;
    // A budget that has gone over stays over: later charges are refused, even small ones.
    if (budget.over != Over::Nothing) return false;
    // Testing against the remaining room keeps memory + bytes from overflowing. memory never
    // passes the limit, so the subtraction cannot wrap. With 127 MiB used, a 2 MiB charge fails
    // because 2 MiB exceeds the 1 MiB left.
    if (bytes > kPartMemoryLimit - budget.memory) {
        budget.over = Over::Memory;
        return false;
    }
    budget.memory += bytes;
    return true;
}

bool chargeHatch(uint64_t work, std::size_t strokes) {
    if (!budget.armed) return true;
    if (budget.over != Over::Nothing) return false;
    if (work > kHatchWorkLimit - budget.hatchWork) {
        budget.over = Over::HatchWork;
        return false;
    }
    // Work is tested first, so a charge that passes both bounds reports HatchWork. Neither count
    // grows unless both fit.
    if (strokes > kHatchStrokeLimit - budget.hatchStrokes) {
        budget.over = Over::HatchStrokes;
        return false;
    }
    budget.hatchWork += work;
    budget.hatchStrokes += strokes;
    return true;
}

bool partWithinBudget() { return budget.over == Over::Nothing; }

}  // namespace tarv

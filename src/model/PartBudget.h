#pragma once
// Bounds on what reading one part may cost. A damaged or crafted library can
// describe a part that expands far beyond its file (texts, polygon hatches):
// a load runs inside a PartBudget, the model and the readers charge it, and
// a part that goes over a bound is given up as a whole, with the reason.
//
// Outside a PartBudget nothing is charged (shapes built directly, tests).
#include <cstddef>
#include <cstdint>
#include <string>

namespace tarv {

// Memory one part's shapes may take (an estimate close to the heap bytes).
constexpr std::size_t kPartMemoryLimit = std::size_t(128) << 20;
// Crossing tests of all polygon hatches of one part (scan lines x outline
// strokes), and the hatch strokes one part may get.
constexpr uint64_t kHatchWorkLimit = 20'000'000;
constexpr std::size_t kHatchStrokeLimit = 200'000;

class PartBudget {
public:
    // Arms the budget for this thread; a budget opened while another is
    // armed leaves the outer one in charge.
    PartBudget();
    ~PartBudget();
    PartBudget(const PartBudget&) = delete;
    PartBudget& operator=(const PartBudget&) = delete;

    bool exceeded() const;
    // Why the part was given up ("" while within the bounds).
    std::string reason() const;

private:
    bool outer_;
};

// Charges the memory of one shape about to join a part; false (the shape
// must be dropped) once the part is over its bound.
bool chargePartMemory(std::size_t bytes);
// Charges one polygon's hatch before it is drawn; false when it would take
// the part over a bound.
bool chargeHatch(uint64_t work, std::size_t strokes);
// True while no bound of the armed budget has been passed.
bool partWithinBudget();

}  // namespace tarv

#pragma once
// Pieces of the KiCad 6-9 reader opened to the tests.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/ReadDiagnostics.h"
#include "model/Shape.h"
#include "readers/kicad6/SexprStream.h"
#include "readers/kicad6/SexprTree.h"

namespace tarv::kicad6 {

// A board's own names for its layers (KiCad writes "(32 "B.Adhes" user
// "B.Adhesive")"): items normally use the first, canonical name.
class BoardLayers {
public:
    void read(SNode table);
    // The canonical name of a layer name (the name itself when unknown).
    std::string_view resolve(std::string_view name) const;

private:
    std::vector<std::pair<std::string, std::string>> userToCanonical_;
};

// Where a footprint sits: its rotation (degrees; pad and text angles in the
// file include it) and the board's layer names, if any.
struct Placement {
    double rotation = 0;
    const BoardLayers* layers = nullptr;
};

// The part of one footprint list; name is the part's name. tally (may be
// null) counts the items that give nothing.
std::unique_ptr<GroupShape> convertFootprint(SNode footprint, const std::string& name,
                                             const Placement& placement, ItemTally* tally = nullptr);

// The arc from s through m to e (file coordinates, y down): its centre on
// KiCad's 1 nm grid and its swept angle in degrees from s (positive turns
// clockwise on screen, as KiCad 5 writes arcs). A closed arc (s == e) is the
// full circle through s and m. False when the points lie on one line.
bool arcThroughPoints(Point s, Point m, Point e, Point& centre, double& sweep);

// The listed name of a footprint name: the text after the first colon.
std::string_view listedName(std::string_view raw);

// Bytes this thread's last load held for its footprint's tree (for tests of the
// memory bound).
std::size_t lastTreeBytes();

}  // namespace tarv::kicad6

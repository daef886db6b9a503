#pragma once
// Mirroring a part to the other board side. There is one rule, used by the
// clipboard writer (which writes a part mirrored) and by the preview (which
// draws a mirrored copy, so the user sees what will be pasted): every x is
// negated and every y stays; every primitive's layer goes through
// SwapLayerMap; arc and rectangle angles become pi minus the angle; a text
// record's angle and pitch are negated. Sizes, radii, names, pins and the
// order of the shapes stay as they are.
#include <cstdint>
#include <memory>

#include "model/Shape.h"

namespace tarv {

// An x coordinate (reference points, line ends, text origins).
inline double mirroredX(double x) { return -x; }
// A primitive's layer: SwapLayerMap of the host configuration for 0..255;
// a layer outside the table stays as it is.
int32_t mirroredLayer(int32_t layer);
// The angle of an arc end or of a rectangle (radians).
inline double mirroredAngle(double angle) { return kPi - angle; }
// The angle and the character pitch of a text record.
inline double mirroredTextAngle(double angle) { return -angle; }
inline double mirroredTextPitch(double pitch) { return -pitch; }

// A copy of the part mirrored by the rule above. An arc from S to E becomes
// the arc from pi - E to pi - S (the same points mirrored, still counter-
// clockwise as the model's arcs run, normalised as a new arc is); a
// rectangle's angle becomes pi minus it, in (0, pi] (pi is a half turn of
// the level box). Written unmirrored, the copy gives the bytes the original
// gives mirrored, apart from the order (and whole turns) of each arc's two
// angles. Walks without recursion; shapes of an unknown kind are left out.
std::unique_ptr<GroupShape> mirroredPart(const GroupShape& part);

}  // namespace tarv

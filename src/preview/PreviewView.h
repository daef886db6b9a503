#pragma once
// The geometry of the interactive preview: zooming around a pixel, moving
// the picture, a new surface size, and the part point under a pixel. All of
// it changes a PreviewTransform (pixels per millimetre and offsets) within
// bounds that keep the part in sight and its pixel coordinates far inside
// what the drawing can take.
#include "model/Shape.h"
#include "preview/PreviewRenderer.h"

namespace tarv {

// The zoom of one wheel notch (or of one press of + or -).
constexpr double kPreviewZoomStep = 1.25;
// The largest scale, pixels per millimetre (a pixel is then half a micrometre).
constexpr double kPreviewMaxScale = 2000;
// The smallest scale as a share of the fitted one.
constexpr double kPreviewMinZoom = 0.25;
// The part never spans more pixels than this, however far it is zoomed.
constexpr double kPreviewMaxPartPixels = 1e6;
// At least this share of the surface's width and height stays between the
// part's box and the far edges: the part cannot be moved out of sight.
constexpr double kPreviewKeepInSight = 0.1;

// The part point (millimetres, y up) at the centre of pixel (px, py) of a
// drawing made with t: the inverse of the mapping, rounding aside.
Point previewPartPoint(const PreviewTransform& t, double px, double py);

// Fits the box (min, max) to fill a w x h surface with a small margin
// (0.95 of the smaller ratio, as the defined fit) but without the defined
// cap of 30 pixels per millimetre: a small part fills the view too. The
// scale stays within what zooming allows (kPreviewMaxScale, and
// kPreviewMaxPartPixels across the box), never below the defined fit. False
// when the defined fit fails.
bool fillPreviewTransform(PreviewTransform& t, int w, int h, Point min, Point max);

// The fitted scale of the box (min, max) on t's surface; 0 when nothing fits.
double previewFitScale(const PreviewTransform& t, Point min, Point max);

// Scales t by factor around pixel (px, py): the part point under that pixel
// stays under it. The scale is kept within kPreviewMinZoom of the fitted one
// and the larger of the fitted one and min(kPreviewMaxScale,
// kPreviewMaxPartPixels / the box's longer side); the part then kept in
// sight (which may move the point when zooming out at the part's edge).
// Nothing changes for a factor that is not a positive finite number or a
// transform without a scale.
void zoomPreviewAt(PreviewTransform& t, double factor, double px, double py, Point min, Point max);

// Moves the picture by (dx, dy) pixels (dy down), then keeps the part in
// sight.
void panPreview(PreviewTransform& t, double dx, double dy, Point min, Point max);

// The same mapping on a w x h surface, keeping the part point at the
// surface's centre where it is; w or h below 1: nothing changes.
void resizePreview(PreviewTransform& t, int w, int h);

// Moves the picture, if need be, so that the box (min, max) keeps at least
// kPreviewKeepInSight of the surface on either side of its far edges.
void keepPreviewInSight(PreviewTransform& t, Point min, Point max);

// The mapping of the same picture mirrored by the part's mirroring rule
// (x to -x): the surface's centre shows the mirrored point of what it
// showed.
void mirrorPreviewView(PreviewTransform& t);

}  // namespace tarv

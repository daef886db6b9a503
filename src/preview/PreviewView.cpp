/*
 * Keeps the interactive preview's mapping from part millimetres to pixels in step with the user,
 * changing one PreviewTransform's scale and offsets to zoom around a pixel, pan, resize or mirror.
 * Zoom, pan, keep-in-sight and mirror leave a transform untouched when it is not usable. Zoom and
 * pan end in keepPreviewInSight, which moves the centre only when the part's box would leave the
 * surface. Resizing and mirroring go through the part point at the surface's centre, so that point
 * stays put.
 */
#include "preview/PreviewView.h"

#include <algorithm>
#include <cmath>

#include "base/Numbers.h"

namespace tarv {

namespace {

// Zoom, pan, keep-in-sight and mirror divide by the scale, so they refuse a transform without
// pixels, a positive scale or finite offsets.
bool usable(const PreviewTransform& t) {
    return t.width > 0 && t.height > 0 && t.scale > 0 && allFinite(t.scale, t.ox, t.oy);
}

// The part point at the surface's centre.
Point centreOf(const PreviewTransform& t) {
    return {t.width / 2.0 / t.scale - t.ox, t.height / 2.0 / t.scale - t.oy};
}

// The inverse of centreOf: width, height and scale must already hold their final values.
void centreOn(PreviewTransform& t, Point c) {
    t.ox = t.width / 2.0 / t.scale - c.x;
    t.oy = t.height / 2.0 / t.scale - c.y;
}

}  // namespace

Point previewPartPoint(const PreviewTransform& t, double px, double py) {
    // A zero, negative or NaN scale gives the origin rather than a division by it.
    if (!(t.scale > 0)) return {0, 0};
    return {px / t.scale - t.ox, (t.height - py) / t.scale - t.oy};
}

bool fillPreviewTransform(PreviewTransform& t, int w, int h, Point min, Point max) {
    PreviewTransform fit;
    if (!fitPreviewTransform(fit, w, h, min, max)) return false;
    const double dx = max.x - min.x, dy = max.y - min.y;
    const double longer = std::max(dx, dy);
    double top = kPreviewMaxScale;
    if (longer > 0) top = std::min(top, kPreviewMaxPartPixels / longer);
    // A box without width or height takes the other ratio; a point, the top.
    double ratio = top / 0.95;
    if (dx > 0) ratio = std::min(ratio, w / dx);
    if (dy > 0) ratio = std::min(ratio, h / dy);
    // Never below the defined fit. For a 2 x 1 mm box on 400 x 300, the fit is 30, the ratio 200
    // and top 2000, so s = max(30, min(190, 2000)) = 190.
    const double s = std::max(fit.scale, std::min(0.95 * ratio, top));
    t = fit;
    t.scale = s;
    centreOn(t, {(min.x + max.x) / 2, (min.y + max.y) / 2});
    return allFinite(t.ox, t.oy);
}

double previewFitScale(const PreviewTransform& t, Point min, Point max) {
    PreviewTransform fit;
    return fitPreviewTransform(fit, t.width, t.height, min, max) ? fit.scale : 0;
}

void zoomPreviewAt(PreviewTransform& t, double factor, double px, double py, Point min, Point max) {
    if (!usable(t) || !(factor > 0) || !std::isfinite(factor) || !allFinite(px, py)) return;
    const double fit = previewFitScale(t, min, max);
    if (!(fit > 0)) return;
    const double longer = std::max(max.x - min.x, max.y - min.y);
    double top = kPreviewMaxScale;
    if (longer > 0) top = std::min(top, kPreviewMaxPartPixels / longer);
    // A part too large for the cap can still be shown at its fitted scale.
    top = std::max(top, fit);
    const double scale = std::clamp(t.scale * factor, fit * kPreviewMinZoom, top);
    // Read before the scale changes; the offsets are then solved so that the pixel maps back to
    // this point.
    const Point p = previewPartPoint(t, px, py);
    t.scale = scale;
    t.ox = px / scale - p.x;
    t.oy = (t.height - py) / scale - p.y;
    keepPreviewInSight(t, min, max);
}

void panPreview(PreviewTransform& t, double dx, double dy, Point min, Point max) {
    if (!usable(t) || !allFinite(dx, dy)) return;
    // Pixel y grows downwards while part y grows upwards, hence the opposite signs.
    t.ox += dx / t.scale;
    t.oy -= dy / t.scale;
    keepPreviewInSight(t, min, max);
}

void resizePreview(PreviewTransform& t, int w, int h) {
    if (w < 1 || h < 1) return;
    if (!usable(t)) {
        t.width = w;
        t.height = h;
        return;
    }
    // Taken before the size changes, since centreOf reads width and height.
    const Point c = centreOf(t);
    t.width = w;
    t.height = h;
    centreOn(t, c);
}

void keepPreviewInSight(PreviewTransform& t, Point min, Point max) {
    if (!usable(t) || !allFinite(min.x, min.y, max.x, max.y) || min.x > max.x || min.y > max.y)
        return;
    // The centre may go as far past the box as leaves the share in sight.
    const double reachX = (0.5 - kPreviewKeepInSight) * t.width / t.scale;
    // At width 500 and scale 10, reachX is 20 mm of a 25 mm half-width, so 5 mm (50 pixels, a
    // tenth) stays between the box's edge and the far side.
    const double reachY = (0.5 - kPreviewKeepInSight) * t.height / t.scale;
    const Point c = centreOf(t);
    const Point kept{std::clamp(c.x, min.x - reachX, max.x + reachX),
                     std::clamp(c.y, min.y - reachY, max.y + reachY)};
    // Only a move that is needed touches the offsets, so a view in sight
    // keeps its exact mapping.
    if (kept.x != c.x) t.ox = t.width / 2.0 / t.scale - kept.x;
    if (kept.y != c.y) t.oy = t.height / 2.0 / t.scale - kept.y;
}

void mirrorPreviewView(PreviewTransform& t) {
    if (!usable(t)) return;
    Point c = centreOf(t);
    // Only x flips, matching the x to -x rule; the scale is kept.
    c.x = -c.x;
    centreOn(t, c);
}

}  // namespace tarv

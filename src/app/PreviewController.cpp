/*
 * Drives the part preview of the main window: it keeps one PreviewState (the part's box, the
 * mapping from part to pixels, the options, the corner texts and the overlay) and hands it to the
 * attached MainView through publish after each change. The view reports its size, the wheel, keys
 * and mouse to resized, wheel, zoomKey, pressed, moved, released and left, which zoom, pan,
 * measure or switch legend layers. A new part comes through showPart, which makes a mirrored copy
 * when asked and resets every per-part field in takePart. attachView reads the options from the
 * settings file's View section, and the setters write them back.
 */
#include "app/PreviewController.h"

#include <algorithm>
#include <bitset>
#include <charconv>
#include <cmath>

#include "app/ViewInterface.h"
#include "base/DisplayText.h"
#include "config/HostConfig.h"
#include "config/ProfileFile.h"
#include "model/Mirror.h"
#include "preview/PartFacts.h"
#include "preview/PreviewView.h"

namespace tarv {

namespace {
// Every field is compared exactly, so any change of size, scale or offset counts as a new mapping.
bool sameMapping(const PreviewTransform& a, const PreviewTransform& b) {
    return a.width == b.width && a.height == b.height && a.scale == b.scale && a.ox == b.ox && a.oy == b.oy;
}
}  // namespace

// The picture is drawn again without a previous state, when the fitted flag or the options change,
// or, while the user has zoomed or panned, when the mapping moves; a fitted state's mapping is not
// compared here.
bool pictureChanges(const PreviewState* before, const PreviewState& after) {
    return !before || before->fitted != after.fitted || before->options != after.options ||
           (!after.fitted && !sameMapping(before->view, after.view));
}

std::string previewLayerName(int32_t layer) {
    // A name from the host configuration wins when the layer indexes its table and the name is set
    // and not empty; otherwise the known layers get built-in names and any other layer a numbered
    // one.
    if (layer >= 0 && layer <= 255) {
        const auto& name = hostConfig().layerName[layer];
        if (name && !name->empty()) return displayText(*name);
    }
    switch (layer) {
    case TopCopper: return uiText(Text::LayerTopCopper);
    case BottomCopper: return uiText(Text::LayerBottomCopper);
    case TopSilk: return uiText(Text::LayerTopSilk);
    case BottomSilk: return uiText(Text::LayerBottomSilk);
    case TopMask: return uiText(Text::LayerTopMask);
    case BottomMask: return uiText(Text::LayerBottomMask);
    case Outline: return uiText(Text::LayerOutline);
    case Holes: return uiText(Text::LayerHoles);
    case Origin: return uiText(Text::LayerOrigin);
    case TopFab: return uiText(Text::LayerTopFab);
    case BottomFab: return uiText(Text::LayerBottomFab);
    case TopPaste: return uiText(Text::LayerTopPaste);
    case BottomPaste: return uiText(Text::LayerBottomPaste);
    default: return uiText(Text::LayerNumber, std::to_string(layer));
    }
}

namespace {

// The settings file's section and keys of the options.
constexpr const char* kViewSection = "View";
constexpr const char* kPadNumbersKey = "PadNumbers";
constexpr const char* kFilledPadsKey = "FilledPads";
constexpr const char* kSolidKey = "Solid";
constexpr const char* kGridKey = "Grid";
constexpr const char* kLegendKey = "Legend";
constexpr const char* kUnitsKey = "Units";  // "mm" or "mil"
constexpr const char* kHiddenLayersKey = "HiddenLayers";  // layer numbers separated by commas
constexpr const char* kFitNewPartsKey = "FitNewParts";
constexpr const char* kHintShownKey = "ToolsHintShown";

// A mil is 0.0254 mm, so one millimetre is about 39.37 mils.
constexpr double kMilsPerMm = 1 / 0.0254;
// A measurement's end snaps to a point this close, pixels.
constexpr double kSnapPixels = 8;

// A length with the given decimals, whatever the process locale (the
// toolkit sets the user's); a value that rounds to zero has no sign.
std::string millimetres(double value, int decimals) {
    const double unit = std::pow(10.0, decimals);
    double rounded = std::round(value * unit) / unit;
    // Example: -0.004 with 2 decimals rounds to -0.0, which compares equal to zero and is replaced
    // by a plain 0, so it prints 0.00 rather than -0.00.
    if (rounded == 0) rounded = 0;
    char buf[64];
    // to_chars ignores the locale, so the decimal point is a dot; if the conversion fails, a
    // question mark is shown.
    auto result = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, decimals);
    return result.ec == std::errc() ? std::string(buf, result.ptr) : std::string("?");
}

bool readFlag(const std::string& path, const char* key) {
    // Only the exact text 1 turns a flag on; a missing key reads as 0.
    return readProfileString(path, kViewSection, key, "0", 8) == "1";
}

// A length in the unit shown: millimetres with mmDecimals, or mils with
// one decimal fewer than that (at least none).
std::string length(double mm, bool mils, int mmDecimals) {
    // Mils take two decimals fewer than millimetres: with 3, 1.234 mm shows as 48.6 mil; with 2,
    // 2.54 mm shows as 100.
    return mils ? millimetres(mm * kMilsPerMm, std::max(0, mmDecimals - 2)) : millimetres(mm, mmDecimals);
}

// The palette index a layer is drawn with (0, white, without a colour).
int paletteOf(int32_t layer) {
    // A layer outside 0 to 255, or a colour outside the 16 palette entries, falls back to entry 0.
    const int32_t c = layer >= 0 && layer <= 255 ? hostConfig().layerColor[layer] : 0;
    return c >= 0 && c < 16 ? c : 0;
}

const char* unitName(bool mils) { return mils ? "mil" : "mm"; }

std::bitset<256> parseLayers(const std::string& text) {
    std::bitset<256> layers;
    std::size_t at = 0;
    // The loop runs while at is at most the length so that the item after the last comma is read;
    // an empty text or a trailing comma yields an empty item, which is skipped.
    while (at <= text.size()) {
        std::size_t comma = text.find(',', at);
        if (comma == std::string::npos) comma = text.size();
        const std::string item = text.substr(at, comma - at);
        int value = -1;
        auto r = std::from_chars(item.data(), item.data() + item.size(), value);
        // Items that are not whole decimal numbers from 0 to 255 are skipped: 3,x,300,16 sets
        // layers 3 and 16.
        if (r.ec == std::errc() && r.ptr == item.data() + item.size() && value >= 0 && value <= 255)
            layers.set(static_cast<std::size_t>(value));
        at = comma + 1;
    }
    return layers;
}

std::string layerList(const std::bitset<256>& layers) {
    // Writes the set layers in ascending order, separated by commas, as parseLayers reads them
    // back; no hidden layer gives an empty text.
    std::string text;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        if (!layers.test(i)) continue;
        if (!text.empty()) text += ',';
        text += std::to_string(i);
    }
    return text;
}

}  // namespace

PreviewController::PreviewController(Questions& questions, std::string settingsPath)
    : ask_(questions), settingsPath_(std::move(settingsPath)) {}

PreviewController::~PreviewController() = default;

void PreviewController::attachView(MainView& view) {
    view_ = &view;
    state_.options.padNumbers = readFlag(settingsPath_, kPadNumbersKey);
    state_.options.filledPads = readFlag(settingsPath_, kFilledPadsKey);
    state_.options.solid = readFlag(settingsPath_, kSolidKey);
    state_.options.grid = readFlag(settingsPath_, kGridKey);
    // Only the exact text mil selects mils; anything else means millimetres.
    state_.options.mils = readProfileString(settingsPath_, kViewSection, kUnitsKey, "mm", 8) == "mil";
    state_.options.hiddenLayers =
        parseLayers(readProfileString(settingsPath_, kViewSection, kHiddenLayersKey, "", 1100));
    state_.legend = readFlag(settingsPath_, kLegendKey);
    state_.fitNewParts = readFlag(settingsPath_, kFitNewPartsKey);
    updateOverlay();
    // The options are read before this first state reaches the view, so the first picture already
    // follows them.
    view_->showPreviewState(state_);
}

const GroupShape* PreviewController::shownPart() const {
    // The mirrored copy, when one was made, is what the view draws; otherwise it draws the part
    // itself.
    if (!part_) return nullptr;
    return mirroredCopy_ ? mirroredCopy_.get() : part_;
}

void PreviewController::showPart(const GroupShape* part, bool mirrored) {
    // Every new part starts fitted; fitNewParts below may switch it to filling.
    state_.mirrored = mirrored;
    state_.fitted = true;
    if (!part) {
        // The view lets go of the part before its copy goes.
        if (view_) view_->showPart(nullptr);
        part_ = nullptr;
        mirroredCopy_.reset();
        takePart();
        publish();
        return;
    }
    // The previous mirrored copy stays alive in old until this method returns, after the view has
    // been given the new part, so the view is not left holding a freed copy.
    std::unique_ptr<GroupShape> old = std::move(mirroredCopy_);
    part_ = part;
    if (mirrored) mirroredCopy_ = mirroredPart(*part);
    takePart();
    // takePart left the part fitted; filling changes the mapping, so the size text (now with its
    // zoom percentage) and the cursor text are computed again.
    if (state_.fitNewParts) {
        fillView();
        updateSizeText();
        updateCursorText();
    }
    publish();
    if (view_) view_->showPart(shownPart());
}

void PreviewController::setMirrored(bool mirrored) {
    if (mirrored == state_.mirrored) return;
    state_.mirrored = mirrored;
    // Without a part only the flag is kept; showPart makes the copy when a part comes.
    if (!part_) return;
    // As in showPart, the old copy outlives the call to the view at the end.
    std::unique_ptr<GroupShape> old = std::move(mirroredCopy_);
    if (mirrored) mirroredCopy_ = mirroredPart(*part_);
    // The mapping and how it was chosen are read before takePart, whose refit overwrites them.
    const bool fitted = state_.fitted, filling = state_.filling;
    PreviewTransform view = state_.view;
    takePart();
    // A filling preview fills again, and a fitted one keeps the fit takePart just made.
    if (filling) {
        fillView();
        updateSizeText();
        updateCursorText();
    } else if (!fitted) {
        // The same place of the board seen from the other side.
        mirrorPreviewView(view);
        keepPreviewInSight(view, state_.partMin, state_.partMax);
        state_.view = view;
        state_.fitted = false;
        updateSizeText();
        updateCursorText();
    }
    publish();
    if (view_) view_->showPart(shownPart());
}

void PreviewController::takePart() {
    const GroupShape* shown = shownPart();
    state_.hasPart = shown != nullptr;
    // Everything that belongs to one part is cleared, including a drag, a measurement and the tip,
    // so nothing of the previous part carries over to the next.
    state_.dragging = false;
    state_.measuring = false;
    hasMeasure_ = false;
    tip_.clear();
    state_.partMin = state_.partMax = Point{};
    partLayers_.clear();
    snaps_.clear();
    throughHole_ = false;
    if (shown) {
        shown->bounds(state_.partMin, state_.partMax);
        // The part's layers feed the legend and the layer menu, the through-hole flag adds a
        // legend row, and the snap points are what measurement ends stick to.
        partLayers_ = partLayers(*shown);
        throughHole_ = hasThroughHolePads(*shown);
        snaps_ = snapPoints(*shown);
    }
    // A part without a box (nothing drawable) shows like none.
    if (shown && !(state_.partMin.x <= state_.partMax.x && state_.partMin.y <= state_.partMax.y))
        state_.partMin = state_.partMax = Point{};
    // The texts come after the refit because the size text shows a zoom percentage only when not
    // fitted.
    refit();
    updateSizeText();
    updateCursorText();
}

void PreviewController::refit() {
    state_.fitted = true;
    state_.filling = false;
    PreviewTransform fit;
    // The fitted mapping fits the part's box into the widget's size; without a part, or when no
    // fit can be made, a default mapping at the widget's size takes its place.
    if (state_.hasPart && fitPreviewTransform(fit, state_.width, state_.height, state_.partMin, state_.partMax)) {
        state_.view = fit;
    } else {
        state_.view = PreviewTransform();
        state_.view.width = state_.width;
        state_.view.height = state_.height;
    }
}

void PreviewController::fillView() {
    PreviewTransform fill;
    // Falls back to the fitted picture when there is no part or no filling mapping can be made, so
    // fitted stays true in that case.
    if (!state_.hasPart || !fillPreviewTransform(fill, state_.width, state_.height, state_.partMin, state_.partMax)) {
        refit();
        return;
    }
    state_.fitted = false;
    state_.filling = true;
    state_.view = fill;
}

// After a zoom or a move.
void PreviewController::afterViewChange() {
    // After a zoom or pan the preview is neither fitted nor filling, so a later resize keeps the
    // user's mapping instead of fitting again.
    state_.fitted = false;
    state_.filling = false;
    updateSizeText();
    updateCursorText();
    publish();
}

void PreviewController::updateSizeText() {
    state_.sizeText.clear();
    if (!state_.hasPart) return;
    const double w = state_.partMax.x - state_.partMin.x, h = state_.partMax.y - state_.partMin.y;
    const bool mils = state_.options.mils;
    // Width and height are given with two decimals (none in mils), for example 5.00 × 3.20 mm.
    state_.sizeText = length(w, mils, 2) + " × " + length(h, mils, 2) + " " + unitName(mils);
    const double fit = previewFitScale(state_.view, state_.partMin, state_.partMax);
    // The percentage is the scale relative to the fitted scale: a scale of 10 against a fit of 4
    // shows 250%; a fitted preview shows none.
    if (!state_.fitted && fit > 0)
        state_.sizeText += "  " + std::to_string(std::lround(100 * state_.view.scale / fit)) + "%";
}

void PreviewController::updateCursorText() {
    state_.cursorText.clear();
    // The negated comparison also rejects a NaN scale; there is no cursor text without a part or
    // while the mouse is outside.
    if (!state_.hasPart || !mouseInside_ || !(state_.view.scale > 0)) return;
    const Point p = previewPartPoint(state_.view, mouseX_, mouseY_);
    const bool mils = state_.options.mils;
    state_.cursorText = "x " + length(p.x, mils, 3) + "  y " + length(p.y, mils, 3) + " " + unitName(mils);
}

void PreviewController::updateTip() {
    tip_.clear();
    const GroupShape* shown = shownPart();
    // A tip is built only for a mouse hovering over a pad, not during a drag or a measurement.
    if (!shown || !mouseInside_ || state_.dragging || state_.measuring || !(state_.view.scale > 0)) return;
    PadFacts pad;
    if (!padAt(*shown, previewPartPoint(state_.view, mouseX_, mouseY_), pad)) return;
    const bool mils = state_.options.mils;
    std::string title = uiText(Text::TipPad) + std::string(" ");
    // The pin's name comes first, with its number in parentheses when that is not 0; a pad without
    // a name shows only its number.
    if (!pad.pinName.empty()) {
        title += displayText(pad.pinName);
        if (pad.pinNumber != 0) title += "  (" + std::to_string(pad.pinNumber) + ")";
    } else {
        title += std::to_string(pad.pinNumber);
    }
    tip_.push_back(title);
    // Any shape text other than the four known ones is described as a rectangle.
    const char* shape = pad.shape == "round"     ? uiText(Text::TipRound)
                        : pad.shape == "square"  ? uiText(Text::TipSquare)
                        : pad.shape == "oval"    ? uiText(Text::TipOval)
                        : pad.shape == "arc"     ? uiText(Text::TipArc)
                                                 : uiText(Text::TipRectangle);
    std::string size = std::string(shape) + "  " + length(pad.width, mils, 3) + " × " + length(pad.height, mils, 3) +
                       " " + unitName(mils);
    // The angle is shown only when it is not zero (beyond 1e-6), with one decimal; millimetres
    // only formats the number here.
    if (std::fabs(pad.angle) > 1e-6) size += "  " + millimetres(pad.angle, 1) + "°";
    tip_.push_back(size);
    if (pad.drill > 0)
        tip_.push_back(uiText(Text::TipDrill) + std::string(" ") + length(pad.drill, mils, 3) + " " + unitName(mils));
    std::string layers;
    for (int32_t layer : pad.layers) {
        // The origin layer is left out of the pad's layer line.
        if (layer == Origin) continue;
        if (!layers.empty()) layers += ", ";
        layers += previewLayerName(layer);
    }
    if (!layers.empty()) tip_.push_back(layers);
}

void PreviewController::updateOverlay() {
    PreviewOverlay& o = state_.overlay;
    // The overlay is rebuilt from nothing each time; legendLayers_ is kept parallel to the legend
    // rows so that pressed can turn a row back into its layer.
    o = PreviewOverlay();
    legendLayers_.clear();
    if (state_.legend && state_.hasPart) {
        for (int32_t layer : partLayers_) {
            LegendRow row;
            row.colours[0] = paletteOf(layer);
            row.text = previewLayerName(layer);
            row.hidden = state_.options.hiddenLayers.test(static_cast<std::size_t>(layer));
            o.legend.push_back(row);
            legendLayers_.push_back(layer);
        }
        if (throughHole_) {
            // Copper of both sides merges into the colour a through-hole pad shows.
            LegendRow row;
            row.colours[0] = paletteOf(TopCopper);
            row.colours[1] = paletteOf(BottomCopper);
            row.colourCount = 2;
            row.text = uiText(Text::LegendThroughHole);
            o.legend.push_back(row);
            // The through-hole row has no layer of its own, and -1 makes a press on it switch
            // nothing.
            legendLayers_.push_back(-1);
        }
    }
    const PreviewTransform& t = state_.view;
    auto pixel = [&](Point p) {
        // Part y grows upwards and pixel y downwards, hence the subtraction from the height; the
        // clamp keeps the int conversion in range when a point maps far outside the widget at high
        // zoom.
        const double px = t.scale * (p.x + t.ox), py = t.height - t.scale * (p.y + t.oy);
        auto clampPixel = [](double v) { return static_cast<int>(std::clamp(std::round(v), -1e6, 1e6)); };
        return PixelPoint{clampPixel(px), clampPixel(py)};
    };
    if (hasMeasure_ && t.scale > 0) {
        o.measuring = true;
        o.from = pixel(measureFrom_);
        o.to = pixel(measureTo_);
        const double dx = measureTo_.x - measureFrom_.x, dy = measureTo_.y - measureFrom_.y;
        const bool mils = state_.options.mils;
        // Shows the horizontal and vertical extents and the straight distance between the two
        // ends: dx 3 and dy 4 give d 5.
        o.measureText = "dx " + length(dx, mils, 3) + "  dy " + length(dy, mils, 3) + "  d " +
                        length(std::hypot(dx, dy), mils, 3) + " " + unitName(mils);
    }
    if (!tip_.empty()) {
        o.tip = tip_;
        o.tipAt = {mouseX_, mouseY_};
    }
}

void PreviewController::publish() {
    // Every change goes through here so the overlay matches the state before the view gets it;
    // with no view attached, nothing is shown.
    updateOverlay();
    if (view_) view_->showPreviewState(state_);
}

void PreviewController::resized(int width, int height) {
    // An unchanged size is ignored, so repeated resize events do not publish.
    if (width == state_.width && height == state_.height) return;
    state_.width = width;
    state_.height = height;
    // A fitted or filling preview is worked out again for the new size; a zoomed one keeps its
    // mapping, resized and kept with the part in sight.
    if (state_.fitted) {
        refit();
    } else if (state_.filling) {
        fillView();
    } else {
        resizePreview(state_.view, width, height);
        keepPreviewInSight(state_.view, state_.partMin, state_.partMax);
    }
    updateSizeText();
    updateCursorText();
    publish();
}

void PreviewController::wheel(double steps, int x, int y) {
    // Nothing happens without a part, without a positive scale, or for zero steps.
    if (!state_.hasPart || !(state_.view.scale > 0) || steps == 0) return;
    // A wheel turn over the preview also moves the cursor's place, so the cursor text follows the
    // zoom.
    mouseInside_ = true;
    mouseX_ = x;
    mouseY_ = y;
    // The factor is the zoom step raised to the number of steps, so fractional wheel steps zoom by
    // part of a step, about the cursor's pixel.
    zoomPreviewAt(state_.view, std::pow(kPreviewZoomStep, steps), x, y, state_.partMin, state_.partMax);
    afterViewChange();
}

void PreviewController::zoomKey(double steps) {
    if (!state_.hasPart || !(state_.view.scale > 0) || steps == 0) return;
    // Keys zoom about the middle of the preview.
    zoomPreviewAt(state_.view, std::pow(kPreviewZoomStep, steps), state_.view.width / 2,
                  state_.view.height / 2, state_.partMin, state_.partMax);
    afterViewChange();
}

void PreviewController::pressed(int x, int y, bool measure) {
    mouseInside_ = true;
    mouseX_ = x;
    mouseY_ = y;
    tip_.clear();
    // The legend is tested first, against the overlay last published: a press on a legend row
    // switches its layer and starts neither a drag nor a measurement.
    const int row = legendRowAt(state_.overlay, x, y);
    if (row >= 0 && static_cast<std::size_t>(row) < legendLayers_.size()) {
        // A legend row is the switch of its layer.
        const int32_t layer = legendLayers_[static_cast<std::size_t>(row)];
        // The second argument is the layer's hidden bit, so a hidden layer is shown and a shown
        // one hidden.
        if (layer >= 0) setLayerShown(layer, state_.options.hiddenLayers.test(static_cast<std::size_t>(layer)));
        return;
    }
    // Any other press discards the last measurement.
    hasMeasure_ = false;
    if ((measure || state_.measureMode) && state_.hasPart && state_.view.scale > 0) {
        // The snap radius is 8 pixels turned into part units: at a scale of 4 pixels per unit, a
        // point within 2 units is taken.
        const Point p = snapTo(snaps_, previewPartPoint(state_.view, x, y), kSnapPixels / state_.view.scale);
        measureFrom_ = measureTo_ = p;
        hasMeasure_ = true;
        state_.measuring = true;
        state_.dragging = false;
    } else {
        // Without a part a press starts no drag.
        state_.dragging = state_.hasPart;
    }
    updateCursorText();
    publish();
}

void PreviewController::moved(int x, int y) {
    // The step is taken from the last known place before that place is overwritten, because
    // panning needs it.
    const int dx = x - mouseX_, dy = y - mouseY_;
    mouseInside_ = true;
    mouseX_ = x;
    mouseY_ = y;
    if (state_.measuring && state_.view.scale > 0) {
        measureTo_ = snapTo(snaps_, previewPartPoint(state_.view, x, y), kSnapPixels / state_.view.scale);
        updateCursorText();
        publish();
        return;
    }
    if (state_.dragging && (dx != 0 || dy != 0) && state_.view.scale > 0) {
        panPreview(state_.view, dx, dy, state_.partMin, state_.partMax);
        afterViewChange();
        return;
    }
    const std::string before = state_.cursorText;
    const std::vector<std::string> tipBefore = tip_;
    updateCursorText();
    updateTip();
    // The tip follows the mouse while it is shown.
    if (state_.cursorText != before || tip_ != tipBefore || !tip_.empty()) publish();
}

void PreviewController::released() {
    if (state_.measuring) {
        // The measurement stays shown until the next press.
        state_.measuring = false;
        publish();
        return;
    }
    // A release that ends neither a measurement nor a drag changes nothing and publishes nothing.
    if (!state_.dragging) return;
    state_.dragging = false;
    publish();
}

void PreviewController::left() {
    mouseInside_ = false;
    // Publishes only when leaving clears a cursor text or a tip.
    if (state_.cursorText.empty() && tip_.empty()) return;
    state_.cursorText.clear();
    tip_.clear();
    publish();
}

void PreviewController::fit() {
    // The menu's fit command fills the preview with the part through fillView, falling back to the
    // fitted picture when that cannot be done; without a part it does nothing.
    if (!state_.hasPart) return;
    fillView();
    updateSizeText();
    updateCursorText();
    publish();
}

std::vector<MenuItem> PreviewController::menu() const {
    const PreviewOptions& o = state_.options;
    std::vector<MenuItem> layers;
    // Each of the part's layers gets a checkable item whose command is kPreviewLayerBase plus its
    // number, checked while the layer is shown.
    for (int32_t layer : partLayers_)
        layers.push_back({kPreviewLayerBase + layer, previewLayerName(layer), true,
                          !o.hiddenLayers.test(static_cast<std::size_t>(layer)), {}});
    std::vector<MenuItem> units{{kPreviewUnitsMm, "mm", true, !o.mils, {}},
                                {kPreviewUnitsMil, "mil", true, o.mils, {}}};
    // The first two entries stay where users know them.
    std::vector<MenuItem> items{{kPreviewPadNumbers, uiText(Text::PreviewPadNumbers), true, o.padNumbers, {}},
                                {kPreviewFilledPads, uiText(Text::PreviewFilledPads), true, o.filledPads, {}},
                                {kPreviewSolid, uiText(Text::PreviewSolid), true, o.solid, {}},
                                {kPreviewLegend, uiText(Text::PreviewLegend), true, state_.legend, {}},
                                {kPreviewGrid, uiText(Text::PreviewGrid), true, o.grid, {}}};
    // The layer submenu is left out for a part without layers; submenu headers carry command 0 and
    // cannot be checked.
    if (!layers.empty()) items.push_back({0, uiText(Text::PreviewLayers), false, false, layers});
    items.push_back({0, uiText(Text::PreviewUnits), false, false, units});
    items.push_back({kPreviewMeasure, uiText(Text::PreviewMeasure), true, state_.measureMode, {}});
    items.push_back({});
    items.push_back({kPreviewFit, uiText(Text::PreviewFit), false, false, {}});
    items.push_back({kPreviewFitNewParts, uiText(Text::PreviewFitNewParts), true, state_.fitNewParts, {}});
    return items;
}

void PreviewController::contextMenu() {
    // A menu takes the mouse: whatever drag was under way ends.
    state_.dragging = false;
    state_.measuring = false;
    tip_.clear();
    // The command returned picks the setter, and each toggle flips the option's current value.
    const int command = ask_.chooseFromMenu(menu());
    const PreviewOptions& o = state_.options;
    switch (command) {
    case kPreviewPadNumbers: setPadNumbers(!o.padNumbers); break;
    case kPreviewFilledPads: setFilledPads(!o.filledPads); break;
    case kPreviewSolid: setSolid(!o.solid); break;
    case kPreviewGrid: setGrid(!o.grid); break;
    case kPreviewLegend: setLegend(!state_.legend); break;
    case kPreviewUnitsMm: setMils(false); break;
    case kPreviewUnitsMil: setMils(true); break;
    case kPreviewMeasure: setMeasureMode(!state_.measureMode); break;
    case kPreviewFitNewParts: setFitNewParts(!state_.fitNewParts); break;
    case kPreviewFit: fit(); break;
    default:
        // Layer items switch their layer; any other command still publishes so that the ended drag
        // or measurement and the cleared tip reach the view.
        if (command >= kPreviewLayerBase && command <= kPreviewLayerBase + 255) {
            const int32_t layer = command - kPreviewLayerBase;
            setLayerShown(layer, o.hiddenLayers.test(static_cast<std::size_t>(layer)));
        } else {
            publish();
        }
        break;
    }
}

void PreviewController::setPadNumbers(bool on) {
    // Each option setter stores the value, writes the options to the settings file and publishes.
    state_.options.padNumbers = on;
    writeOptions();
    publish();
}

void PreviewController::setFilledPads(bool on) {
    state_.options.filledPads = on;
    writeOptions();
    publish();
}

void PreviewController::setSolid(bool on) {
    state_.options.solid = on;
    writeOptions();
    publish();
}

void PreviewController::setGrid(bool on) {
    state_.options.grid = on;
    writeOptions();
    publish();
}

void PreviewController::setLegend(bool on) {
    state_.legend = on;
    writeOptions();
    publish();
}

void PreviewController::setMils(bool on) {
    state_.options.mils = on;
    writeOptions();
    // The size and cursor texts carry units, so they are formatted again before publishing.
    updateSizeText();
    updateCursorText();
    publish();
}

void PreviewController::setMeasureMode(bool on) {
    // Measure mode is not written to the settings file, so it is not remembered between runs;
    // turning it off also drops the measurement shown.
    state_.measureMode = on;
    if (!on) hasMeasure_ = false;
    publish();
}

void PreviewController::setFitNewParts(bool on) {
    state_.fitNewParts = on;
    writeOptions();
    publish();
}

void PreviewController::setLayerShown(int32_t layer, bool shown) {
    // Layers outside 0 to 255 are ignored, since the hidden set has 256 bits.
    if (layer < 0 || layer > 255) return;
    state_.options.hiddenLayers.set(static_cast<std::size_t>(layer), !shown);
    writeOptions();
    publish();
}

std::string PreviewController::takeFirstUseHint() {
    // The hint is given once: not while the solid option is on, and not after the key records that
    // it was shown; the key is written before the hint is returned.
    if (state_.options.solid || readFlag(settingsPath_, kHintShownKey)) return std::string();
    writeProfileString(settingsPath_, kViewSection, kHintShownKey, "1");
    return uiText(Text::PreviewToolsHint);
}

void PreviewController::writeOptions() const {
    const PreviewOptions& o = state_.options;
    // Every option is written each time, not only the one that changed.
    auto flag = [&](const char* key, bool on) { writeProfileString(settingsPath_, kViewSection, key, on ? "1" : "0"); };
    flag(kPadNumbersKey, o.padNumbers);
    flag(kFilledPadsKey, o.filledPads);
    flag(kSolidKey, o.solid);
    flag(kGridKey, o.grid);
    flag(kLegendKey, state_.legend);
    flag(kFitNewPartsKey, state_.fitNewParts);
    writeProfileString(settingsPath_, kViewSection, kUnitsKey, o.mils ? "mil" : "mm");
    // Hidden layers are stored as a comma list, which parseLayers reads back in attachView.
    writeProfileString(settingsPath_, kViewSection, kHiddenLayersKey, layerList(o.hiddenLayers));
}

}  // namespace tarv

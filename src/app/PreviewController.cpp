#include "app/PreviewController.h"

#include <charconv>
#include <cmath>

#include "app/ViewInterface.h"
#include "config/ProfileFile.h"
#include "model/Mirror.h"
#include "preview/PreviewView.h"

namespace tarv {

namespace {
bool sameMapping(const PreviewTransform& a, const PreviewTransform& b) {
    return a.width == b.width && a.height == b.height && a.scale == b.scale && a.ox == b.ox && a.oy == b.oy;
}
}  // namespace

bool pictureChanges(const PreviewState* before, const PreviewState& after) {
    return !before || before->fitted != after.fitted || before->options != after.options ||
           (!after.fitted && !sameMapping(before->view, after.view));
}

namespace {

// The settings file's section and keys of the options.
constexpr const char* kViewSection = "View";
constexpr const char* kPadNumbersKey = "PadNumbers";
constexpr const char* kFilledPadsKey = "FilledPads";

// A length with the given decimals, whatever the process locale (the
// toolkit sets the user's); a value that rounds to zero has no sign.
std::string millimetres(double value, int decimals) {
    const double unit = std::pow(10.0, decimals);
    double rounded = std::round(value * unit) / unit;
    if (rounded == 0) rounded = 0;
    char buf[64];
    auto result = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, decimals);
    return result.ec == std::errc() ? std::string(buf, result.ptr) : std::string("?");
}

bool readFlag(const std::string& path, const char* key) {
    return readProfileString(path, kViewSection, key, "0", 8) == "1";
}

}  // namespace

PreviewController::PreviewController(Questions& questions, std::string settingsPath)
    : ask_(questions), settingsPath_(std::move(settingsPath)) {}

PreviewController::~PreviewController() = default;

void PreviewController::attachView(MainView& view) {
    view_ = &view;
    state_.options.padNumbers = readFlag(settingsPath_, kPadNumbersKey);
    state_.options.filledPads = readFlag(settingsPath_, kFilledPadsKey);
    view_->showPreviewState(state_);
}

const GroupShape* PreviewController::shownPart() const {
    if (!part_) return nullptr;
    return mirroredCopy_ ? mirroredCopy_.get() : part_;
}

void PreviewController::showPart(const GroupShape* part, bool mirrored) {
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
    std::unique_ptr<GroupShape> old = std::move(mirroredCopy_);
    part_ = part;
    if (mirrored) mirroredCopy_ = mirroredPart(*part);
    takePart();
    publish();
    if (view_) view_->showPart(shownPart());
}

void PreviewController::setMirrored(bool mirrored) {
    if (mirrored == state_.mirrored) return;
    state_.mirrored = mirrored;
    if (!part_) return;
    std::unique_ptr<GroupShape> old = std::move(mirroredCopy_);
    if (mirrored) mirroredCopy_ = mirroredPart(*part_);
    const bool fitted = state_.fitted;
    PreviewTransform view = state_.view;
    takePart();
    if (!fitted) {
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
    state_.dragging = false;
    state_.partMin = state_.partMax = Point{};
    if (shown) shown->bounds(state_.partMin, state_.partMax);
    // A part without a box (nothing drawable) shows like none.
    if (shown && !(state_.partMin.x <= state_.partMax.x && state_.partMin.y <= state_.partMax.y))
        state_.partMin = state_.partMax = Point{};
    refit();
    updateSizeText();
    updateCursorText();
}

void PreviewController::refit() {
    state_.fitted = true;
    PreviewTransform fit;
    if (state_.hasPart && fitPreviewTransform(fit, state_.width, state_.height, state_.partMin, state_.partMax)) {
        state_.view = fit;
    } else {
        state_.view = PreviewTransform();
        state_.view.width = state_.width;
        state_.view.height = state_.height;
    }
}

// After a zoom or a move.
void PreviewController::afterViewChange() {
    state_.fitted = false;
    updateSizeText();
    updateCursorText();
    publish();
}

void PreviewController::updateSizeText() {
    state_.sizeText.clear();
    if (!state_.hasPart) return;
    const double w = state_.partMax.x - state_.partMin.x, h = state_.partMax.y - state_.partMin.y;
    state_.sizeText = millimetres(w, 2) + " × " + millimetres(h, 2) + " mm";
    const double fit = previewFitScale(state_.view, state_.partMin, state_.partMax);
    if (!state_.fitted && fit > 0)
        state_.sizeText += "  " + std::to_string(std::lround(100 * state_.view.scale / fit)) + "%";
}

void PreviewController::updateCursorText() {
    state_.cursorText.clear();
    if (!state_.hasPart || !mouseInside_ || !(state_.view.scale > 0)) return;
    const Point p = previewPartPoint(state_.view, mouseX_, mouseY_);
    state_.cursorText = "x " + millimetres(p.x, 3) + "  y " + millimetres(p.y, 3) + " mm";
}

void PreviewController::publish() {
    if (view_) view_->showPreviewState(state_);
}

void PreviewController::resized(int width, int height) {
    if (width == state_.width && height == state_.height) return;
    state_.width = width;
    state_.height = height;
    if (state_.fitted) {
        refit();
    } else {
        resizePreview(state_.view, width, height);
        keepPreviewInSight(state_.view, state_.partMin, state_.partMax);
    }
    updateSizeText();
    updateCursorText();
    publish();
}

void PreviewController::wheel(double steps, int x, int y) {
    if (!state_.hasPart || !(state_.view.scale > 0) || steps == 0) return;
    mouseInside_ = true;
    mouseX_ = x;
    mouseY_ = y;
    zoomPreviewAt(state_.view, std::pow(kPreviewZoomStep, steps), x, y, state_.partMin, state_.partMax);
    afterViewChange();
}

void PreviewController::zoomKey(double steps) {
    if (!state_.hasPart || !(state_.view.scale > 0) || steps == 0) return;
    zoomPreviewAt(state_.view, std::pow(kPreviewZoomStep, steps), state_.view.width / 2,
                  state_.view.height / 2, state_.partMin, state_.partMax);
    afterViewChange();
}

void PreviewController::pressed(int x, int y) {
    mouseInside_ = true;
    mouseX_ = x;
    mouseY_ = y;
    state_.dragging = state_.hasPart;
    updateCursorText();
    publish();
}

void PreviewController::moved(int x, int y) {
    const int dx = x - mouseX_, dy = y - mouseY_;
    mouseInside_ = true;
    mouseX_ = x;
    mouseY_ = y;
    if (state_.dragging && (dx != 0 || dy != 0) && state_.view.scale > 0) {
        panPreview(state_.view, dx, dy, state_.partMin, state_.partMax);
        afterViewChange();
        return;
    }
    const std::string before = state_.cursorText;
    updateCursorText();
    if (state_.cursorText != before) publish();
}

void PreviewController::released() {
    if (!state_.dragging) return;
    state_.dragging = false;
    publish();
}

void PreviewController::left() {
    mouseInside_ = false;
    if (state_.cursorText.empty()) return;
    state_.cursorText.clear();
    publish();
}

void PreviewController::fit() {
    if (!state_.hasPart) return;
    refit();
    updateSizeText();
    updateCursorText();
    publish();
}

std::vector<MenuItem> PreviewController::menu() const {
    return {{kPreviewPadNumbers, uiText(Text::PreviewPadNumbers), true, state_.options.padNumbers, {}},
            {kPreviewFilledPads, uiText(Text::PreviewFilledPads), true, state_.options.filledPads, {}},
            {},
            {kPreviewFit, uiText(Text::PreviewFit), false, false, {}}};
}

void PreviewController::contextMenu() {
    // A menu takes the mouse: whatever drag was under way ends.
    state_.dragging = false;
    switch (ask_.chooseFromMenu(menu())) {
    case kPreviewPadNumbers: setPadNumbers(!state_.options.padNumbers); break;
    case kPreviewFilledPads: setFilledPads(!state_.options.filledPads); break;
    case kPreviewFit: fit(); break;
    default: publish(); break;
    }
}

void PreviewController::setPadNumbers(bool on) {
    state_.options.padNumbers = on;
    writeOptions();
    publish();
}

void PreviewController::setFilledPads(bool on) {
    state_.options.filledPads = on;
    writeOptions();
    publish();
}

void PreviewController::writeOptions() const {
    writeProfileString(settingsPath_, kViewSection, kPadNumbersKey, state_.options.padNumbers ? "1" : "0");
    writeProfileString(settingsPath_, kViewSection, kFilledPadsKey, state_.options.filledPads ? "1" : "0");
}

}  // namespace tarv

#pragma once
// The preview's behaviour, free of any toolkit: which picture of the part is
// shown (as it is, or mirrored as it will be pasted), the zoom and position
// the wheel, the mouse and the keys give it, the size and cursor texts of
// its corners, and the view options, which the settings file remembers
// (section [View]). A view paints PreviewState and reports the user's
// actions here; the geometry itself lives in src/preview.
#include <memory>
#include <string>
#include <vector>

#include "model/Shape.h"
#include "preview/PreviewOverlay.h"
#include "preview/PreviewRenderer.h"

namespace tarv {

class MainView;
class Questions;
struct MenuItem;

// What the preview shows, as the controller last told the view.
struct PreviewState {
    int width = 0, height = 0;  // the preview's size in pixels, as the view reported it
    // The defined picture: the part fitted into the preview (view then holds
    // that fit for the size above). A zoom or a move ends it; a fit, another
    // part or a new size while fitted bring it back.
    bool fitted = true;
    // The view fills the preview (Home, a double click, or a new part with
    // fitNewParts): a new size fills it again. A zoom or a move ends it.
    bool filling = false;
    PreviewTransform view;    // the mapping the picture is drawn with
    PreviewOptions options;   // filled pads, pad numbers, solid, grid, units, hidden layers
    bool legend = false;      // the legend of layer colours is shown
    bool fitNewParts = false; // a new part opens filling the view, not at the defined picture
    bool measureMode = false; // a left drag measures rather than moves
    PreviewOverlay overlay;   // legend, measurement and tip, drawn over the picture
    bool hasPart = false;
    bool mirrored = false;    // the part is shown mirrored to the other side
    Point partMin, partMax;   // the box of the part as drawn, millimetres
    std::string sizeText;     // the part's size, "12.70 × 8.40 mm", and the zoom when zoomed
    std::string cursorText;   // the part point under the mouse, "x 1.234  y -0.567 mm" (or in mils)
    bool dragging = false;    // a drag is moving the picture
    bool measuring = false;   // a drag is measuring
};

// True when a view must draw the picture again for the new state (before:
// the state it drew with, null at first); the corner texts alone need not.
bool pictureChanges(const PreviewState* before, const PreviewState& after);

// Commands of the preview's menu.
enum PreviewCommand : int {
    kPreviewPadNumbers = 201,
    kPreviewFilledPads = 202,
    kPreviewFit = 203,
    kPreviewSolid = 204,
    kPreviewGrid = 205,
    kPreviewLegend = 206,
    kPreviewUnitsMm = 207,
    kPreviewUnitsMil = 208,
    kPreviewMeasure = 209,
    kPreviewFitNewParts = 210,
    // kPreviewLayerBase + layer: show or hide that layer (0..255).
    kPreviewLayerBase = 1000,
};

// The name of a layer as the legend and the tips show it: the host's name
// from tarv.ini, else the viewer's name for the fixed layers, else its number.
std::string previewLayerName(int32_t layer);

class PreviewController {
public:
    // The settings file remembers the options; questions shows the menu.
    // Neither is owned.
    PreviewController(Questions& questions, std::string settingsPath);
    ~PreviewController();
    PreviewController(const PreviewController&) = delete;
    PreviewController& operator=(const PreviewController&) = delete;

    // The window is there: reads the options from the settings file. The
    // view is not owned.
    void attachView(MainView& view);

    // The part to show (none: the preview goes black), not owned, which must
    // live until the next call; shown mirrored when asked. Starts fitted.
    void showPart(const GroupShape* part, bool mirrored);
    // The mirror box: the part is shown as it will be pasted. A zoomed view
    // keeps its zoom and shows the mirrored place of what it showed.
    void setMirrored(bool mirrored);

    // ---- the user's actions (pixels of the preview, y down) ----
    void resized(int width, int height);
    // Mouse wheel at (x, y): steps notches away from the user (negative:
    // towards), each one a zoom by kPreviewZoomStep around that pixel.
    void wheel(double steps, int x, int y);
    // + and - keys: the same around the preview's centre.
    void zoomKey(double steps);
    // A button that moves the picture went down at (x, y), the mouse moved
    // to (x, y) (with or without it), the button went up, the mouse left.
    // A button that measures (Shift held, or the measuring tool on) starts
    // a measurement instead; a press on a legend row switches its layer.
    void pressed(int x, int y, bool measure = false);
    void moved(int x, int y);
    void released();
    void left();
    // Home or a double click: the defined, fitted picture again.
    void fit();
    // The right button: the preview's menu at the mouse.
    void contextMenu();
    std::vector<MenuItem> menu() const;
    void setPadNumbers(bool on);
    void setFilledPads(bool on);
    void setSolid(bool on);
    void setGrid(bool on);
    void setLegend(bool on);
    void setMils(bool on);
    void setMeasureMode(bool on);
    void setFitNewParts(bool on);
    void setLayerShown(int32_t layer, bool shown);
    // Once per settings file, while the solid drawing is off: a hint for
    // the status line that offers it and the preview's other tools; empty
    // after that.
    std::string takeFirstUseHint();

    const PreviewState& state() const { return state_; }
    // The part as it is drawn (its mirrored copy when mirrored), or none.
    const GroupShape* shownPart() const;

private:
    // Box, fit and size text of the shown part; the view unless zoomed.
    void takePart();
    void refit();
    void fillView();
    void updateOverlay();
    void updateTip();
    void afterViewChange();
    void updateCursorText();
    void updateSizeText();
    void publish();
    void writeOptions() const;

    Questions& ask_;
    std::string settingsPath_;
    MainView* view_ = nullptr;
    const GroupShape* part_ = nullptr;
    std::unique_ptr<GroupShape> mirroredCopy_;
    PreviewState state_;
    bool mouseInside_ = false;
    int mouseX_ = 0, mouseY_ = 0;
    // What the legend and the measurement are made from.
    std::vector<int32_t> partLayers_;
    bool throughHole_ = false;
    std::vector<int32_t> legendLayers_;  // the layer of each legend row, -1 for none
    std::vector<Point> snaps_;
    bool hasMeasure_ = false;
    Point measureFrom_, measureTo_;
    std::vector<std::string> tip_;
};

}  // namespace tarv

/*
 * Draws the legend, the measurement and the tip over a picture already on the canvas, each only
 * when the overlay holds it, and in that order so later ones lie on top. Text is placed with the
 * widths the canvas reports, or with an estimate from the UTF-8 bytes when it reports a negative
 * width. legendWidth and legendRowAt use only the estimate, so the legend's hit area does not
 * depend on the canvas. Boxes are erased to black before lines and text go on them, and marks that
 * must read on any colour use the palette's white.
 */
#include "preview/PreviewOverlay.h"

#include <algorithm>
#include <cmath>

#include "config/HostConfig.h"

namespace tarv {

namespace {

// Text height and line pitch of the measurement box and the tip; each tip line takes one pitch.
constexpr int kTipTextPixels = 12;
constexpr int kTipLineHeight = 16;

// The width text takes, estimated from the advance of its characters as a
// share of their height, with room to spare: Latin letters and digits of a
// sans-serif face, other two-byte characters (a "×"), and the wide
// characters of Japanese. The canvas measures nothing, so the estimate must
// never fall short.
int textWidth(const std::string& text, int pixels) {
    // Each UTF-8 lead byte counts for its whole character, and continuation bytes (0x80 to 0xBF)
    // add nothing. For example, "10 mm" is five ASCII bytes, 3.1 em, which gives ceil(37.2) = 38
    // pixels at 12.
    double em = 0;
    for (unsigned char c : text) {
        if (c < 0x80)
            em += 0.62;
        else if (c >= 0xE0)
            em += 1.05;
        else if (c >= 0xC0)
            em += 0.75;
    }
    return static_cast<int>(std::ceil(em * pixels));
}

// Fills the box with FillMode::Erase, which gives the legend and the tips their black background;
// the corners go clockwise from the top left.
void blackBox(PreviewCanvas& canvas, int left, int top, int right, int bottom) {
    const PixelPoint box[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    canvas.fillPolygon(box, 4, FillMode::Erase);
}

// Closes the rectangle by returning to its first corner, drawing in whatever colour is already
// selected.
void outline(PreviewCanvas& canvas, int left, int top, int right, int bottom) {
    canvas.moveTo(left, top);
    canvas.lineTo(right, top);
    canvas.lineTo(right, bottom);
    canvas.lineTo(left, bottom);
    canvas.lineTo(left, top);
}

// The width the canvas gives text, else the estimate.
int measured(const PreviewCanvas& canvas, const std::string& text, int pixels) {
    // A negative width from the canvas means it cannot measure; zero is taken as a measured width.
    const int w = canvas.textWidth(pixels, text);
    return w >= 0 ? w : textWidth(text, pixels);
}

// Text whose left edge is at x, its middle at y.
void textFrom(PreviewCanvas& canvas, int x, int y, int pixels, const std::string& text, Rgb colour) {
    // drawText is given the text's middle, half the width to the right of x.
    canvas.drawText(x + measured(canvas, text, pixels) / 2, y, pixels, text, colour);
}

// The white palette entry, for marks that must read on any colour.
int whiteIndex() {
    // Searches the 16 entries in order and takes the first pure white; if there is none, entry 0.
    for (int i = 0; i < 16; ++i)
        if (Palette[i].r == 255 && Palette[i].g == 255 && Palette[i].b == 255) return i;
    return 0;
}

}  // namespace

// Compares both swatch colours of every row even where colourCount is 1, so an unused second
// colour still makes two rows differ.
bool PreviewOverlay::operator==(const PreviewOverlay& o) const {
    auto sameRows = [](const std::vector<LegendRow>& a, const std::vector<LegendRow>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].text != b[i].text || a[i].hidden != b[i].hidden || a[i].colourCount != b[i].colourCount ||
                a[i].colours[0] != b[i].colours[0] || a[i].colours[1] != b[i].colours[1])
                return false;
        return true;
    };
    return sameRows(legend, o.legend) && measuring == o.measuring && from == o.from && to == o.to &&
           measureText == o.measureText && tip == o.tip && tipAt == o.tipAt;
}

int legendWidth(const PreviewOverlay& overlay) {
    int text = 0;
    for (const LegendRow& row : overlay.legend) text = std::max(text, textWidth(row.text, kLegendTextPixels));
    // The swatch, a 6-pixel gap, the widest estimated text and an 8-pixel margin; with no text
    // this comes to 24.
    return kLegendSwatch + 6 + text + 8;
}

int legendRowAt(const PreviewOverlay& overlay, int x, int y) {
    // Only x is bounded on the right; for a point below the last row, the row count test in the
    // return gives -1.
    if (overlay.legend.empty() || x < kLegendMargin || x >= kLegendMargin + legendWidth(overlay) ||
        y < kLegendMargin)
        return -1;
    // For example, y = 30 gives (30 - 6) / 16 = row 1.
    const int row = (y - kLegendMargin) / kLegendRowHeight;
    return row < static_cast<int>(overlay.legend.size()) ? row : -1;
}

void drawPreviewOverlay(PreviewCanvas& canvas, const PreviewOverlay& overlay) {
    const Rgb light{220, 220, 220}, grey{120, 120, 120};
    const int white = whiteIndex();
    if (!overlay.legend.empty()) {
        const int left = kLegendMargin, top = kLegendMargin;
        const int rows = static_cast<int>(overlay.legend.size());
        int text = 0;
        for (const LegendRow& row : overlay.legend) text = std::max(text, measured(canvas, row.text, kLegendTextPixels));
        // The box as wide as the texts are; the rows' places stay legendRowAt's.
        const int width = std::min(legendWidth(overlay), kLegendSwatch + 6 + text + 8);
        // The black box reaches 3 pixels left of and above the first swatch, and 1 pixel past the
        // width and past the last row.
        blackBox(canvas, left - 3, top - 3, left + width + 1, top + rows * kLegendRowHeight + 1);
        for (int i = 0; i < rows; ++i) {
            const LegendRow& row = overlay.legend[static_cast<std::size_t>(i)];
            const int y = top + i * kLegendRowHeight;
            // The swatch is centred in its row and raised one pixel: (16 - 10) / 2 - 1 puts it 2
            // pixels below the row's top.
            const int sx = left, sy = y + (kLegendRowHeight - kLegendSwatch) / 2 - 1;
            const PixelPoint swatch[4] = {{sx, sy},
                                          {sx + kLegendSwatch, sy},
                                          {sx + kLegendSwatch, sy + kLegendSwatch},
                                          {sx, sy + kLegendSwatch}};
            // With two colours, each is merged in turn over the same square, so the swatch shows
            // their OR; a hidden row gets only outlines, one per colour. The count and the indices
            // are clamped so a bad row cannot index past colours or the palette.
            for (int c = 0; c < std::clamp(row.colourCount, 1, 2); ++c) {
                canvas.selectColour(std::clamp(row.colours[c], 0, 15));
                if (!row.hidden) canvas.fillPolygon(swatch, 4, FillMode::Merge);
                outline(canvas, sx, sy, sx + kLegendSwatch, sy + kLegendSwatch);
            }
            textFrom(canvas, sx + kLegendSwatch + 6, y + kLegendRowHeight / 2 - 1, kLegendTextPixels, row.text,
                     row.hidden ? grey : light);
        }
    }
    if (overlay.measuring) {
        const PixelPoint a = overlay.from, b = overlay.to;
        canvas.selectColour(white);
        canvas.moveTo(a.x, a.y);
        canvas.lineTo(b.x, b.y);
        canvas.lineTo(b.x + 1, b.y);  // the end pixel too
        for (const PixelPoint& p : {a, b}) {
            // Crosses mark both ends, with arms from 4 pixels before to 5 after the point; the
            // extra pixel matches the end-pixel step above.
            canvas.moveTo(p.x - 4, p.y);
            canvas.lineTo(p.x + 5, p.y);
            canvas.moveTo(p.x, p.y - 4);
            canvas.lineTo(p.x, p.y + 5);
        }
        if (!overlay.measureText.empty()) {
            // The box is 8 pixels wider than the text, 4 on each side.
            const int w = measured(canvas, overlay.measureText, kTipTextPixels) + 8;
            // Beside the end, inside the surface where it fits.
            int x = std::clamp(b.x + 10, 0, std::max(0, canvas.width() - w));
            // std::max keeps the clamp's upper bound at 0 or more, so on a surface smaller than
            // the box the box starts at 0.
            int y = std::clamp(b.y + 10, 0, std::max(0, canvas.height() - kTipLineHeight));
            blackBox(canvas, x, y, x + w, y + kTipLineHeight);
            textFrom(canvas, x + 4, y + kTipLineHeight / 2, kTipTextPixels, overlay.measureText, light);
        }
    }
    if (!overlay.tip.empty()) {
        int w = 0;
        for (const std::string& line : overlay.tip) w = std::max(w, measured(canvas, line, kTipTextPixels));
        w += 10;
        // Each line takes one pitch, plus 2 pixels above and below; the 10 extra pixels of width
        // give 5 on each side.
        const int h = static_cast<int>(overlay.tip.size()) * kTipLineHeight + 4;
        // Below and right of the mouse, or where it fits.
        int x = overlay.tipAt.x + 14, y = overlay.tipAt.y + 18;
        // The tip moves to the other side of the mouse when it would pass an edge, then it is kept
        // at 0 or more.
        if (x + w > canvas.width()) x = overlay.tipAt.x - 6 - w;
        if (y + h > canvas.height()) y = overlay.tipAt.y - 6 - h;
        x = std::max(0, x);
        y = std::max(0, y);
        blackBox(canvas, x, y, x + w, y + h);
        canvas.selectColour(white);
        outline(canvas, x, y, x + w, y + h);
        // The middle of line i lies 2 + i * 16 + 8 pixels below the box's top.
        for (std::size_t i = 0; i < overlay.tip.size(); ++i)
            textFrom(canvas, x + 5, y + 2 + static_cast<int>(i) * kTipLineHeight + kTipLineHeight / 2,
                     kTipTextPixels, overlay.tip[i], light);
    }
}

}  // namespace tarv

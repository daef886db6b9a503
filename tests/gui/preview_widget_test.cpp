// The preview in the Qt dialog on the offscreen platform: its first picture
// is the defined one pixel for pixel, the wheel zooms around the cursor,
// a drag moves the picture, Home and a double click fit again, the mirror
// box shows the part mirrored, and the menu's options fill pads and write
// their numbers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <fstream>

#include "../unit/ControllerFakes.h"
#include "app/Controller.h"
#include "app/MainDialog.h"
#include "config/HostConfig.h"
#include "config/ProfileFile.h"
#include "model/ClipboardWriter.h"
#include "model/Mirror.h"
#include "platform/QImageCanvas.h"
#include "preview/PreviewView.h"
#include "readers/font/StrokeFont.h"

using namespace tarv;

namespace {

// One part: pad 1 (0.8 x 0.5 mm, top copper) on the left, pad 2 with a
// 0.2 mm drill hole on the right, a silk line above.
const char* const kPads =
    "[Libraries]\n"
    "GROUP:PADS\n"
    "RECT:X=-1,Y=0,DX=0.8,DY=0.5,ANG=0,LE=1,NO=1\n"
    "RECT:X=1.2,Y=0,DX=0.8,DY=0.5,ANG=0,LE=1,NO=2\n"
    "LAND:X=1.2,Y=0,AP=2,LE=8\n"
    "LINE:XS=-1.5,YS=1,XE=1.5,YE=1,AP=0,LE=3\n"
    "ENDGR:\n";

const char* const kTarvIni =
    "; tarv.ini\n"
    "[LayerDef]\n1:COLOR=1\n2:COLOR=3\n3:COLOR=4\n4:COLOR=13\n5:COLOR=5\n6:COLOR=14\n8:COLOR=6\n"
    "32:COLOR=12\n33:COLOR=15\n40:COLOR=8\n41:COLOR=9\n"
    "[LibraryFiles]\nFileName:pads.lib\n";

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

QRgb rgb(const QImage& image, QPoint p) { return image.pixel(p) & 0xFFFFFF; }

class PreviewWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        host_ = dir_.path().toStdString() + "/";
        QDir(dir_.path()).mkdir("prog");
        writeFile(host_ + "tarv.ini", kTarvIni);
        writeFile(host_ + "tarvfont.dat", "font");
        writeFile(host_ + "pads.lib", kPads);
        settings_ = host_ + "prog/viewer.ini";
        writeProfileString(settings_, "Config", "TarvIni", host_ + "tarv.ini");
        hostConfig().reset();
        controller_ = std::make_unique<Controller>(services_, questions_, host_ + "prog/", settings_);
        ASSERT_TRUE(controller_->startUp());
        dialog_ = std::make_unique<MainDialog>(*controller_);
        controller_->attachView(*dialog_);
        dialog_->show();
        preview_ = dialog_->findChild<PreviewWidget*>("preview");
        ASSERT_NE(preview_, nullptr);
        // The library of one part shows it at once.
        controller_->libraryChosen(0);
        QCoreApplication::processEvents();
        ASSERT_NE(part(), nullptr);
    }
    void TearDown() override {
        dialog_.reset();
        controller_.reset();
        setStrokeFontPath("");
        hostConfig().reset();
    }

    const GroupShape* part() const { return controller_->app().currentPart.get(); }
    const PreviewState& state() const { return controller_->preview().state(); }

    // The picture drawPreview makes of part on a canvas of the preview's size.
    QImage drawn(const GroupShape& shape, const PreviewTransform* view = nullptr,
                 PreviewOptions options = PreviewOptions()) const {
        QImageCanvas canvas(preview_->width(), preview_->height());
        drawPreview(canvas, shape, view, options);
        return canvas.image();
    }
    QImage defined(const GroupShape& shape) const {
        QImageCanvas canvas(preview_->width(), preview_->height());
        drawPreview(canvas, shape);
        return canvas.image();
    }

    void wheel(QPoint at, int delta) {
        QWheelEvent event(QPointF(at), QPointF(preview_->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(preview_, &event);
    }
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), QPointF(preview_->mapToGlobal(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(preview_, &event);
    }
    // The pixel of a part point in the picture as state() maps it.
    QPoint pixelOf(Point p) const {
        const PreviewTransform& t = state().view;
        return QPoint(int(std::trunc(t.scale * (p.x + t.ox) + 0.5)),
                      t.height - int(std::trunc(t.scale * (p.y + t.oy) + 0.5)));
    }
    void chooseFromMenu(int command) {
        questions_.menuAnswer = command;
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), preview_->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(preview_, &event);
    }

    QTemporaryDir dir_;
    std::string host_, settings_;
    tarvtest::FakeQuestions questions_;
    tarvtest::FakeServices services_;
    std::unique_ptr<Controller> controller_;
    std::unique_ptr<MainDialog> dialog_;
    PreviewWidget* preview_ = nullptr;
};

TEST_F(PreviewWidgetTest, TheFirstPictureIsTheDefinedOnePixelForPixel) {
    EXPECT_TRUE(state().fitted);
    EXPECT_EQ(state().width, preview_->width());
    EXPECT_EQ(state().height, preview_->height());
    EXPECT_EQ(preview_->image(), defined(*part()));
    EXPECT_EQ(state().sizeText, "3.15 × 1.30 mm");
}

TEST_F(PreviewWidgetTest, TheWheelZoomsAroundTheCursorAndHomeOrADoubleClickFitsAgain) {
    const QImage fitted = preview_->image();
    const double fitScale = state().view.scale;
    const QPoint at(preview_->width() / 3, preview_->height() / 2 + 7);
    const Point under = previewPartPoint(state().view, at.x(), at.y());
    wheel(at, 120 * 8);  // eight notches at once
    EXPECT_FALSE(state().fitted);
    EXPECT_NEAR(state().view.scale, fitScale * std::pow(1.25, 8), 1e-9);
    const Point after = previewPartPoint(state().view, at.x(), at.y());
    EXPECT_NEAR(after.x, under.x, 1e-9);
    EXPECT_NEAR(after.y, under.y, 1e-9);
    EXPECT_EQ(pixelOf(under), at);
    EXPECT_EQ(preview_->image(), drawn(*part(), &state().view));
    EXPECT_NE(preview_->image(), fitted);
    wheel(at, -120);
    EXPECT_NEAR(state().view.scale, fitScale * std::pow(1.25, 7), 1e-9);

    // Home fills the preview with the part, past the defined cap.
    preview_->setFocus();
    QTest::keyClick(preview_, Qt::Key_Home);
    EXPECT_TRUE(state().filling);
    PreviewTransform fill;
    ASSERT_TRUE(fillPreviewTransform(fill, preview_->width(), preview_->height(), state().partMin, state().partMax));
    EXPECT_DOUBLE_EQ(state().view.scale, fill.scale);
    EXPECT_GT(state().view.scale, fitScale);
    const QImage filling = preview_->image();
    EXPECT_EQ(filling, drawn(*part(), &fill));

    wheel(at, 240);
    ASSERT_FALSE(state().filling);
    mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(state().filling);
    EXPECT_EQ(preview_->image(), filling);
    // Another part opens at the defined picture again.
    controller_->partSelected(0);
    EXPECT_TRUE(state().fitted);
    EXPECT_EQ(preview_->image(), fitted);
}

// The solid drawing, the legend, the grid and a Shift-drag measurement as
// the widget shows them; a tip over a pad. Writes the picture of the dialog
// to the file TARV_PREVIEW_TOOLS_SCREENSHOT names (README's
// docs/screenshot-tools.png), zoomed on a corpus part when the corpus is
// there.
TEST_F(PreviewWidgetTest, SolidLegendGridAndAMeasurementAreShown) {
    const QPoint pad1 = pixelOf({-1, 0}), line = pixelOf({0, 1});
    chooseFromMenu(kPreviewSolid);
    chooseFromMenu(kPreviewLegend);
    chooseFromMenu(kPreviewGrid);
    EXPECT_TRUE(state().options.solid);
    const QImage solid = preview_->image();
    EXPECT_EQ(solid, drawn(*part(), nullptr, state().options));
    EXPECT_EQ(rgb(solid, pad1 + QPoint(2, 1)), 0xFF0000u);  // the copper's red, filled
    EXPECT_EQ(rgb(solid, line) & 0xFFFF00u, 0xFFFF00u);  // the silk line filled in yellow
    // The legend: a black box at the top left with the copper's swatch.
    const QImage shown = preview_->grab().toImage();
    const int row0 = kLegendMargin + (kLegendRowHeight - kLegendSwatch) / 2 - 1 + kLegendSwatch / 2;
    EXPECT_EQ(rgb(shown, QPoint(kLegendMargin + kLegendSwatch / 2, row0)), 0xFF0000u);
    ASSERT_EQ(state().overlay.legend.size(), 3u);  // copper, silk, holes
    // A press on the silk row hides the silk.
    int silkRow = -1;
    for (std::size_t i = 0; i < state().overlay.legend.size(); ++i)
        if (state().overlay.legend[i].text == previewLayerName(TopSilk)) silkRow = int(i);
    ASSERT_GE(silkRow, 0);
    const QPoint silkSwatch(kLegendMargin + 3, kLegendMargin + silkRow * kLegendRowHeight + 6);
    mouse(QEvent::MouseButtonPress, silkSwatch, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, silkSwatch, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(state().options.hiddenLayers.test(TopSilk));
    EXPECT_LT(qRed(preview_->image().pixel(line)), 128);
    mouse(QEvent::MouseButtonPress, silkSwatch, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, silkSwatch, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(state().options.hiddenLayers.test(TopSilk));

    // Shift and a drag from pad 1 to pad 2 measure between their centres.
    const QPoint pad2 = pixelOf({1.2, 0});
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(pad1 + QPoint(2, 1)), QPointF(preview_->mapToGlobal(pad1)),
                      Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(preview_, &press);
    mouse(QEvent::MouseMove, pad2 - QPoint(2, 2), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, pad2 - QPoint(2, 2), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(state().overlay.measureText, "dx 2.200  dy 0.000  d 2.200 mm");
    const QImage measured = preview_->grab().toImage();
    // The white line between the centres, over the picture.
    EXPECT_EQ(rgb(measured, QPoint((pad1.x() + pad2.x()) / 2, pad1.y())), 0xFFFFFFu);
    EXPECT_EQ(preview_->image(), solid) << "the kept picture has no overlay";

    // Hovering pad 1 shows a tip with its number, shape and size.
    mouse(QEvent::MouseMove, pad1, Qt::NoButton, Qt::NoButton);
    ASSERT_FALSE(state().overlay.tip.empty());
    EXPECT_EQ(state().overlay.tip[0], uiText(Text::TipPad) + std::string(" 1"));
    EXPECT_EQ(state().overlay.tip[1], uiText(Text::TipRectangle) + std::string("  0.800 × 0.500 mm"));

    QByteArray shot = qgetenv("TARV_PREVIEW_TOOLS_SCREENSHOT");
    if (!shot.isEmpty()) {
        const std::string board = std::string(TARV_CORPUS_DIR) + "/kicad_pcb/LNA915.kicad_pcb";
        if (QFile::exists(QString::fromStdString(board))) {
            controller_->libraryTextEntered(board);
            const std::vector<std::string> rows = controller_->window().parts.toStrings();
            const auto row = std::find(rows.begin(), rows.end(), "GRF6011") - rows.begin();
            ASSERT_LT(std::size_t(row), rows.size());
            controller_->partSelected(int(row));
        }
        chooseFromMenu(kPreviewPadNumbers);
        preview_->setFocus();
        QTest::keyClick(preview_, Qt::Key_Home);
        // A measurement between the first two pads' centres.
        std::vector<Point> pads;
        walkShapes(*controller_->preview().shownPart(), [&](const Shape& s, bool leaving) {
            if (!leaving && s.kind >= Land && s.kind <= Rect && static_cast<const PrimitiveShape&>(s).pinNumber > 0)
                pads.push_back({static_cast<const PrimitiveShape&>(s).x, static_cast<const PrimitiveShape&>(s).y});
        });
        if (pads.size() >= 2) {
            // From the leftmost pad to the rightmost.
            const auto [low, high] = std::minmax_element(pads.begin(), pads.end(),
                                                         [](Point p, Point q) { return p.x < q.x; });
            const QPoint a = pixelOf(*low), b = pixelOf(*high);
            QMouseEvent start(QEvent::MouseButtonPress, QPointF(a), QPointF(preview_->mapToGlobal(a)),
                              Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
            QApplication::sendEvent(preview_, &start);
            mouse(QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton);
            mouse(QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
        }
        EXPECT_TRUE(dialog_->grab().save(QString::fromLocal8Bit(shot)));
    }
}

TEST_F(PreviewWidgetTest, DraggingMovesThePicture) {
    wheel(QPoint(preview_->width() / 2, preview_->height() / 2), 120 * 4);
    const PreviewTransform before = state().view;
    const Point grabbed = previewPartPoint(before, 100, 100);
    mouse(QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(preview_->cursor().shape(), Qt::ClosedHandCursor);
    mouse(QEvent::MouseMove, QPoint(90, 104), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, QPoint(80, 110), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, QPoint(80, 110), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(preview_->cursor().shape(), Qt::CrossCursor);
    EXPECT_EQ(pixelOf(grabbed), QPoint(80, 110));
    EXPECT_DOUBLE_EQ(state().view.scale, before.scale);
    EXPECT_EQ(preview_->image(), drawn(*part(), &state().view));
    // Moving without a button afterwards moves nothing.
    mouse(QEvent::MouseMove, QPoint(20, 20), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(pixelOf(grabbed), QPoint(80, 110));
}

TEST_F(PreviewWidgetTest, TheMirrorBoxShowsThePartMirroredWithItsLayersSwapped) {
    const QImage plain = preview_->image();
    auto colourCentre = [](const QImage& image, QRgb colour, int& count) {
        long long sum = 0;
        count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (rgb(image, {x, y}) == colour) {
                    sum += x;
                    ++count;
                }
        return count ? double(sum) / count : -1.0;
    };
    int red = 0, blue = 0;
    const double redX = colourCentre(plain, 0xFF0000, red);
    colourCentre(plain, 0x0000FF, blue);
    ASSERT_GT(red, 0);
    EXPECT_EQ(blue, 0);

    dialog_->findChild<QCheckBox*>("mirrorCheck")->setChecked(true);
    ASSERT_TRUE(state().mirrored);
    const QImage mirrored = preview_->image();
    EXPECT_EQ(mirrored, defined(*mirroredPart(*part())));
    // Top copper (red) became bottom copper (blue), at the mirrored place;
    // the silk line (yellow) became bottom silk (palette 13).
    int redAfter = 0, blueAfter = 0, silk = 0;
    colourCentre(mirrored, 0xFF0000, redAfter);
    const double blueX = colourCentre(mirrored, 0x0000FF, blueAfter);
    colourCentre(mirrored, 0x808000, silk);
    EXPECT_EQ(redAfter, 0);
    EXPECT_GT(blueAfter, 0);
    EXPECT_GT(silk, 0);
    EXPECT_NEAR(blueX, plain.width() - 1 - redX, 2.0);
    // Copy copies what is shown.
    controller_->copy();
    EXPECT_EQ(services_.clipboard, clipboardBlock(*part(), true));

    dialog_->findChild<QCheckBox*>("mirrorCheck")->setChecked(false);
    EXPECT_EQ(preview_->image(), plain);
}

TEST_F(PreviewWidgetTest, FilledPadsAndPadNumbersAreMenuOptionsThatAreRemembered) {
    const QImage outline = preview_->image();
    const QPoint pad1 = pixelOf({-1, 0}), hole = pixelOf({1.2, 0}), beside = pixelOf({1.45, 0.1});
    EXPECT_EQ(rgb(outline, pad1), 0u);  // outlines only
    EXPECT_EQ(rgb(outline, beside), 0u);

    chooseFromMenu(kPreviewFilledPads);
    ASSERT_EQ(questions_.menus.size(), 1u);
    EXPECT_TRUE(state().options.filledPads);
    const QImage filled = preview_->image();
    EXPECT_EQ(filled, drawn(*part(), nullptr, state().options));
    EXPECT_EQ(rgb(filled, pad1), 0xFF0000u);
    EXPECT_EQ(rgb(filled, beside), 0xFF0000u);
    EXPECT_EQ(rgb(filled, hole), 0u);  // drilled
    EXPECT_EQ(readProfileString(settings_, "View", "FilledPads", "", 8), "1");

    // Pad numbers: light pixels appear inside pad 1, white on its red.
    auto lightPixels = [&](const QImage& image) {
        int n = 0;
        const QPoint a = pixelOf({-1.4, 0.25}), b = pixelOf({-0.6, -0.25});
        for (int y = a.y() + 2; y < b.y() - 1; ++y)
            for (int x = a.x() + 2; x < b.x() - 1; ++x) n += qGreen(image.pixel(x, y)) > 128;
        return n;
    };
    EXPECT_EQ(lightPixels(filled), 0);
    chooseFromMenu(kPreviewPadNumbers);
    EXPECT_TRUE(state().options.padNumbers);
    EXPECT_GT(lightPixels(preview_->image()), 5);
    EXPECT_EQ(readProfileString(settings_, "View", "PadNumbers", "", 8), "1");

    // A later start shows them as left.
    dialog_.reset();
    controller_.reset();
    controller_ = std::make_unique<Controller>(services_, questions_, host_ + "prog/", settings_);
    ASSERT_TRUE(controller_->startUp());
    dialog_ = std::make_unique<MainDialog>(*controller_);
    controller_->attachView(*dialog_);
    EXPECT_TRUE(state().options.filledPads);
    EXPECT_TRUE(state().options.padNumbers);
}

TEST_F(PreviewWidgetTest, TheCornersShowTheSizeAndTheCursorsPlace) {
    auto litIn = [&](QRect box) {
        const QImage shot = preview_->grab().toImage();
        int n = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) n += (shot.pixel(x, y) & 0xFFFFFF) != 0;
        return n;
    };
    const int w = preview_->width(), h = preview_->height();
    const QRect bottomLeft(0, h - 12, w / 3, 12), bottomRight(w - w / 3, h - 12, w / 3, 12);
    EXPECT_GT(litIn(bottomLeft), 10);
    EXPECT_EQ(litIn(bottomRight), 0);
    // The part point under the mouse, in millimetres.
    mouse(QEvent::MouseMove, QPoint(w / 2, h / 2), Qt::NoButton, Qt::NoButton);
    const Point p = previewPartPoint(state().view, w / 2, h / 2);
    EXPECT_NEAR(p.x, 0.025, 0.5 / state().view.scale);  // the box's centre, within a pixel
    char expected[64];
    std::snprintf(expected, sizeof expected, "x %.3f  y %.3f mm", p.x, p.y);
    EXPECT_EQ(state().cursorText, expected);
    EXPECT_GT(litIn(bottomRight), 10);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(preview_, &leave);
    EXPECT_EQ(state().cursorText, "");
    EXPECT_EQ(litIn(bottomRight), 0);

    // A picture of the dialog zoomed in with both options when
    // TARV_PREVIEW_SCREENSHOT names a file (README's docs/screenshot-preview.png):
    // the GRF6011 amplifier of the corpus board LNA915 when the corpus is there.
    QByteArray shot = qgetenv("TARV_PREVIEW_SCREENSHOT");
    if (!shot.isEmpty()) {
        const std::string board = std::string(TARV_CORPUS_DIR) + "/kicad_pcb/LNA915.kicad_pcb";
        if (QFile::exists(QString::fromStdString(board))) {
            controller_->libraryTextEntered(board);
            const std::vector<std::string> rows = controller_->window().parts.toStrings();
            const auto row = std::find(rows.begin(), rows.end(), "GRF6011") - rows.begin();
            ASSERT_LT(std::size_t(row), rows.size());
            controller_->partSelected(int(row));
        }
        chooseFromMenu(kPreviewFilledPads);
        chooseFromMenu(kPreviewPadNumbers);
        wheel(QPoint(w / 2, h / 2), 120 * 6);
        mouse(QEvent::MouseMove, QPoint(w / 2 - 20, h / 2 - 30), Qt::NoButton, Qt::NoButton);
        EXPECT_TRUE(dialog_->grab().save(QString::fromLocal8Bit(shot)));
    }
}

}  // namespace

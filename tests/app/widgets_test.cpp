// The window's own pieces on the offscreen platform: the Qt glyph painter, the GIF preview pane
// of the picture open dialog, the File dialog's preview, and the font dialog.

#include <QFileSystemModel>
#include <QFontMetrics>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QSplitter>
#include <QTemporaryDir>
#include <QtTest>
#include <set>

#include "app/bitmap_image.h"
#include "app/file_preview.h"
#include "app/fixtures.h"
#include "app/font_dialog.h"
#include "app/gif_preview.h"
#include "app/qt_glyph_painter.h"
#include "gif/gif_image.h"
#include "gif/save_picture.h"

using namespace tapestra;
using namespace tapestra::app;
using namespace tapestra::app::testing;

namespace {

constexpr Color kRed = rgb(255, 0, 0);
constexpr Color kBlue = rgb(0, 0, 255);

// The size is set in pixels, not points, so the glyph measures do not change with the screen's
// resolution setting.
QFont monoFont() {
  QFont font("DejaVu Sans Mono");
  font.setPixelSize(16);
  return font;
}

// The distinct colours of a bitmap. Comparing this set with an expected one fails both on an extra
// shade and on a colour that is absent.
std::set<Color> colours(const Bitmap& b) {
  std::set<Color> found;
  for (int y = 0; y < b.height(); ++y) {
    for (int x = 0; x < b.width(); ++x) found.insert(colorOnly(b.pixel(x, y)));
  }
  return found;
}

// The probe has exactly the painter's own probe size, so the glyph box covers the bitmap with no
// margin. Ink is red and background blue in the tests that use it.
Bitmap painted(const QtGlyphPainter& painter, std::uint8_t byte, FontStyle style) {
  Bitmap probe(painter.probeSize().width, painter.probeSize().height);
  painter.paint(probe, byte, kRed, kBlue, style);
  return probe;
}

// A picture of one colour with a differently coloured top-left pixel.
Bitmap picture(int w, int h, Color c) {
  Bitmap b(w, h);
  b.fill(c);
  b.setPixel(0, 0, kWhite);
  return b;
}

// Moves the cursor of a shown file dialog onto `path` in its list, as a click or an arrow key
// does it, once the list shows the folder.
void moveCursorTo(QFileDialog& dialog, const QString& path) {
  auto* list = dialog.findChild<QListView*>("listView");
  QVERIFY(list);
  QModelIndex index;
  // The file system model reads folders in the background, so a valid index may exist before the
  // list has rows. Both conditions are polled together, and the assignment inside the condition
  // keeps the index of the last try for the call below.
  QTRY_VERIFY((index = dialog.findChild<QFileSystemModel*>()->index(path)).isValid() &&
              list->model()->rowCount(list->rootIndex()) > 0);
  list->setCurrentIndex(index);
}

}  // namespace

class WidgetsTest : public QObject {
  Q_OBJECT

 private slots:
  void glyphProbeMeasuresTheLetterA() {
    const QtGlyphPainter painter(monoFont());
    QFont font = monoFont();
    // The expected measure is taken with antialiasing off, in line with glyphs that hold two
    // colours and no shades between them.
    font.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics metrics(font);
    QCOMPARE(painter.probeSize(), (Size{metrics.horizontalAdvance("A"), metrics.height()}));
    // The comparison above would also pass with zero on both sides, for instance when no font is
    // available.
    QVERIFY(painter.probeSize().width > 0);
  }

  // Twelve combinations of four bytes and three styles. Both colours must appear each time, so an
  // empty glyph fails just as a smoothed edge would.
  void glyphsHoldOnlyTheirTwoColours() {
    const QtGlyphPainter painter(monoFont());
    for (std::uint8_t byte :
         {std::uint8_t('A'), std::uint8_t(0xB1), std::uint8_t(0xC9), std::uint8_t(0x01)}) {
      for (FontStyle style : {FontStyle::Plain, FontStyle::Bold, FontStyle::Underline}) {
        QCOMPARE(colours(painted(painter, byte, style)), (std::set<Color>{kRed, kBlue}));
      }
    }
    // The byte is taken as CP437: 0xDB is the full block, ink over the whole glyph box middle.
    const Bitmap block = painted(painter, 0xDB, FontStyle::Plain);
    QCOMPARE(block.pixel(block.width() / 2, block.height() / 2), kRed);
    // Bold is the font's bold: more ink than plain.
    auto ink = [](const Bitmap& b) {
      // Each comparison adds 0 or 1, so n ends as the number of red pixels.
      int n = 0;
      for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) n += colorOnly(b.pixel(x, y)) == kRed;
      return n;
    };
    QVERIFY(ink(painted(painter, 'H', FontStyle::Bold)) >
            ink(painted(painter, 'H', FontStyle::Plain)));
  }

  // The bytes 0, 9 and '&' draw nothing, not even the underline asked for here. A space is
  // different: it is blank in the plain style only, and underlineUnderABlank covers its line.
  void backgroundOnlyCaptions() {
    const QtGlyphPainter painter(monoFont());
    for (std::uint8_t byte : {std::uint8_t(0), std::uint8_t(9), std::uint8_t('&')}) {
      QCOMPARE(colours(painted(painter, byte, FontStyle::Underline)), std::set<Color>{kBlue});
    }
    QCOMPARE(colours(painted(painter, ' ', FontStyle::Plain)), std::set<Color>{kBlue});
  }

  // The underline is exactly one pixel row, the last of the probe: that row is ink over the full
  // width, and the row above it is still background.
  void underlineUnderABlank() {
    const QtGlyphPainter painter(monoFont());
    const Bitmap blank = painted(painter, ' ', FontStyle::Underline);
    const int bottom = blank.height() - 1;
    for (int x = 0; x < blank.width(); ++x) QCOMPARE(blank.pixel(x, bottom), kRed);
    for (int x = 0; x < blank.width(); ++x) QCOMPARE(blank.pixel(x, bottom - 1), kBlue);
  }

  void glyphCentredAndClippedInAnyProbe() {
    const QtGlyphPainter painter(monoFont());
    // A probe narrower than the glyph loses columns on both sides; nothing is written outside.
    Bitmap narrow(3, 4);
    painter.paint(narrow, 0xDB, kRed, kBlue, FontStyle::Plain);
    // The full block is larger than this 3 x 4 probe, so centring it pushes its edges outside and
    // only ink is left.
    QCOMPARE(colours(narrow), std::set<Color>{kRed});
    Bitmap wide(40, painter.probeSize().height);
    painter.paint(wide, 0xDB, kRed, kBlue, FontStyle::Plain);
    // With a glyph 10 wide, left is (40 - 10) / 2 = 15: ink covers columns 15 to 24, and columns
    // 14 and 25 must stay background.
    const int left = (40 - painter.probeSize().width) / 2;
    QCOMPARE(wide.pixel(left - 1, 8), kBlue);
    QCOMPARE(wide.pixel(left, 8), kRed);
    QCOMPARE(wide.pixel(left + painter.probeSize().width, 8), kBlue);
  }

  void previewCaptionsAndPlacement_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<QRect>("placed");
    // The numbers assume a preview box 200 pixels a side. A picture that fits is centred: (200 -
    // 20) / 2 = 90 and (200 - 10) / 2 = 95. A larger one is shrunk in proportion and placed at the
    // top-left corner, not centred: 400 x 100 is halved to 200 x 50.
    QTest::newRow("fits: centred") << 20 << 10 << QRect(90, 95, 20, 10);
    QTest::newRow("wide: to the box width") << 400 << 100 << QRect(0, 0, 200, 50);
    QTest::newRow("tall: to the box height") << 100 << 400 << QRect(0, 0, 50, 200);
    QTest::newRow("square, too large") << 300 << 300 << QRect(0, 0, 200, 200);
  }

  void previewCaptionsAndPlacement() {
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(QRect, placed);
    QTemporaryDir dir;
    const QString path = dir.filePath("p.gif");
    gif::savePictureAsGif(picture(w, h, kRed), QFile::encodeName(path).toStdString());
    GifPreviewPane pane;
    pane.load(path);
    // The caption gives the size of the picture in the file, also when the box shows it smaller.
    QCOMPARE(pane.caption(), QString("Bild: (%1x%2)").arg(w).arg(h));
    QCOMPARE(pane.pictureRect(), placed);
    const QImage box = pane.boxImage();
    const QPoint middle = placed.center();
    QCOMPARE(box.pixelColor(middle), QColor(Qt::red));
    // At its own size the picture's white corner pixel lands on the placed corner.
    if (placed.width() == w) QCOMPARE(box.pixelColor(placed.topLeft()), QColor(Qt::white));
    if (placed.left() > 0)
      QCOMPARE(box.pixelColor(placed.left() - 1, middle.y()), QColor(Qt::white));
    // QRect::bottom() is the last row inside: 95 + 10 - 1 = 104 for the first row, so 105 is the
    // first one outside. A picture as high as the box ends at 199 and has nothing below it to
    // check.
    if (placed.bottom() < kPreviewBoxSize - 1)
      QCOMPARE(box.pixelColor(middle.x(), placed.bottom() + 1), QColor(Qt::white));
  }

  // Two outcomes are kept apart: a broken or missing file leaves the bare label, while a readable
  // GIF without images is marked as empty.
  void previewOfFilesThatDoNotLoad() {
    QTemporaryDir dir;
    GifPreviewPane pane;
    QVERIFY(writeFile(dir.filePath("bad.gif"), "GIF89a\x01"));
    pane.load(dir.filePath("bad.gif"));
    QCOMPARE(pane.caption(), QString("Bild:"));
    QVERIFY(!pane.hasPicture());
    pane.load(dir.filePath("missing.gif"));
    QCOMPARE(pane.caption(), QString("Bild:"));
    // A logical screen of width 0 with no images.
    QVERIFY(writeFile(dir.filePath("empty.gif"), QByteArray("GIF89a\0\0\0\0\0\0\0;", 14)));
    // The file just written has its length given because it holds zero bytes, which would end a
    // plain string early: 6 for the signature, 7 zeros and 1 for the trailer make 14.
    pane.load(dir.filePath("empty.gif"));
    QCOMPARE(pane.caption(), QString("Bild:(Leer)"));
    QCOMPARE(pane.boxImage().pixelColor(100, 100), QColor(Qt::white));
  }

  // The caption's second line: title and author of the ANSI file GIFpv would open.
  void previewCaptionNamesTheArt_data() {
    QTest::addColumn<QString>("ansi");      // a metadata fixture, copied beside the GIF
    QTest::addColumn<QString>("ansiName");  // its name there
    QTest::addColumn<QString>("credit");
    // The credit starts with its own line break because the test appends it directly to the first
    // caption line. An empty credit therefore means a caption of one line.
    QTest::newRow("title and author") << "comments1.ans"
                                      << "art.ans"
                                      << "\nTest art by tapestra";
    // Looked up from art.gif, the art is found although its name is in capitals, and the record's
    // CP437 bytes must come out as Unicode text.
    QTest::newRow("another case, CP437")
        << "cp437_title.ans"
        << "ART.ANS"
        << QString::fromUtf8("\nCaf\u00e9 \u2591\u2592\u2593\u2588 \u00a25 by J\u00f6rg");
    QTest::newRow("empty fields") << "exactly_128.ans"
                                  << "art.ans"
                                  << "";
    QTest::newRow("no record") << "marker_only.ans"
                               << "art.ans"
                               << "";
    // Uses the fixture that gives a credit in the first row, so the name alone is the reason that
    // none is shown here.
    QTest::newRow("no ANSI file") << "comments1.ans"
                                  << "other.ans"
                                  << "";
  }

  void previewCaptionNamesTheArt() {
    QFETCH(QString, ansi);
    QFETCH(QString, ansiName);
    QFETCH(QString, credit);
    QTemporaryDir dir;
    QVERIFY(QFile::copy(QString(TAPESTRA_TEST_DATA) + "/sauce/" + ansi, dir.filePath(ansiName)));
    const QString path = dir.filePath("art.gif");
    gif::savePictureAsGif(picture(20, 10, kRed), QFile::encodeName(path).toStdString());
    GifPreviewPane pane;
    pane.load(path);
    QCOMPARE(pane.caption(), "Bild: (20x10)" + credit);
    // A GIF that does not load keeps its bare label and still names the art.
    QVERIFY(writeFile(path, "GIF89a\x01"));
    pane.load(path);
    QCOMPARE(pane.caption(), "Bild:" + credit);
  }

  void animatedPreviewPlaysItsFrames() {
    QTemporaryDir dir;
    const QString path = dir.filePath("anim.gif");
    {
      gif::GifImage image;
      Bitmap first(40, 20);
      first.fill(kRed);
      Bitmap second(40, 20);
      second.fill(kBlue);
      image.Add(first);
      image.Add(second);
      image.SaveToFile(QFile::encodeName(path).toStdString());
    }
    GifPreviewPane pane;
    pane.load(path);
    QCOMPARE(pane.caption(), QString("Bild: (40x20)"));
    QVERIFY(pane.animating());
    const QPoint middle = pane.pictureRect().center();
    QCOMPARE(pane.boxImage().pixelColor(middle), QColor(Qt::red));
    QTRY_COMPARE(pane.boxImage().pixelColor(middle), QColor(Qt::blue));
    // Another file stops the animation.
    pane.load(dir.filePath("missing.gif"));
    QVERIFY(!pane.animating());
  }

  // The file list of a dialog with a pane is at least as wide as that of Qt's dialog without.
  static bool listKeepsItsWidth(QFileDialog& dialog, const FileDialogOptions& options) {
    QFileDialog plain(nullptr, options.title, options.folder, options.filter);
    plain.setOption(QFileDialog::DontUseNativeDialog, true);
    plain.show();
    auto* ours = dialog.findChild<QSplitter*>("splitter");
    auto* theirs = plain.findChild<QSplitter*>("splitter");
    if (!ours || !theirs) return false;
    if (ours->width() < theirs->width()) {
      qWarning() << "file list" << ours->width() << "wide, Qt's dialog's" << theirs->width();
      return false;
    }
    return true;
  }

  void previewDialogFollowsTheCursor() {
    QTemporaryDir dir;
    const QString path = dir.filePath("shown.gif");
    gif::savePictureAsGif(picture(30, 20, kBlue), QFile::encodeName(path).toStdString());
    FileDialogOptions options{"Preview", "GIF Preview (*.gif *.GIF)", dir.path(), {}};
    GifPreviewDialog dialog(options);
    QVERIFY(dialog.testOption(QFileDialog::DontUseNativeDialog));
    QVERIFY(dialog.isAncestorOf(dialog.pane()));
    dialog.show();
    moveCursorTo(dialog, path);
    if (QTest::currentTestFailed()) return;
    QTRY_COMPARE(dialog.pane()->caption(), QString("Bild: (30x20)"));
    // The pane comes beside the list, which keeps the width of Qt's own dialog for its columns.
    QVERIFY(listKeepsItsWidth(dialog, options));
  }

  void fileDialogPreviewFollowsTheCursor() {
    QTemporaryDir dir;
    const QString path = dir.filePath("art.ans");
    QVERIFY(QFile::copy(QString(TAPESTRA_TEST_DATA) + "/sauce/comments1.ans", path));
    FileDialogOptions options{{}, "ANSI (*.ans *.ANS);;All (*)", dir.path(), {}};
    FilePreviewDialog dialog(options);
    QCOMPARE(dialog.objectName(), QString("openDialog"));
    QVERIFY(dialog.testOption(QFileDialog::DontUseNativeDialog));
    QCOMPARE(dialog.fileMode(), QFileDialog::ExistingFile);
    dialog.show();
    moveCursorTo(dialog, path);
    if (QTest::currentTestFailed()) return;
    QTRY_COMPARE(
        dialog.preview(),
        QString("art.ans\n255 bytes\nTest art by tapestra\nGroup: tests\nDate: 2024-01-31"));
    // A name typed or given selects its file without moving the cursor; the pane follows too.
    QVERIFY(QFile::copy(QString(TAPESTRA_TEST_DATA) + "/sauce/marker_only.ans",
                        dir.filePath("plain.ans")));
    QTRY_VERIFY(dialog.findChild<QFileSystemModel*>()->index(dir.filePath("plain.ans")).isValid());
    dialog.selectFile("plain.ans");
    QTRY_COMPARE(dialog.preview(), QString("plain.ans\n76 bytes\nNo SAUCE record."));
    // The pane stands beside the list, inside the dialog.
    auto* pane = dialog.findChild<QLabel*>("filePreview");
    QVERIFY(pane && pane->isVisible());
    auto* files = dialog.findChild<QSplitter*>("splitter");
    QVERIFY(files);
    QVERIFY(pane->geometry().left() > files->geometry().right());
    QVERIFY(listKeepsItsWidth(dialog, options));
  }

  void fontDialogOffersBitmapAndSystemFonts() {
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("eight.psf"), psf1Font(16)));
    QVERIFY(writeFile(dir.filePath("readme.txt"), "not a font"));
    // A default choice stands for the built-in bitmap font: its kind is Bitmap and its path is
    // empty, as the checks below show.
    FontChoice start;
    FontDialog dialog(start, nullptr, dir.path());
    auto* faces = dialog.findChild<QListWidget*>("faces");
    QVERIFY(faces);
    // The order is fixed: the default font comes first, then the font files of the folder. The
    // text file there must not be listed.
    QCOMPARE(faces->item(0)->text(), start.displayName());
    QCOMPARE(faces->item(1)->text(), QString("eight.psf (bitmap)"));
    QVERIFY(faces->findItems("readme.txt", Qt::MatchContains).isEmpty());
    QCOMPARE(dialog.choice().kind, FontChoice::Kind::Bitmap);
    QVERIFY(dialog.choice().bitmapPath.isEmpty());

    // The list shows the file name with a suffix, while the choice holds the full path.
    // selectFace() needs the exact text of the list entry.
    QVERIFY(dialog.selectFace("eight.psf (bitmap)"));
    QCOMPARE(dialog.choice().bitmapPath, dir.filePath("eight.psf"));

    // This needs the font installed on the machine that runs the tests, as do the glyph tests
    // above.
    QVERIFY(dialog.selectFace("DejaVu Sans Mono"));
    const FontChoice system = dialog.choice();
    QCOMPARE(system.kind, FontChoice::Kind::System);
    QCOMPARE(system.family, QString("DejaVu Sans Mono"));
    QVERIFY(system.pixelSize > 0);

    // Starting from a system font selects it again.
    FontDialog again(system, nullptr, dir.path());
    QCOMPARE(again.choice().family, QString("DejaVu Sans Mono"));
    QCOMPARE(again.choice().pixelSize, system.pixelSize);
  }
};

// The generated moc code is included after the class because Q_OBJECT is used in a source file,
// not in a header.
QTEST_MAIN(WidgetsTest)
#include "widgets_test.moc"

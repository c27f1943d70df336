// The gallery window driven headless: key G and the right-click menu open it on the current
// file's folder, thumbnails stream in with names, titles and authors, a second opening takes
// them from the cache, and Enter or a double-click chooses a file (a pack member through its
// private copy) as File does.

#include <QAction>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include <sys/stat.h>

#include "app/fixtures.h"
#include "app/gallery_model.h"
#include "app/gallery_tile.h"
#include "app/gallery_window.h"
#include "app/main_window.h"
#include "app/scripted_dialogs.h"
#include "app/test_window.h"

using namespace tapestra;
using namespace tapestra::app;
using namespace tapestra::app::testing;

namespace {

using Window = TestWindow;

QByteArray withSauce(const QByteArray& art, const QByteArray& title, const QByteArray& author) {
  auto field = [](const QByteArray& text, int size) {
    return text.left(size) + QByteArray(size - std::min<int>(size, text.size()), ' ');
  };
  QByteArray record = "SAUCE00" + field(title, 35) + field(author, 20) + field("", 20) + "19960601";
  const quint32 size = quint32(art.size());
  for (int i = 0; i < 4; ++i) record.append(char((size >> (8 * i)) & 0xff));
  record.append(char(1)).append(char(1)).append(QByteArray(8, '\0'));
  record.append(char(0)).append(char(0)).append(QByteArray(22, '\0'));
  return art + '\x1a' + record;
}

GalleryModel& modelOf(MainWindow& form) {
  return *form.gallery().model();
}

}  // namespace

class GalleryTest : public QObject {
  Q_OBJECT

  QTemporaryDir cache_;
  QTemporaryDir folder_;

 private slots:
  void initTestCase() {
    // Thumbnails are cached in the test's own folder, never in the user's.
    qputenv("XDG_CACHE_HOME", cache_.path().toLocal8Bit());
    QVERIFY(
        writeFile(folder_.filePath("a.ans"), withSauce(onePageArt(), "Colour Test", "The Artist")));
    QVERIFY(writeFile(folder_.filePath("B.DIZ"), "plain text art\r\n"));
    QVERIFY(writeFile(folder_.filePath("long.asc"), rowsArt(60)));
    QVERIFY(writeFile(folder_.filePath("readme.txt"), "no art"));
    // Sparse, larger than a gallery reads: it gets the crossed tile and its reason.
    QFile huge(folder_.filePath("huge.nfo"));
    QVERIFY(huge.open(QIODevice::WriteOnly));
    QVERIFY(huge.resize(qint64(65) << 20));
  }

  void keyGShowsTheFolderAndTheCacheServesTheSecondOpening() {
    Window w;
    w.open(folder_.filePath("a.ans"));
    QTest::keyClick(w.form.get(), 'g');
    QVERIFY(w.form->gallery().isVisible());
    GalleryModel& model = modelOf(*w.form);
    QCOMPARE(model.rowCount(), 4);
    QTRY_COMPARE_WITH_TIMEOUT(model.arrived(), 4, 20000);
    QCOMPARE(w.dialogs->beeps, 0);

    auto text = [&](int row) { return model.data(model.index(row), Qt::DisplayRole).toString(); };
    QCOMPARE(text(0), QString("B.DIZ"));
    QCOMPARE(text(1), QString("a.ans\nColour Test\nThe Artist"));
    QCOMPARE(text(2), QString("huge.nfo"));
    QCOMPARE(text(3), QString("long.asc"));
    const QImage a = model.data(model.index(1), Qt::DecorationRole).value<QImage>();
    QCOMPARE(a.size(), QSize(model.thumbnailSize().width, model.thumbnailSize().height));
    QVERIFY(a.pixelColor(1, 1) != QColor(Qt::black));  // the red letters at the top left
    QVERIFY(model.data(model.index(2), Qt::ToolTipRole).toString().contains("larger than"));
    const QImage huge = model.data(model.index(2), Qt::DecorationRole).value<QImage>();
    QCOMPARE(huge.size(), a.size());
    QVERIFY(huge != a);
    QCOMPARE(model.fromCache(), 0);

    // Closed and opened again from the menu: every picture from the cache, the same pixels.
    w.form->gallery().close();
    std::unique_ptr<QMenu> menu = w.form->displayMenu();
    QAction* entry = menuEntry(*menu, "gallery");
    QVERIFY(entry);
    entry->trigger();
    QVERIFY(w.form->gallery().isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(model.arrived(), 4, 20000);
    QCOMPARE(model.fromCache(), 3);
    QCOMPARE(model.data(model.index(1), Qt::DecorationRole).value<QImage>(), a);
  }

  // Scene view draws the thumbnails from the canvas, under keys of their own: switching it while
  // the gallery is open shows the other kind, and switching back brings the first from the cache.
  void sceneViewThumbnailsAreTheirOwn() {
    Window w;
    w.open(folder_.filePath("a.ans"));
    w.form->galleryCommand();
    GalleryModel& model = modelOf(*w.form);
    QTRY_COMPARE_WITH_TIMEOUT(model.arrived(), 4, 20000);
    auto picture = [&](int row) {
      return model.data(model.index(row), Qt::DecorationRole).value<QImage>();
    };
    const QImage page = picture(1);

    w.form->setSceneView(true);
    QTRY_COMPARE_WITH_TIMEOUT(model.arrived(), 4, 20000);
    QCOMPARE(model.fromCache(), 0);
    const QImage scene = picture(1);
    QCOMPARE(scene.size(), QSize(160, 100));
    QVERIFY(scene != page);
    // The red letters in the VGA palette's bright red (255, 85, 85), averaged with black.
    const QColor topLeft = scene.pixelColor(1, 1);
    QVERIFY(topLeft.red() > 2 * topLeft.green() && topLeft.green() == topLeft.blue());

    w.form->setSceneView(false);
    QTRY_COMPARE_WITH_TIMEOUT(model.arrived(), 4, 20000);
    QCOMPARE(picture(1), page);
  }

  // A system font paints on the workers' threads too; the cache tells the fonts apart.
  void systemFontThumbnails() {
    Window w;
    FontChoice font;
    font.kind = FontChoice::Kind::System;
    font.family = "DejaVu Sans Mono";
    font.pixelSize = 12;
    w.dialogs->fontAnswers.push_back(font);
    w.form->run(Command::Font);
    w.open(folder_.filePath("a.ans"));
    w.form->galleryCommand();
    GalleryModel& model = *w.form->gallery().model();
    QTRY_COMPARE_WITH_TIMEOUT(model.arrived(), 4, 20000);
    QCOMPARE(model.fromCache(), 0);
    const QImage a = model.data(model.index(1), Qt::DecorationRole).value<QImage>();
    QCOMPARE(a.size(), QSize(model.thumbnailSize().width, model.thumbnailSize().height));
  }

  // Pictures beyond the model's bound are dropped and made again (from the cache) when shown.
  void picturesHeldAreBounded() {
    Window w;
    w.open(folder_.filePath("a.ans"));
    w.form->gallery().model()->setMaxPictures(1);
    w.form->galleryCommand();
    GalleryModel& model = *w.form->gallery().model();
    QTRY_COMPARE_WITH_TIMEOUT(model.arrived(), 4, 20000);
    QCOMPARE(model.picturesHeld(), 1);
    auto picture = [&](int row) {
      return model.data(model.index(row), Qt::DecorationRole).value<QImage>();
    };
    // Each shown in turn comes back, and only one is held at a time.
    for (int row : {0, 1, 3, 0}) {
      QTRY_VERIFY_WITH_TIMEOUT(picture(row) != model.pendingPicture(), 20000);
      QCOMPARE(picture(row).size(), model.pendingPicture().size());
      QCOMPARE(model.picturesHeld(), 1);
    }
    QCOMPARE(model.data(model.index(1), Qt::DisplayRole).toString(),
             QString("a.ans\nColour Test\nThe Artist"));
    QCOMPARE(model.arrived(), 4);
  }

  void enterChoosesTheFileAsFileDoes() {
    Window w;
    w.open(folder_.filePath("a.ans"));
    w.form->galleryCommand();
    GalleryWindow& g = w.form->gallery();
    g.view()->setCurrentIndex(g.model()->index(3));
    QTest::keyClick(g.view(), Qt::Key_Return);
    QCOMPARE(w.chosen(), folder_.filePath("long.asc"));
    QCOMPARE(w.form->windowTitle(), QString("long.asc"));
    QVERIFY(w.form->controlPanel->playButton->isEnabled());
    QCOMPARE(w.form->recentFiles().entries().front(), folder_.filePath("long.asc").toStdString());

    // A double-click too.
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    QTRY_VERIFY(g.view()->visualRect(g.model()->index(0)).isValid());
    const QRect r = g.view()->visualRect(g.model()->index(0));
    QTest::mouseClick(g.view()->viewport(), Qt::LeftButton, {}, r.center());
    QCOMPARE(w.chosen(), folder_.filePath("long.asc"));  // a single click only selects
    QTest::mouseDClick(g.view()->viewport(), Qt::LeftButton, {}, r.center());
    QCOMPARE(w.chosen(), folder_.filePath("B.DIZ"));

    // Esc closes the gallery.
    QTest::keyClick(g.view(), Qt::Key_Escape);
    QVERIFY(!g.isVisible());
  }

  // A tile shows three lines under its picture, in a folder as in a pack: name, title, author.
  void tilesShowNameTitleAndAuthor() {
    QTemporaryDir dir;
    QVERIFY(
        QFile::copy(QString(TAPESTRA_TEST_DATA) + "/sauce/comments1.ans", dir.filePath("art.ans")));
    const struct {
      QString source;
      bool pack;
      QStringList lines;
    } cases[] = {
        {dir.path(), false, {"art.ans", "Test art", "tapestra"}},
        {QString(TAPESTRA_TEST_DATA) + "/packs/titled.zip",
         true,
         {"titled.ans", "Pack title", "Pack author"}},
    };
    Window w;
    GalleryWindow& g = w.form->gallery();
    for (const auto& c : cases) {
      c.pack ? g.showPack(c.source) : g.showFolder(c.source);
      GalleryModel& model = *g.model();
      QTRY_COMPARE_WITH_TIMEOUT(model.arrived(), 1, 20000);
      auto* view = g.findChild<QListView*>("galleryView");
      QVERIFY(view);
      const QModelIndex tile = model.index(0);
      QCOMPARE(GalleryTileDelegate::lines(tile.data().toString(), view->fontMetrics(), 1000),
               c.lines);
      // Each line is drawn: ink in each of the three bands under the picture.
      QStyleOptionViewItem option;
      option.initFrom(view);
      option.decorationSize = view->iconSize();
      option.rect = QRect(QPoint(0, 0), view->gridSize());
      QImage image(option.rect.size(), QImage::Format_RGB32);
      image.fill(Qt::white);
      {
        QPainter painter(&image);
        view->itemDelegate()->paint(&painter, option, tile);
      }
      const int line = view->fontMetrics().height();
      for (int band = 0; band < 3; ++band) {
        const int top = 3 + view->iconSize().height() + 3 + band * line;
        bool ink = false;
        for (int y = top; y < top + line && y < image.height() && !ink; ++y)
          for (int x = 0; x < image.width() && !ink; ++x)
            ink = image.pixel(x, y) != qRgb(255, 255, 255);
        QVERIFY2(ink, qPrintable(c.source + ": no line " + QString::number(band + 1)));
      }
    }
  }

  void packMembersAreChosenThroughAPrivateCopy() {
    Window w;
    GalleryWindow& g = w.form->gallery();
    QStringList asked;
    g.setChooser([&](bool pack, const QString&) -> std::optional<QString> {
      asked << (pack ? "pack" : "folder");
      if (!pack) return std::nullopt;
      return QString(TAPESTRA_TEST_DATA) + "/packs/good.zip";
    });
    w.form->galleryCommand();  // no file yet: a folder is asked for, here refused
    QCOMPARE(asked, QStringList{"folder"});
    QVERIFY(g.isVisible());
    QCOMPARE(g.model()->rowCount(), 0);
    QVERIFY(g.openPackDialog());
    QCOMPARE(asked, (QStringList{"folder", "pack"}));
    GalleryModel& model = *g.model();
    QCOMPARE(model.rowCount(), 3);
    QTRY_COMPARE_WITH_TIMEOUT(model.arrived(), 3, 20000);
    QCOMPARE(model.data(model.index(1), Qt::DisplayRole).toString(), QString("sub/two.ans"));

    g.chooseRow(0);
    const QString first = w.chosen();
    QCOMPARE(QFileInfo(first).fileName(), QString("ART.ANS"));
    QCOMPARE(readFile(first), QByteArray("pack art \x1b[1;31mred\x1b[0m\r\n"));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(first).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0600);
    QCOMPARE(w.form->windowTitle(), QString("ART.ANS"));
    // The copy is gone when the program ends: no recent entry points at it.
    for (const std::string& f : w.form->recentFiles().entries())
      QVERIFY(QString::fromStdString(f) != first);

    // It plays as any file.
    w.form->run(Command::Play);
    QVERIFY(!w.form->engine().lastPlaybackFailed());

    // G with the copy chosen shows its pack again; the next member replaces the copy.
    w.form->galleryCommand();
    QCOMPARE(g.model()->listing().title, std::string(TAPESTRA_TEST_DATA) + "/packs/good.zip");
    g.chooseRow(1);
    QCOMPARE(QFileInfo(w.chosen()).fileName(), QString("two.ans"));
    QVERIFY(!QFile::exists(first));
    const QString second = w.chosen();
    w.form.reset();  // the program ends
    QVERIFY(!QFile::exists(second));
    QVERIFY(!QFileInfo::exists(QFileInfo(second).absolutePath()));
  }

  void hostilePackGivesPlaceholdersAndNoCrash() {
    Window w;
    GalleryWindow g;
    g.setRenderSettings(renderSettingsOf(w.form->engine(), false));
    g.showPack(QString(TAPESTRA_TEST_DATA) + "/packs/hostile.zip");
    GalleryModel& model = *g.model();
    QTRY_COMPARE_WITH_TIMEOUT(model.arrived(), model.rowCount(), 20000);
    int placeholders = 0;
    for (int row = 0; row < model.rowCount(); ++row) {
      if (model.item(row).refusal.empty()) continue;
      ++placeholders;
      QVERIFY(model.data(model.index(row), Qt::ToolTipRole)
                  .toString()
                  .contains(QString::fromStdString(model.item(row).refusal)));
    }
    QVERIFY(placeholders >= 5);
    int chosen = 0;
    connect(&g, &GalleryWindow::fileChosen, this, [&] { ++chosen; });
    for (int row = 0; row < model.rowCount(); ++row)
      if (!model.item(row).refusal.empty()) g.chooseRow(row);
    QCOMPARE(chosen, 0);
    QVERIFY(g.statusText().contains(":"));
  }
};

QTEST_MAIN(GalleryTest)
#include "gallery_test.moc"

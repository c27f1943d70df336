/*
 * Lets the user pick a face, style, size, colour and script, and hands the result back as a
 * FontChoice. The widgets hold the whole state: the constructor sets them from the current choice
 * and choice() reads them back. A change in them leads to updateControls(), which calls choice()
 * and redraws the sample. The face list depends on the script, so the script has to be set before
 * fillFaces() runs. Sizes are shown in points but returned in pixels.
 */
#include "app/font_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

namespace tapestra::app {

namespace {

// The sixteen named colours a desktop font dialog offers.
struct NamedColor {
  const char* name;
  QRgb rgb;
};
constexpr NamedColor kColors[] = {
    {"Black", 0x000000},  {"Maroon", 0x800000},  {"Green", 0x008000}, {"Olive", 0x808000},
    {"Navy", 0x000080},   {"Purple", 0x800080},  {"Teal", 0x008080},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0xFF0000},     {"Lime", 0x00FF00},  {"Yellow", 0xFFFF00},
    {"Blue", 0x0000FF},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0x00FFFF},  {"White", 0xFFFFFF},
};

// PathRole is set for font files only. The built-in font leaves it unset, which reads back as the
// empty path that FontChoice uses for that font.
enum Role { KindRole = Qt::UserRole, PathRole };

double screenDpi() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->logicalDotsPerInch() : 96.0;
}

// A point is 1/72 inch: at 96 dpi 12 pt gives 12 * 96 / 72 = 16 px, and pixelsToPoints() turns 16
// px back into 12 pt. The lower limit keeps rounding from yielding size 0.
int pointsToPixels(int points) {
  return std::max(1, int(std::lround(points * screenDpi() / 72)));
}
int pixelsToPoints(int pixels) {
  return std::max(1, int(std::lround(pixels * 72 / screenDpi())));
}

}  // namespace

QStringList consoleFontFiles(const QString& folder) {
  QDir dir(folder);
  // A pattern has to match the whole name, so *.psf does not cover a .psf.gz file. A folder that
  // does not exist gives an empty list.
  const QStringList names = dir.entryList({"*.psf", "*.psf.gz", "*.psfu", "*.psfu.gz"},
                                          QDir::Files | QDir::Readable, QDir::Name);
  QStringList paths;
  for (const QString& name : names) paths << dir.filePath(name);
  return paths;
}

FontDialog::FontDialog(const FontChoice& current, QWidget* parent, const QString& consoleFolder)
    : QDialog(parent), consoleFolder_(consoleFolder) {
  setObjectName("fontDialog");
  setWindowTitle(tr("Font"));

  faces_ = new QListWidget(this);
  faces_->setObjectName("faces");
  script_ = new QComboBox(this);
  script_->setObjectName("script");
  // Any comes first so that index 0 can serve as the fallback for an unknown script; the loop
  // skips it to avoid a second entry.
  script_->addItem(tr("Any"), int(QFontDatabase::Any));
  for (QFontDatabase::WritingSystem ws : QFontDatabase::writingSystems()) {
    if (ws != QFontDatabase::Any) script_->addItem(QFontDatabase::writingSystemName(ws), int(ws));
  }
  style_ = new QComboBox(this);
  style_->setObjectName("style");
  style_->addItems({tr("Regular"), tr("Italic"), tr("Bold"), tr("Bold Italic")});
  size_ = new QSpinBox(this);
  size_->setObjectName("size");
  size_->setRange(1, 1000);
  size_->setSuffix(tr(" pt"));
  underline_ = new QCheckBox(tr("Underline"), this);
  underline_->setObjectName("underline");
  strikeOut_ = new QCheckBox(tr("Strikeout"), this);
  strikeOut_->setObjectName("strikeOut");
  color_ = new QComboBox(this);
  color_->setObjectName("color");
  for (const NamedColor& c : kColors) {
    QPixmap swatch(12, 12);
    swatch.fill(QColor(c.rgb));
    // The item data is the colour itself, which findData() compares and choice() returns. QColor
    // ignores the alpha byte of a plain QRgb, so 0x000000 is opaque black.
    color_->addItem(QIcon(swatch), tr(c.name), QColor(c.rgb));
  }
  sample_ = new QLabel(tr("AaBbYyZz"), this);
  sample_->setObjectName("sample");
  sample_->setMinimumSize(200, 60);
  sample_->setAlignment(Qt::AlignCenter);
  sample_->setFrameShape(QFrame::StyledPanel);

  auto* form = new QFormLayout;
  form->addRow(tr("Style:"), style_);
  form->addRow(tr("Size:"), size_);
  form->addRow(QString(), underline_);
  form->addRow(QString(), strikeOut_);
  form->addRow(tr("Colour:"), color_);
  form->addRow(tr("Script:"), script_);
  form->addRow(tr("Sample:"), sample_);
  auto* columns = new QHBoxLayout;
  columns->addWidget(faces_, 1);
  columns->addLayout(form);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns);
  layout->addWidget(buttons);

  // Start from the current choice.
  const int scriptIndex = script_->findData(current.script);
  script_->setCurrentIndex(scriptIndex >= 0 ? scriptIndex : 0);
  fillFaces();
  // Faces are matched by their shown text, so a system font is found only if displayName() gives
  // its family name. Otherwise row 0, the built-in font, is selected.
  if (!selectFace(current.displayName()) && faces_->count() > 0) faces_->setCurrentRow(0);
  // Bold counts 2 and italic 1, so Bold Italic is index 3. choice() takes the index apart the same
  // way, so both depend on the order of the items in style_.
  style_->setCurrentIndex((current.bold ? 2 : 0) + (current.italic ? 1 : 0));
  size_->setValue(pixelsToPoints(current.pixelSize));
  underline_->setChecked(current.underline);
  strikeOut_->setChecked(current.strikeOut);
  const int colorIndex = color_->findData(current.color);
  color_->setCurrentIndex(colorIndex >= 0 ? colorIndex : 0);

  connect(script_, &QComboBox::currentIndexChanged, this, [this] {
    // The name has to be read before fillFaces() deletes the items. A face that the new script
    // does not offer gives way to row 0.
    const QString face = faces_->currentItem() ? faces_->currentItem()->text() : QString();
    fillFaces();
    if (!selectFace(face) && faces_->count() > 0) faces_->setCurrentRow(0);
  });
  connect(faces_, &QListWidget::currentRowChanged, this, &FontDialog::updateControls);
  connect(style_, &QComboBox::currentIndexChanged, this, &FontDialog::updateControls);
  connect(size_, &QSpinBox::valueChanged, this, &FontDialog::updateControls);
  connect(underline_, &QCheckBox::toggled, this, &FontDialog::updateControls);
  connect(strikeOut_, &QCheckBox::toggled, this, &FontDialog::updateControls);
  connect(color_, &QComboBox::currentIndexChanged, this, &FontDialog::updateControls);
  updateControls();
}

void FontDialog::fillFaces() {
  // Without the blocker, clear() could run updateControls() on a half-filled list. The list ends
  // up with no current item; the callers then select one, and that change does reach
  // updateControls().
  QSignalBlocker block(faces_);
  faces_->clear();
  FontChoice builtIn;
  auto* item = new QListWidgetItem(builtIn.displayName(), faces_);
  item->setData(KindRole, int(FontChoice::Kind::Bitmap));
  for (const QString& path : consoleFontFiles(consoleFolder_)) {
    FontChoice bitmap;
    bitmap.bitmapPath = path;
    item = new QListWidgetItem(bitmap.displayName(), faces_);
    item->setData(KindRole, int(FontChoice::Kind::Bitmap));
    item->setData(PathRole, path);
  }
  // The script filters only the system families; the bitmap fonts are listed whatever it is.
  const auto ws = QFontDatabase::WritingSystem(script_->currentData().toInt());
  for (const QString& family : QFontDatabase::families(ws)) {
    item = new QListWidgetItem(family, faces_);
    item->setData(KindRole, int(FontChoice::Kind::System));
  }
}

bool FontDialog::selectFace(const QString& name) {
  const auto found = faces_->findItems(name, Qt::MatchExactly);
  if (found.isEmpty()) return false;
  faces_->setCurrentItem(found.front());
  return true;
}

FontChoice FontDialog::choice() const {
  FontChoice c;
  // With no current item the defaults stand: a bitmap font with an empty path, which is the
  // built-in one.
  if (const QListWidgetItem* item = faces_->currentItem()) {
    c.kind = FontChoice::Kind(item->data(KindRole).toInt());
    if (c.kind == FontChoice::Kind::Bitmap) {
      c.bitmapPath = item->data(PathRole).toString();
    } else {
      c.family = item->text();
    }
  }
  c.pixelSize = pointsToPixels(size_->value());
  c.italic = style_->currentIndex() % 2 == 1;
  c.bold = style_->currentIndex() >= 2;
  c.underline = underline_->isChecked();
  c.strikeOut = strikeOut_->isChecked();
  c.script = script_->currentData().toInt();
  c.color = color_->currentData().value<QColor>();
  return c;
}

void FontDialog::updateControls() {
  const FontChoice c = choice();
  const bool system = c.kind == FontChoice::Kind::System;
  // A bitmap font has the one size of its glyphs.
  size_->setEnabled(system);
  // The sample does not load a bitmap font: it shows the system's fixed-width font instead and
  // sets the effects by hand, which systemFont() does for system fonts.
  QFont sampleFont = system ? c.systemFont() : QFontDatabase::systemFont(QFontDatabase::FixedFont);
  if (!system) {
    sampleFont.setBold(c.bold);
    sampleFont.setItalic(c.italic);
    sampleFont.setUnderline(c.underline);
    sampleFont.setStrikeOut(c.strikeOut);
  }
  sample_->setFont(sampleFont);
  QPalette palette = sample_->palette();
  palette.setColor(QPalette::WindowText, c.color);
  sample_->setPalette(palette);
}

}  // namespace tapestra::app

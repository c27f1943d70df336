#include "app/gallery_tile.h"

#include <QApplication>
#include <QPainter>

namespace tapestra::app {

namespace {

constexpr int kMargin = 3;
constexpr int kMaxLines = 3;

}  // namespace

QStringList GalleryTileDelegate::lines(const QString& text, const QFontMetrics& metrics,
                                       int width) {
  QStringList out = text.split('\n');
  while (out.size() > kMaxLines) out.removeLast();
  for (int i = 0; i < out.size(); ++i)
    out[i] = metrics.elidedText(out[i], i == 0 ? Qt::ElideMiddle : Qt::ElideRight, width);
  return out;
}

void GalleryTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& given,
                                const QModelIndex& index) const {
  QStyleOptionViewItem option = given;
  initStyleOption(&option, index);
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  // The selection and focus as the style draws them, without its text and picture.
  option.text.clear();
  option.icon = QIcon();
  option.features &= ~QStyleOptionViewItem::HasDecoration;
  style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);

  const QRect cell = option.rect.adjusted(kMargin, kMargin, -kMargin, -kMargin);
  // The room the view gives the picture (the style option says the picture's own size).
  const QSize box = given.decorationSize;
  // The gallery's model gives its pictures, the waiting and the crossed tile as images.
  const QImage picture = index.data(Qt::DecorationRole).value<QImage>();
  if (!picture.isNull()) {
    const QSize shown = picture.size().scaled(box, Qt::KeepAspectRatio).boundedTo(picture.size());
    const QRect target(cell.left() + (cell.width() - shown.width()) / 2,
                       cell.top() + (box.height() - shown.height()), shown.width(), shown.height());
    painter->drawImage(target, picture);
  }

  const QFontMetrics metrics(option.font);
  const bool selected = option.state & QStyle::State_Selected;
  painter->save();
  painter->setFont(option.font);
  painter->setPen(option.palette.color(
      option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled,
      selected ? QPalette::HighlightedText : QPalette::Text));
  int y = cell.top() + box.height() + kMargin;
  const QStringList shown = lines(index.data(Qt::DisplayRole).toString(), metrics, cell.width());
  // A selected tile's lines stand on the highlight, as the view draws a selected text.
  if (selected) {
    painter->fillRect(QRect(cell.left(), y, cell.width(), int(shown.size()) * metrics.height()),
                      option.palette.brush(QPalette::Highlight));
  }
  for (const QString& line : shown) {
    painter->drawText(QRect(cell.left(), y, cell.width(), metrics.height()),
                      Qt::AlignHCenter | Qt::AlignTop, line);
    y += metrics.height();
  }
  painter->restore();
}

QSize GalleryTileDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  const QFontMetrics metrics(option.font);
  return {option.decorationSize.width() + 2 * kMargin,
          option.decorationSize.height() + kMaxLines * metrics.height() + 3 * kMargin};
}

}  // namespace tapestra::app

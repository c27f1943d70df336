#pragma once
// How the gallery draws a tile: the thumbnail at the top, then one line each for the name, the
// title and the author of the metadata record, each elided on its own. The list view's own
// drawing of a text of several lines with wrapping off shows only the first of them.

#include <QStringList>
#include <QStyledItemDelegate>

namespace tapestra::app {

class GalleryTileDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // The lines drawn under the thumbnail, elided to `width` pixels of `metrics`: the name in the
  // middle (its ending tells the format), the others at their end.
  static QStringList lines(const QString& text, const QFontMetrics& metrics, int width);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace tapestra::app

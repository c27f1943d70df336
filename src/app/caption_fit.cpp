#include "app/caption_fit.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionButton>

namespace tapestra::app {

int captionRoom(const QCheckBox& box) {
  QStyleOptionButton option;
  option.initFrom(&box);
  option.text = box.text();
  return box.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, &box).width();
}

void fitCaption(QCheckBox& box, int rightEdge) {
  if (rightEdge > box.x() + box.width()) box.resize(rightEdge - box.x(), box.height());
  const int room = captionRoom(box);
  QFont font = box.font();
  // Quarter pixels down to one pixel less per letter: the smallest step that makes it fit.
  for (int quarters = 0; quarters <= 4; ++quarters) {
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.25 * quarters);
    if (QFontMetrics(font).horizontalAdvance(box.text()) <= room) break;
  }
  box.setFont(font);
}

}  // namespace tapestra::app

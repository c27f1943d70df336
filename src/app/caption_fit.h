#pragma once
// Check-box captions that fit the narrow control panel. The panel was laid out for fonts and a
// check mark narrower than Linux's: "Stop@newPage" in a 12-pixel Courier face and the style's
// check mark need a few pixels more than its box leaves before the panel's edge.

class QCheckBox;

namespace tapestra::app {

// The room the style leaves the caption of `box` at its current size and font.
int captionRoom(const QCheckBox& box);

// Widens `box` to reach `rightEdge` (in its parent's coordinates), and when the caption is still
// wider than its room, sets the letters closer together, by at most one pixel each, until it
// fits. The font's face and size stay.
void fitCaption(QCheckBox& box, int rightEdge);

}  // namespace tapestra::app

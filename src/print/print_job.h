#pragma once
// The one-page print job of the print dialog's Print button, without the printer choice before
// it and the closing of the dialog after it.

#include "platform/bitmap.h"
#include "platform/geometry.h"
#include "print/print_device.h"
#include "print/print_size_model.h"

namespace tapestra::print {

// Where a picture of W x H device pixels goes on a printable area of `page`: enlarged to the
// page with `max` when strictly smaller in both directions, reduced to fit, centred with
// `center` (halves to even), the far edges truncated. W, H and their ratio are single
// precision; the arithmetic between them is extended. Raises PrintError (a zero height divides
// by zero).
Rect printRectangle(float W, float H, Size page, bool max, bool center);

// Starts the document, reads the pixel size from the model's pixel fields, computes the
// rectangle, draws the picture into it and ends the document (also when a step failed; the
// first error is then raised). Returns the rectangle drawn into.
Rect printPicture(PrintDevice& device, const Bitmap& picture, const PrintSizeModel& model);

}  // namespace tapestra::print

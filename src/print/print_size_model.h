#pragma once
// The print dialog's size model: the texts of its size fields and labels, the preview size and
// the remembered print size, with the dialog's event handlers. The window binds its controls to
// this class; every rule of the dialog lives here.
//
// A handler that fails raises PrintError and leaves exactly the steps it had done (nothing is
// rolled back); the window shows the message and the dialog stays usable.

#include <array>
#include <string>

#include "platform/geometry.h"
#include "platform/real48.h"

namespace tapestra::print {

// The last committed print width and height in inches, shared by every print dialog of the
// process and overwritten by each initialisation.
struct StoredSizes {
  Real48 widthInches;
  Real48 heightInches;
};
StoredSizes& sharedStoredSizes();

// The controls whose texts the model keeps.
enum class Field {
  WidthPixels,
  HeightPixels,
  WidthInches,
  HeightInches,
  ResolutionX,
  ResolutionY,
  WidthCentimetres,
  HeightCentimetres,
};

// The items of both resolution lists, and the text they start with (not one of the items).
inline constexpr std::array<const char*, 4> kResolutionItems = {"180", "360", "720", "1440"};
inline constexpr const char* kInitialResolution = "320";

class PrintSizeModel {
 public:
  // `picture` is the pixel size of the picture to print (the hidden image's size); `separator`
  // is the decimal separator of the user's locale.
  explicit PrintSizeModel(Size picture, std::string separator = ".",
                          StoredSizes& stored = sharedStoredSizes());

  const std::string& text(Field field) const { return texts_[index(field)]; }
  // Writes a text as the program or the user does: a changed text of the inch fields raises its
  // change event; the other fields raise none. A user's change of a resolution list is this
  // followed by resolutionXChanged / resolutionYChanged.
  void setText(Field field, std::string text);

  Size pictureSize() const { return picture_; }
  // The stretched preview (the dialog's preview); its top-left corner stays at 8,8 of the black
  // panel.
  Size previewSize() const { return preview_; }
  const std::string& separator() const { return separator_; }
  const StoredSizes& stored() const { return stored_; }

  bool maxChecked() const { return max_; }        // "Max"
  bool centerChecked() const { return center_; }  // "Center"
  bool sizeFieldsEnabled() const { return sizeFieldsEnabled_; }
  // The check boxes' states as a click leaves them; a click on "Max" is this and maxClicked.
  void setMaxChecked(bool checked) { max_ = checked; }
  void setCenterChecked(bool checked) { center_ = checked; }

  // Initialisation, also the Reset button: preview, pixel fields, inches, stored sizes, labels.
  void initialise();
  // Live check: text that is not a number is replaced by the size matching the pixel field.
  void widthInchesChanged();
  void heightInchesChanged();
  // Commit of the width / height, preserving the stored aspect ratio.
  void commitWidth();
  void commitHeight();
  // A carriage return (13) commits; the character is passed on.
  void widthKeyPressed(char key);
  void heightKeyPressed(char key);
  // The resolution lists follow each other; the pixel counts follow the resolution.
  void resolutionXChanged();
  void resolutionYChanged();
  void maxClicked();

 private:
  enum Axis { X = 0, Y = 1 };
  static std::size_t index(Field f) { return static_cast<std::size_t>(f); }
  void liveCheck(Axis axis);
  void commit(Axis axis);
  void updatePixels();
  void storeSizes();
  std::string centimetreText(Axis axis) const;
  void showCentimetres();
  // The inches that the pixel field gives at the chosen resolution, as text.
  std::string inchesFromPixelsText(Axis axis) const;
  long double inches(Axis axis) const;

  std::array<std::string, 8> texts_;
  Size picture_;
  Size preview_{249, 265};  // as designed, until the initialisation sizes it
  std::string separator_;
  StoredSizes& stored_;
  bool max_ = false;
  bool center_ = true;
  bool sizeFieldsEnabled_ = true;
  std::array<bool, 2> replacing_{};
};

}  // namespace tapestra::print

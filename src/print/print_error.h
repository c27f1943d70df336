#pragma once
// Every failure of the print dialog's handlers and of the print job. The messages are the ones
// the dialog shows in the application's error box.

#include <stdexcept>
#include <string>
#include <string_view>

namespace tapestra::print {

class PrintError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace messages {
inline constexpr const char* kDivisionByZero = "Fließkommadivision durch Null";
inline constexpr const char* kOverflow = "Überlauf bei Fließkommaoperation";
inline constexpr const char* kInvalidOperation = "Ungültige Gleitkommaoperation";
// The text that could not be read, filled in.
std::string notAnInteger(std::string_view text);
std::string notAFloat(std::string_view text);
}  // namespace messages

}  // namespace tapestra::print

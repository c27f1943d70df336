#pragma once
// The one error type of the GIF unit; its messages are fixed English texts.

#include <stdexcept>

namespace tapestra::gif {

class GIFException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tapestra::gif

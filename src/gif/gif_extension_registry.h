#pragma once
// The reader's choice of a class per extension block: registries by label and by application
// identifier, process-wide and built on first use (gif_extension_reader.cpp).

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "gif/gif_image.h"
#include "platform/stream.h"

namespace tapestra::gif {

// A "class reference" for the extension registries of the reader: creates an extension of the
// class and, for reading, tells which class the block at the stream really is.
struct GifExtensionClass {
  std::unique_ptr<GifExtension> (*Create)(GifSubImage* subImage);
  // The class that reads the block (itself, or a refinement); stream just after the label.
  const GifExtensionClass* (*ClassForReading)(Stream& stream);
};

class ExtensionRegistry {
 public:
  void Add(std::uint8_t label, const GifExtensionClass* cls);
  // Searches from the most recently registered entry backwards; null when absent.
  const GifExtensionClass* FindExtension(std::uint8_t label) const;

 private:
  std::vector<std::pair<std::uint8_t, const GifExtensionClass*>> entries_;
};

class AppExtensionRegistry {
 public:
  void Add(const GifApplicationRec& ident, const GifExtensionClass* cls);
  const GifExtensionClass* FindExtension(const GifApplicationRec& ident) const;

 private:
  std::vector<std::pair<GifApplicationRec, const GifExtensionClass*>> entries_;
};

ExtensionRegistry& ExtensionList();
AppExtensionRegistry& AppExtensionList();

}  // namespace tapestra::gif

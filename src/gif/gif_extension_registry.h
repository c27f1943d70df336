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
struct TGIFExtensionClass {
  std::unique_ptr<TGIFExtension> (*Create)(TGIFSubImage* subImage);
  // The class that reads the block (itself, or a refinement); stream just after the label.
  const TGIFExtensionClass* (*ClassForReading)(Stream& stream);
};

class TExtensionList {
 public:
  void Add(std::uint8_t label, const TGIFExtensionClass* cls);
  // Searches from the most recently registered entry backwards; null when absent.
  const TGIFExtensionClass* FindExtension(std::uint8_t label) const;

 private:
  std::vector<std::pair<std::uint8_t, const TGIFExtensionClass*>> entries_;
};

class TAppExtensionList {
 public:
  void Add(const TGIFApplicationRec& ident, const TGIFExtensionClass* cls);
  const TGIFExtensionClass* FindExtension(const TGIFApplicationRec& ident) const;

 private:
  std::vector<std::pair<TGIFApplicationRec, const TGIFExtensionClass*>> entries_;
};

TExtensionList& ExtensionList();
TAppExtensionList& AppExtensionList();

}  // namespace tapestra::gif

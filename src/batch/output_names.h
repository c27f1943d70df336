#pragma once
// Output names that two inputs could both write. Items with the same output base are caught
// when the inputs are collected; what remains are page files: "a.ans" writes a1001.gif as its
// page 1001, which is page 1 of "a1.ans". Such items are played one after the other, in input
// order, and a page whose name an earlier one wrote is not written.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "batch/inputs.h"

namespace tapestra::batch {

// Whether `dir` takes "A" and "a" for one name (vfat, exFAT, case-folding ext4); tried with a
// file made and removed there. False when it cannot be told.
bool foldsCase(const std::filesystem::path& dir);

// The name as the folder compares it: ASCII letters in lower case where it folds case.
std::string comparedName(const std::string& name, bool foldCase);

// Groups (of two or more, each in input order) of the items whose page files could share names:
// one item's base followed by digits not starting with 0 is another's base. Every other item is
// in no group.
std::vector<std::vector<std::size_t>> pageNameGroups(const std::vector<Item>& items, bool foldCase);

}  // namespace tapestra::batch

#pragma once
// The art files of a corpus folder for the benchmarks: its regular files one level deep but its
// notes (.md) and tables (.tsv), in name order, so that every run reads the same bytes. Empty
// when the folder is not there.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace tapestra::bench {

inline std::vector<std::filesystem::path> corpusFiles(const std::string& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return files;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    const std::string n = e.path().filename().string();
    if (e.is_regular_file() && !n.ends_with(".md") && !n.ends_with(".tsv"))
      files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace tapestra::bench

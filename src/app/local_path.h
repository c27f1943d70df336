#pragma once
// File names between Qt and the layers below, which take them as bytes in the local 8-bit
// encoding of the system.

#include <QDir>
#include <QFile>
#include <QString>
#include <string>

namespace tapestra::app {

inline std::string localPath(const QString& path) {
  return QFile::encodeName(path).toStdString();
}
inline QString fromLocal(const std::string& path) {
  return QFile::decodeName(path.c_str());
}

// A dialog opens on the folder it was left in, or on the current one the first time.
inline QString folderOrCurrent(const QString& folder) {
  return folder.isEmpty() ? QDir::currentPath() : folder;
}

}  // namespace tapestra::app

#pragma once
// File names between Qt and the layers below, which take them as bytes in the local 8-bit
// encoding of the system.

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

}  // namespace tapestra::app

#pragma once
// Text crosses between the core and Qt as UTF-8 on the core's side.
#include <QString>
#include <string>

inline QString ToQ(const std::string& text) { return QString::fromStdString(text); }
inline std::string FromQ(const QString& text) { return text.toStdString(); }

// Text between CString (UTF-8 bytes, CR LF line breaks inside the program) and Qt.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace layer {

QString toQt(std::string_view bytes);
std::string fromQt(const QString& text);

} // namespace layer

// Inside the layer: the resource table and the fonts and icons behind their handles.
#pragma once

#include "platform/resources.h"

#include <QString>

class QFont;
class QIcon;

namespace layer {

const DialogTemplate* FindTemplate(UINT id);
const std::vector<DialogTemplate>& DialogTemplates();
HFONT DialogFont(const char* face, int points, int weight);
const QFont* FontOf(HFONT font);
const QIcon* IconOf(HICON icon);
// The icon as the desktop's theme draws it under the resource's theme name, else its images;
// named so whenever the theme holds it, for a desktop that draws it by name itself.
QIcon ThemedIconOf(HICON icon);
// The program's title, the caption of its message boxes.
QString AppTitle();
// Qt's own texts in the language the program's texts are shown in, replacing those loaded
// before; none while they show as written.
void LoadToolkitTranslations();

} // namespace layer

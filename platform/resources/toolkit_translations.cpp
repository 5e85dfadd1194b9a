// Qt's own texts in the language of the program's: the line edits' menu (Undo, Cut, Select
// All), the names of keys in shortcuts (Strg+Z), from Qt's catalogs (qtbase_LANGUAGE.qm,
// Debian's qt6-translations-l10n). Without them Qt's texts stay English; the rest of the
// program is translated all the same.
#include "common/translation.h"
#include "platform/resources/resource_lookup.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace layer {

void LoadToolkitTranslations() {
    static QPointer<QTranslator> loaded;
    if (loaded) {
        QCoreApplication::removeTranslator(loaded);
        delete loaded.data();
    }
    const std::string language = TranslationLanguage();
    if (language.empty() || !qApp)
        return;
    auto* translator = new QTranslator(qApp);
    // "qtbase_pt_BR" falls back on "qtbase_pt" by itself.
    if (translator->load(QStringLiteral("qtbase_") + QString::fromStdString(language),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
        loaded = translator;
    } else {
        delete translator;
    }
}

} // namespace layer

#include "platform/resources/resource_lookup.h"

#include "common/translation.h"
#include "platform/app.h"
#include "platform/text/qt_text.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QIconEngine>
#include <QPixmap>

#include <cmath>
#include <string>
#include <utility>

namespace {

const ResourceTable* g_table = nullptr;

const ResourceTable& Table() {
    static const ResourceTable none;
    return g_table ? *g_table : none;
}

struct IconEntry {
    UINT id;
    QIcon icon;
    QString themeName;
};

std::vector<IconEntry>& Icons() {
    static std::vector<IconEntry> loaded;
    return loaded;
}

struct FontEntry {
    std::string face;
    int points;
    int weight;
    QFont font;
};

std::vector<FontEntry>& Fonts() {
    static std::vector<FontEntry> made;
    return made;
}

// Handles are 1-based indexes into the tables, so that null stays "none".
template <class Handle> Handle HandleFor(std::size_t index) {
    return reinterpret_cast<Handle>(static_cast<std::uintptr_t>(index + 1));
}
template <class Handle> std::size_t IndexOf(Handle handle) {
    return static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(handle)) - 1;
}

// The program's own images under the name of the icon the theme holds: Qt here cannot draw
// that one (an SVG without Qt's SVG plugin, or an icon cache written before the icon came),
// but a desktop that takes the name draws it itself.
class NamedIcon : public QIconEngine {
public:
    NamedIcon(QString name, QIcon images) : m_name(std::move(name)), m_images(std::move(images)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        m_images.paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return m_images.pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return m_images.actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return m_images.availableSizes(mode, state);
    }
    QString iconName() override { return m_name; }
    QIconEngine* clone() const override { return new NamedIcon(m_name, m_images); }

private:
    QString m_name;
    QIcon m_images;
};

// Whether the current icon theme or hicolor, which every theme falls back on, holds an
// application icon of this name, in any size and format.
bool ThemeHolds(const QString& name) {
    const QStringList themes = {QIcon::themeName(), QStringLiteral("hicolor")};
    const QStringList formats = {QStringLiteral(".png"), QStringLiteral(".svg"),
                                 QStringLiteral(".svgz"), QStringLiteral(".xpm")};
    for (const QString& path : QIcon::themeSearchPaths())
        for (const QString& theme : themes) {
            const QDir folder(path + u'/' + theme);
            for (const QString& size : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                for (const QString& format : formats)
                    if (QFileInfo::exists(
                            folder.filePath(size + QStringLiteral("/apps/") + name + format)))
                        return true;
        }
    return false;
}

} // namespace

void AfxSetResourceTable(const ResourceTable& resources) {
    g_table = &resources;
    Icons().clear();
}

BOOL LoadString(UINT nID, CString& text) {
    for (const StringResource& entry : Table().strings)
        if (entry.id == nID) {
            text = entry.text;
            return TRUE;
        }
    return FALSE;
}

HICON LoadIcon(UINT nIDResource) {
    // Loaded once per resource; later loads share the handle.
    for (std::size_t i = 0; i < Icons().size(); ++i)
        if (Icons()[i].id == nIDResource)
            return HandleFor<HICON>(i);
    for (const IconResource& resource : Table().icons) {
        if (resource.id != nIDResource)
            continue;
        QIcon icon;
        for (const char* const* image : resource.images)
            icon.addPixmap(QPixmap(image));
        Icons().push_back({nIDResource, icon,
                           resource.themeName ? QString::fromUtf8(resource.themeName) : QString()});
        return HandleFor<HICON>(Icons().size() - 1);
    }
    return nullptr;
}

namespace layer {

const DialogTemplate* FindTemplate(UINT id) {
    // The layout for the language the texts are shown in ("pt" also serves "pt_BR"), else the
    // one for every language.
    const std::string language = TranslationLanguage();
    const std::string base = language.substr(0, language.find('_'));
    const DialogTemplate* general = nullptr;
    const DialogTemplate* forBase = nullptr;
    for (const DialogTemplate& dialog : Table().dialogs) {
        if (dialog.id != id)
            continue;
        if (!dialog.language) {
            general = general ? general : &dialog;
        } else if (language == dialog.language) {
            return &dialog;
        } else if (base == dialog.language) {
            forBase = &dialog;
        }
    }
    return forBase ? forBase : general;
}

const std::vector<DialogTemplate>& DialogTemplates() {
    return Table().dialogs;
}

const QIcon* IconOf(HICON icon) {
    std::size_t index = IndexOf(icon);
    return icon && index < Icons().size() ? &Icons()[index].icon : nullptr;
}

QIcon ThemedIconOf(HICON icon) {
    const QIcon* images = IconOf(icon);
    if (!images)
        return QIcon();
    const QString& name = Icons()[IndexOf(icon)].themeName;
    if (name.isEmpty())
        return *images;
    // Looked up each time: the theme, or the installation, may have changed meanwhile.
    const QIcon themed = QIcon::fromTheme(name, *images);
    if (themed.name().isEmpty() && ThemeHolds(name))
        return QIcon(new NamedIcon(name, *images));
    return themed;
}

HFONT DialogFont(const char* face, int points, int weight) {
    std::string name = face ? face : "";
    for (std::size_t i = 0; i < Fonts().size(); ++i)
        if (Fonts()[i].face == name && Fonts()[i].points == points && Fonts()[i].weight == weight)
            return HandleFor<HFONT>(i);
    // The templates name a Windows font that Linux lacks; Liberation Sans has its metrics.
    QFont font(name == "MS Sans Serif" || name == "MS Shell Dlg" ? QStringLiteral("Liberation Sans")
                                                                 : ToQt(name));
    font.setPixelSize(static_cast<int>(std::lround(points * 96 / 72.0))); // points at 96 dpi
    font.setWeight(weight >= FW_BOLD ? QFont::Bold : QFont::Normal);
    Fonts().push_back({name, points, weight, font});
    return HandleFor<HFONT>(Fonts().size() - 1);
}

const QFont* FontOf(HFONT font) {
    std::size_t index = IndexOf(font);
    return font && index < Fonts().size() ? &Fonts()[index].font : nullptr;
}

QString AppTitle() {
    CWinApp* app = AfxGetApp();
    return app ? ToQt(app->m_pszAppName.Str()) : QString();
}

} // namespace layer

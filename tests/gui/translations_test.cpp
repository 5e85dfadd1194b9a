// Every window of the program in every language it ships, as a user meets it: each text
// translated, from the catalog, and never clipped. Each text is measured with the font the
// layer gives the control, against the control's own rectangle in pixels: a button's label
// within its frame, a check box's beside its box, a static text wrapped at word boundaries in
// as many lines as its height holds.
#include "gui_fixture.h"
#include "modal_steps.h"

#include "common/project.h"
#include "common/translation.h"
#include "platform/controls/controls.h"
#include "platform/resources.h"
#include "res/resources.h"
#include "strength/strength.h"
#include "ui/command_notice.h"
#include "ui/own_key.h"

#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTextLayout>

#include <map>
#include <set>
#include <sstream>

namespace {

std::vector<std::string> ShippedLanguages() {
    std::vector<std::string> languages;
    std::stringstream list(HUSHPAD_TESTS_LANGUAGES);
    for (std::string language; std::getline(list, language, ',');)
        languages.push_back(language);
    return languages;
}

// The text as drawn: each & that marks a shortcut letter taken out (&& is one &), and the
// marked letter, or 0.
struct Marked {
    QString shown;
    QChar mnemonic;
};
Marked WithoutMarks(const QString& text) {
    Marked marked;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != u'&' && marked.mnemonic.isNull())
                marked.mnemonic = text[i].toLower();
        }
        marked.shown += text[i];
    }
    return marked;
}

std::string Pixels(int width, int height) {
    return std::to_string(width) + " x " + std::to_string(height) + " px";
}

// Why a text would not be seen whole in a static text of this size, or empty: laid out at
// word boundaries, no line may be wider than the control, nor the lines taller.
std::string StaticMisfit(const QString& text, const QFont& font, QSize size) {
    QTextLayout layout(WithoutMarks(text).shown, font);
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    const int lineHeight = QFontMetrics(font).height();
    int lines = 0;
    qreal widest = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(size.width());
        widest = std::max(widest, line.naturalTextWidth());
        ++lines;
    }
    layout.endLayout();
    if (widest > size.width())
        return "a word is " + std::to_string(int(std::ceil(widest))) + " px wide, the text " +
               std::to_string(size.width()) + " px";
    if (lines * lineHeight > size.height())
        return std::to_string(lines) + " lines of " + std::to_string(lineHeight) +
               " px, the text " + std::to_string(size.height()) + " px high";
    return {};
}

// Why the control's text would not be seen whole, or empty.
std::string Misfit(QWidget* control) {
    const QFontMetrics metrics(control->font());
    if (auto* box = dynamic_cast<CheckBoxWidget*>(control)) {
        const int width = metrics.horizontalAdvance(WithoutMarks(box->text()).shown);
        // The focus cue frames the text with 2 px on either side.
        const QRect label = box->LabelRect();
        if (width + 2 * 2 > label.width())
            return "a label of " + std::to_string(width) + " px beside the box, room for " +
                   std::to_string(label.width() - 2 * 2) + " px";
        return {};
    }
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        // Inside the frame, with two pixels of air on each side.
        const QRect inside = button->style()
                                 ->subElementRect(QStyle::SE_PushButtonContents, &option, button)
                                 .adjusted(2, 2, -2, -2);
        const int width = metrics.horizontalAdvance(WithoutMarks(button->text()).shown);
        if (width > inside.width() || metrics.height() > inside.height())
            return "a label of " + Pixels(width, metrics.height()) + ", room for " +
                   Pixels(inside.width(), inside.height());
        return {};
    }
    if (auto* text = dynamic_cast<StaticTextWidget*>(control))
        return StaticMisfit(text->text(), text->font(), text->size());
    return {};
}

QString TextOf(QWidget* control) {
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        return button->text();
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text();
    return {};
}

// What a user saw in one place: a window's caption, a control's text, a menu's item.
struct Seen {
    std::string text;
    std::string misfit;
};

// Goes through every window of the program, as a user does, and notes every text where it
// stands; the places are named the same in every language.
class Walk {
public:
    std::map<std::string, Seen> seen;
    std::vector<std::string> problems;

    void Note(const std::string& where, const QString& text, const std::string& misfit = {}) {
        seen[where] = {text.toStdString(), misfit};
        if (!misfit.empty())
            problems.push_back(where + " \"" + text.toStdString() + "\": " + misfit);
    }

    // The caption and each control's text of a window; two controls of a window never share a
    // shortcut letter.
    void Window(const std::string& name, HWND hwnd) {
        QWidget* window = AfxWidgetOf(hwnd);
        Note(name + " caption", window->windowTitle());
        std::map<QChar, std::string> letters;
        int index = 0;
        for (QWidget* control : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const std::string where = name + " #" + std::to_string(index++);
            const QString text = TextOf(control);
            if (!control->isVisibleTo(window) || text.isEmpty())
                continue;
            Note(where, text, Misfit(control));
            const QChar letter = WithoutMarks(text).mnemonic;
            if (letter.isNull())
                continue;
            if (letters.count(letter))
                problems.push_back(where + " \"" + text.toStdString() + "\": shortcut letter " +
                                   QString(letter).toStdString() + " also " + letters[letter]);
            letters[letter] = where;
        }
    }

    // Each text the control may show, set in turn: texts the program makes as it goes.
    void Texts(const std::string& name, CWnd* control, const std::vector<CString>& texts) {
        QWidget* widget = AfxWidgetOf(control->m_hWnd);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            control->SetWindowText(texts[i]);
            const QString text = TextOf(widget);
            Note(name + " " + std::to_string(i), text, Misfit(widget));
        }
    }

    void Menu(const std::string& name, const std::vector<QString>& items) {
        std::map<QChar, std::string> letters;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const std::string where = name + " " + std::to_string(i);
            Note(where, items[i]);
            const QChar letter = WithoutMarks(items[i]).mnemonic;
            if (!letter.isNull() && letters.count(letter))
                problems.push_back(where + ": shortcut letter " + QString(letter).toStdString() +
                                   " also " + letters[letter]);
            if (!letter.isNull())
                letters[letter] = where;
        }
    }

    void MessageBox(const std::string& name, const ModalInfo& info) {
        QMessageBox* box = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* shown = qobject_cast<QMessageBox*>(widget);
                shown && shown->text().toStdString() == info.text)
                box = shown;
        ASSERT_NE(box, nullptr) << name;
        Note(name + " caption", box->windowTitle());
        Note(name + " text", box->text());
        for (QAbstractButton* button : box->buttons())
            Note(name + " button " + std::to_string(box->standardButton(button)), button->text(),
                 Misfit(button));
    }
};

std::vector<QString> PopupItems(const PopupMenuInfo& menu) {
    std::vector<QString> items;
    for (const PopupMenuItem& item : menu.items)
        if (item.id)
            items.push_back(QString::fromStdString(item.text));
    return items;
}

// The lines under the key in Change Key, for keys of every kind: each unit of time, once and
// many times over, for a weak key and a strong one, and the shipped key.
std::vector<CString> StrengthLines() {
    constexpr double MINUTE = 60, HOUR = 3600, DAY = 86400, YEAR = 365.25 * DAY;
    std::vector<CString> lines;
    strength::KeyStrength shipped;
    shipped.shipped = true;
    lines.emplace_back(strength::StrengthLine(shipped));
    for (const double seconds : {0.5, 1.0, 59.0, MINUTE, 59 * MINUTE, HOUR, 23 * HOUR, DAY,
                                 29 * DAY, YEAR / 12, 11 * YEAR / 12, YEAR, 99 * YEAR}) {
        strength::KeyStrength weak;
        weak.bits = 49;
        weak.attackerSeconds = seconds;
        lines.emplace_back(strength::StrengthLine(weak));
    }
    for (const double seconds : {3.5 * YEAR, 99 * YEAR, 1e20}) {
        strength::KeyStrength strong;
        strong.bits = 127;
        strong.attackerSeconds = seconds;
        lines.emplace_back(strength::StrengthLine(strong));
    }
    return lines;
}

// What Recipients says of the user's own key in every state, with the longest reasons the
// keyring and the key's parser give.
std::vector<CString> IdentityStatuses(const KeptIdentity& realOne) {
    std::vector<CString> statuses{DescribeKeptIdentity(realOne)};
    KeptIdentity kept;
    kept.state = KeptIdentity::State::Kept;
    kept.publicKey = seal::FormatRecipient(seal::Identity::Generate().PublicKey());
    statuses.push_back(DescribeKeptIdentity(kept));
    kept.state = KeptIdentity::State::None;
    statuses.push_back(DescribeKeptIdentity(kept));
    kept.state = KeptIdentity::State::NotAnIdentity;
    for (const std::string& notAKey :
         {kept.publicKey, std::string("age-secret-key-1qqqq"), std::string("AGE-PLUGIN-X-1QQ")}) {
        kept.strReason = CString(seal::ParseIdentity(notAKey).problem);
        statuses.push_back(DescribeKeptIdentity(kept));
    }
    kept.state = KeptIdentity::State::Unreachable;
    kept.strReason = Tr("the keyring did not give the identity, although it holds it: it may have "
                        "been locked again");
    statuses.push_back(DescribeKeptIdentity(kept));
    // Where the desktop has no session bus to start the keyring on, GLib says why in words of
    // its own, which the reason quotes.
    kept.strReason = std::string(Tr("the keyring could not be reached")) +
                     " (\"Failed to execute child process “dbus-launch” (No such file or "
                     "directory)\")";
    statuses.push_back(DescribeKeptIdentity(kept));
    return statuses;
}

class TranslationsTest : public GuiTest {
public:
    void TearDown() override {
        AfxSetPopupMenuHandler(nullptr);
        GuiTest::TearDown();
        AfxUseLanguage("");
    }

    // Every window, dialog, menu and message of the program in the language, as its user sees
    // them.
    Walk WalkThrough(const std::string& language) {
        AfxUseLanguage(language);
        Walk walk;
        WriteSettings("");
        Start();
        walk.Window("main", m_windowHandle);
        walk.Note("main text box", TextBox()->accessibleName());

        AfxSetPopupMenuHandler([&walk](const PopupMenuInfo& menu) -> UINT {
            walk.Menu(menu.systemMenu ? "system menu" : "tray menu", PopupItems(menu));
            return 0;
        });
        const std::vector<TrayIconInfo> icons = AfxTrayIcons();
        if (!icons.empty())
            AfxTrayEvent(icons.front().hwnd, icons.front().id, TrayEvent::MenuRequest);
        QTest::keyClick(Widget(IDC_QUICKHELP), Qt::Key_F10, Qt::ShiftModifier);
        QCoreApplication::processEvents();
        AfxSetPopupMenuHandler(nullptr);

        // The text box's own menu, from the Menu key.
        TextBox()->setFocus();
        QTest::keyClick(TextBox(), Qt::Key_Menu);
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            std::vector<QString> items;
            for (QAction* action : menu->actions())
                if (!action->isSeparator())
                    items.push_back(action->text().section(u'\t', 0, 0));
            walk.Menu("text box menu", items);
            menu->close();
        }

        ModalSteps quickHelp({[&](const ModalInfo& info) {
            walk.Window("Quick Help", info.hwnd);
            Press(info, IDOK);
        }});
        Click(IDC_QUICKHELP);

        ModalSteps keyFlow({
            [&](const ModalInfo& info) {
                walk.Window("key help", info.hwnd);
                Press(info, IDOK);
            },
            [&](const ModalInfo& editor) {
                walk.Window("Change Key", editor.hwnd);
                Press(editor, IDC_STRONG);
                walk.Window("Change Key sealing", editor.hwnd);
                walk.Texts("strength line", Dialog(editor)->GetDlgItem(IDC_KEYSTRENGTH),
                           StrengthLines());
                Press(editor, IDC_RECIPIENTS);
                // A key too short, and a weak one for sealing: the editor's two kinds of
                // message.
                TypeKey(editor, "x");
                Press(editor, IDC_KEYOK);
                TypeKey(editor, "weak key");
                Press(editor, IDC_KEYOK);
                Press(editor, IDCANCEL);
            },
            [&](const ModalInfo& recipients) {
                walk.Window("Recipients", recipients.hwnd);
                walk.Texts("identity status", Dialog(recipients)->GetDlgItem(IDC_IDENTITYSTATUS),
                           IdentityStatuses(ReadKeptIdentity()));
                Press(recipients, IDC_ADDRECIPIENT);
                Press(recipients, IDC_IMPORTIDENTITY);
                Press(recipients, IDOK);
            },
            [&](const ModalInfo& add) {
                walk.Window("Add Recipient", add.hwnd);
                Press(add, IDCANCEL);
            },
            [&](const ModalInfo& import) {
                walk.Window("Import", import.hwnd);
                Press(import, IDCANCEL);
            },
            [&](const ModalInfo& info) {
                walk.MessageBox("short key", info);
                AfxEndModal(IDOK);
            },
            [&](const ModalInfo& info) {
                walk.MessageBox("weak key", info);
                AfxEndModal(IDNO);
            },
        });
        Click(IDC_KEY);
        EXPECT_TRUE(keyFlow.AllTaken()) << language;

        ModalSteps about({[&](const ModalInfo& info) {
            walk.Window("About", info.hwnd);
            Press(info, IDOK);
        }});
        Click(IDC_ABOUT);
        return walk;
    }
};

// Texts a language writes as English does.
const std::set<std::pair<std::string, std::string>> SAME_AS_ENGLISH = {
    {"de", "OK"}, {"de", "Text"}, {"de", "&Name:"}, {"fr", "OK"}, {"es", "&No"},
};

bool SameAsEnglish(const std::string& language, const std::string& text) {
    // The program's name, and its version line where a language says "Version" too.
    if (text == "Hushpad!" || text == "Hushpad! Version " HUSHPAD_VERSION)
        return true;
    return SAME_AS_ENGLISH.count({language, text}) > 0;
}

} // namespace

TEST_F(TranslationsTest, EveryTextFitsItsControlInEveryLanguage) {
    std::vector<std::string> languages = ShippedLanguages();
    languages.insert(languages.begin(), "");
    for (const std::string& language : languages) {
        SCOPED_TRACE(language.empty() ? "English" : language);
        const Walk walk = WalkThrough(language);
        for (const std::string& problem : walk.problems)
            ADD_FAILURE() << problem;
        m_window->DestroyWindow();
        Closed();
    }
}

TEST_F(TranslationsTest, EveryTextIsTranslatedInEveryShippedLanguage) {
    const Walk english = WalkThrough("");
    m_window->DestroyWindow();
    Closed();
    for (const std::string& language : ShippedLanguages()) {
        SCOPED_TRACE(language);
        const Walk walk = WalkThrough(language);
        EXPECT_EQ(TranslationLanguage(), language) << "the catalog in use";
        for (const auto& [where, seen] : english.seen) {
            const auto translated = walk.seen.find(where);
            if (translated == walk.seen.end()) {
                ADD_FAILURE() << where << " \"" << seen.text << "\" is not shown";
                continue;
            }
            if (translated->second.text == seen.text && !SameAsEnglish(language, seen.text))
                ADD_FAILURE() << where << " \"" << seen.text << "\" is not translated";
        }
        m_window->DestroyWindow();
        Closed();
    }
}

// A layout for a language lays out the very dialog it stands for: the same controls, in the same
// order, with the same identifiers, texts and styles; only places and sizes differ.
TEST(LanguageLayouts, HoldTheControlsOfTheDialogTheyLayOut) {
    const std::vector<DialogTemplate>& dialogs = HushpadResources().dialogs;
    const std::vector<std::string> shipped = ShippedLanguages();
    int layouts = 0;
    for (const DialogTemplate& layout : dialogs) {
        if (!layout.language)
            continue;
        ++layouts;
        SCOPED_TRACE(std::string(layout.language) + " " + std::to_string(layout.id));
        EXPECT_NE(std::find(shipped.begin(), shipped.end(), layout.language), shipped.end())
            << "a layout for a language that is not shipped";
        const auto general = std::find_if(dialogs.begin(), dialogs.end(), [&](const auto& d) {
            return d.id == layout.id && !d.language;
        });
        ASSERT_NE(general, dialogs.end());
        EXPECT_STREQ(layout.caption, general->caption);
        EXPECT_EQ(layout.style, general->style);
        EXPECT_STREQ(layout.fontFace, general->fontFace);
        ASSERT_EQ(layout.controls.size(), general->controls.size());
        for (std::size_t i = 0; i < layout.controls.size(); ++i) {
            const ControlTemplate& control = layout.controls[i];
            const ControlTemplate& original = general->controls[i];
            EXPECT_STREQ(control.className, original.className) << i;
            EXPECT_EQ(control.id, original.id) << i;
            EXPECT_STREQ(control.text, original.text) << i;
            EXPECT_EQ(control.style, original.style) << i;
            EXPECT_EQ(control.icon, original.icon) << i;
        }
    }
    EXPECT_GT(layouts, 0);
}

// A region's language takes its language's layout (de_AT the German one, through the German
// catalog), and a language without a catalog the general one.
TEST_F(TranslationsTest, TheWindowTakesTheLayoutOfTheLanguageItsTextsAreShownIn) {
    const struct {
        const char* language;
        int keyButtonUnits;
    } cases[] = {{"", 32}, {"de", 38}, {"de_AT", 38}, {"fr", 32}, {"pt", 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        AfxUseLanguage(c.language);
        Start();
        EXPECT_EQ(Widget(IDC_KEY)->width(), DialogRect({0, 0, c.keyButtonUnits, 0}).width());
        m_window->DestroyWindow();
        Closed();
    }
}

// Texts with a number say it as the language does: its separator of thousands, and the form of
// the words for one and for many.
TEST_F(TranslationsTest, NumbersTakeTheLanguagesSeparatorsAndPlurals) {
    strength::KeyStrength weak;
    weak.bits = 31.7;
    weak.attackerSeconds = 214;
    const struct {
        const char* language;
        const char* many;
        const char* one;
        const char* strengthLine;
    } cases[] = {
        {"", "Encrypted 1,234 characters", "Decrypted 1 character",
         "weak, 31 bits: 10,000 GPUs guess it in 3 minutes"},
        {"de", "1.234 Zeichen verschlüsselt", "1 Zeichen entschlüsselt",
         "schwach, 31 Bit: 10.000 GPUs erraten ihn in 3 Minuten"},
        {"fr", "1\u202f234 caractères chiffrés", "1 caractère déchiffré",
         "faible, 31 bits\u00a0: 10\u202f000 GPU la devinent en 3 minutes"},
        {"es", "1.234 caracteres cifrados", "1 carácter descifrado",
         "débil, 31 bits: 10.000 GPU la adivinan en 3 minutos"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        AfxUseLanguage(c.language);
        EXPECT_EQ(DoneNotice(true, 1234, true).summary.Str(), c.many);
        EXPECT_EQ(DoneNotice(false, 1, true).summary.Str(), c.one);
        EXPECT_EQ(strength::StrengthLine(weak), c.strengthLine);
    }
}

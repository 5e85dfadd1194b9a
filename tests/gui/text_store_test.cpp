// The edit control's text store against a plain string: random inserts and removals, with
// line breaks among them, leave the same text and the same line starts, whether the text
// stays within one byte a unit, holds a few wider units aside, or widens on the way; bytes decoded
// straight into the store give what decoding them to a string and applying the line-break rule
// gives.
#include "platform/controls/text_store.h"
#include "platform/text/qt_text.h"

#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace {

std::vector<qsizetype> LineStartsOf(const QString& text) {
    std::vector<qsizetype> starts{0};
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == u'\n')
            starts.push_back(i + 1);
    return starts;
}

void ExpectSameText(const layer::TextStore& store, const QString& reference, int step) {
    ASSERT_EQ(store.Slice(0, store.Size()), reference) << "step " << step;
    const std::vector<qsizetype> starts = LineStartsOf(reference);
    ASSERT_EQ(store.LineCount(), qsizetype(starts.size())) << "step " << step;
    for (std::size_t line = 0; line < starts.size(); ++line) {
        ASSERT_EQ(store.LineStart(qsizetype(line)), starts[line]);
        ASSERT_EQ(store.LineOf(starts[line]), qsizetype(line));
    }
    for (qsizetype i = 0; i < reference.size(); i += 1 + reference.size() / 50)
        ASSERT_EQ(store.At(i), reference[i]) << "step " << step << " at " << i;
}

// What the store must hold for bytes: decoded as the layer decodes them everywhere, then the
// line-break rule applied to the string.
QString Expected(const std::string& bytes, layer::TextStore::Breaks breaks) {
    const QString decoded = layer::ToQt(bytes);
    QString text;
    for (qsizetype i = 0; i < decoded.size(); ++i) {
        const QChar c = decoded[i];
        if (c == u'\r' && breaks == layer::TextStore::Breaks::CrLf && i + 1 < decoded.size() &&
            decoded[i + 1] == u'\n') {
            text += u'\n';
            ++i;
        } else if (c == u'\r') {
            text += QChar(layer::LONE_CR);
        } else if (c == u'\n' && breaks == layer::TextStore::Breaks::CrLf) {
            text += QChar(layer::LONE_LF);
        } else {
            text += c;
        }
    }
    return text;
}

// A stretch's bytes the plain way: its characters as a string, each line break as told and each
// stand-in of a lone CR or LF as the character, converted as the layer converts any string (a
// half of a pair on its own is U+FFFD there, a stand-in of a byte that byte).
std::string ReferenceBytes(const QString& text, const QString& lineBreak) {
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            plain += c;
            plain += text[++i];
        } else if (c == u'\n') {
            plain += lineBreak;
        } else if (c == QChar(layer::LONE_CR)) {
            plain += u'\r';
        } else if (c == QChar(layer::LONE_LF)) {
            plain += u'\n';
        } else {
            plain += c;
        }
    }
    return layer::FromQt(plain);
}

// The store's bytes against the plain way's, for the whole text and for stretches that start and
// end anywhere: inside a pair, on either side of the gap or of a unit held aside.
void ExpectBytesAsReference(const layer::TextStore& store, const QString& reference,
                            std::mt19937& random, int step) {
    std::vector<std::pair<qsizetype, qsizetype>> cuts{{0, reference.size()}};
    for (int i = 0; i < 40; ++i) {
        const qsizetype start =
            std::uniform_int_distribution<qsizetype>(0, reference.size())(random);
        const qsizetype end =
            std::uniform_int_distribution<qsizetype>(start, reference.size())(random);
        cuts.emplace_back(start, std::min(end, start + 1 + qsizetype(random() % 64)));
        cuts.emplace_back(start, end);
    }
    for (const auto& [start, end] : cuts) {
        for (const char* lineBreak : {"\n", "\r\n"}) {
            ASSERT_EQ(
                store.Bytes(start, end, lineBreak),
                ReferenceBytes(reference.mid(start, end - start), QString::fromLatin1(lineBreak)))
                << "step " << step << ", from " << start << " to " << end;
        }
    }
}

// Whether the text reads back as itself, the plain way: where every half of a pair has its other
// half and no low half stands alone but a lone CR's stand-in. One byte a unit pairs a high half
// held aside only with a low one held aside, not with a lone CR's stand-in in a byte.
bool ReadsBackAsItself(const layer::TextStore& store, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate()) {
            if (i + 1 == text.size() || !text[i + 1].isLowSurrogate() ||
                (!store.IsWide() && text[i + 1] == QChar(layer::LONE_CR)))
                return false;
            ++i;
        } else if (text[i].isLowSurrogate() && text[i] != QChar(layer::LONE_CR)) {
            return false;
        }
    }
    return true;
}

// Whether the store holds ASCII stretches of its own text (from anywhere: across the gap, a unit
// held aside or a line break) and some it may not, against its bytes the plain way.
void ExpectHoldsAsReference(const layer::TextStore& store, const QString& reference,
                            std::mt19937& random, int step) {
    const std::string bytes = ReferenceBytes(reference, QStringLiteral("\r\n"));
    std::vector<std::string> parts{"x", "zz", "word word", "\x7f"};
    for (int i = 0; i < 30 && !reference.isEmpty(); ++i) {
        const qsizetype at = qsizetype(random() % std::size_t(reference.size()));
        std::string part;
        for (qsizetype j = at; j < reference.size() && part.size() < 1 + random() % 40; ++j) {
            const char16_t unit = reference[j].unicode();
            if (unit >= 0x80 || unit == u'\n' || unit == u'\r')
                break;
            part += char(unit);
        }
        if (!part.empty())
            parts.push_back(part);
    }
    for (const std::string& part : parts)
        ASSERT_EQ(store.HoldsAscii(part), bytes.find(part) != std::string::npos)
            << "step " << step << ": " << part;
}

// Rewrites the store where it lies and the reference the plain way, alike: each byte from '!' to
// '}' turned by its place in the text. The bytes the store gives are checked on the way: each unit
// below U+0080 as itself (a line break as LF), every other one as a byte of 0x80 or above (or, for
// a lone CR's stand-in, as a CR).
void RewriteBoth(layer::TextStore& store, QString& reference, int step) {
    const auto turned = [](unsigned char byte, qsizetype at) {
        return byte >= '!' && byte <= '}' ? char('!' + (byte - '!' + at) % 93) : char(byte);
    };
    qsizetype at = 0;
    bool given = true;
    store.RewriteAscii([&](char* bytes, std::size_t length) {
        for (std::size_t i = 0; i < length; ++i, ++at) {
            const char16_t unit = reference[at].unicode();
            const auto byte = static_cast<unsigned char>(bytes[i]);
            given =
                given && (unit < 0x80 ? byte == unit
                                      : byte >= 0x80 || (unit == layer::LONE_CR && byte == '\r'));
            bytes[i] = turned(byte, at);
        }
    });
    ASSERT_TRUE(given) << "step " << step;
    ASSERT_EQ(at, reference.size()) << "step " << step;
    for (qsizetype i = 0; i < reference.size(); ++i)
        if (reference[i].unicode() < 0x80)
            reference[i] = QChar(turned(static_cast<unsigned char>(reference[i].unicode()), i));
}

// Random bytes from pieces of line breaks, Latin-1 and wider UTF-8, and bytes that are no UTF-8
// at all (a cut sequence, a stray continuation, 0xFF); first a few fixed ones.
std::vector<std::string> ByteCases() {
    const std::string pieces[] = {"a",
                                  "\r",
                                  "\n",
                                  "\r\n",
                                  "\xc3\xa9",
                                  "\xe4\xb8\xad",
                                  "\xf0\x9f\x98\x80",
                                  "\xff",
                                  "\x80",
                                  "\xe4\xb8",
                                  std::string(1, '\0'),
                                  "\xef\xbb\xbf",
                                  "\xe2\x80\xa8"};
    std::vector<std::string> cases{"", "plain", "caf\xc3\xa9\r\n\xc3\xbf", "\r\r\n\n", "\r"};
    std::mt19937 random(7);
    for (int i = 0; i < 400; ++i) {
        std::string bytes;
        const int count = int(random() % 12);
        for (int piece = 0; piece < count; ++piece)
            bytes += pieces[random() % std::size(pieces)];
        cases.push_back(bytes);
    }
    return cases;
}

struct EditRun {
    const char* name;
    layer::TextStore::GapAt gap;
    // Pieces above U+00FF among the edits: none, single ones (held aside in a text of one
    // byte a unit), or also a long one (which widens the store).
    enum class Wide { None, Few, Many } wide;
};

class TextStoreEdits : public ::testing::TestWithParam<EditRun> {};

} // namespace

TEST_P(TextStoreEdits, EditsAnywhereKeepTextAndLineStarts) {
    const EditRun run = GetParam();
    std::mt19937 random(22);
    std::vector<QString> pieces{QStringLiteral("a"),
                                QStringLiteral("\n"),
                                QStringLiteral("word "),
                                QStringLiteral("two\nlines\n"),
                                QString(5000, u'x'),
                                QStringLiteral("caf\u00e9 \u00ff\u0001"),
                                QString(QChar(layer::LONE_CR)) + u'\n'};
    std::vector<QString> widePieces;
    if (run.wide != EditRun::Wide::None)
        widePieces = {QStringLiteral("\u4e2d"), QString(QChar(layer::LONE_LF)),
                      QStringLiteral("\U0001F600"), QStringLiteral("\u0081"),
                      QString(QChar(0xD83D)), QString(QChar(0xDCE9)),
                      // U+1F00D, whose second half is a lone CR's stand-in
                      QString(QChar(0xD83C)) + QChar(layer::LONE_CR)};
    if (run.wide == EditRun::Wide::Many)
        widePieces.push_back(QString(300, QChar(0x4e2d)));
    const unsigned wideOneIn = run.wide == EditRun::Wide::Few ? 20 : 3;
    layer::TextStore store;
    QString reference = QStringLiteral("start\nof the text");
    store.AssignBytes(reference.toStdString(), layer::TextStore::Breaks::Lf, run.gap);
    EXPECT_FALSE(store.IsWide());
    for (int step = 0; step < 3000; ++step) {
        const qsizetype at = std::uniform_int_distribution<qsizetype>(0, reference.size())(random);
        if (random() % 3 == 0) {
            const qsizetype size = std::uniform_int_distribution<qsizetype>(
                0, std::min<qsizetype>(reference.size() - at, 300))(random);
            store.Remove(at, size);
            reference.remove(at, size);
        } else if (random() % 5 == 0) {
            // A stretch kept apart, as undo keeps it, and put back somewhere else.
            const qsizetype size = std::uniform_int_distribution<qsizetype>(
                0, std::min<qsizetype>(reference.size() - at, 300))(random);
            const layer::TextStore::Piece piece = store.Copy(at, at + size);
            ASSERT_EQ(piece.Size(), size);
            const QString moved = reference.mid(at, size);
            store.Remove(at, size);
            reference.remove(at, size);
            const qsizetype to =
                std::uniform_int_distribution<qsizetype>(0, reference.size())(random);
            store.Insert(to, piece);
            reference.insert(to, moved);
        } else {
            const bool wide = !widePieces.empty() && random() % wideOneIn == 0;
            const std::vector<QString>& from = wide ? widePieces : pieces;
            const QString& piece = from[random() % std::size(from)];
            store.Insert(at, piece);
            reference.insert(at, piece);
        }
        ASSERT_EQ(store.Size(), reference.size()) << "step " << step;
        if (step % 100 == 0 || step > 2990) {
            ExpectSameText(store, reference, step);
            ExpectBytesAsReference(store, reference, random, step);
            ExpectHoldsAsReference(store, reference, random, step);
            ASSERT_EQ(store.ReadsBackAsItself(), ReadsBackAsItself(store, reference))
                << "step " << step;
            RewriteBoth(store, reference, step);
            ExpectSameText(store, reference, step);
        }
    }
    EXPECT_EQ(store.IsWide(), run.wide == EditRun::Wide::Many);
    if (run.wide == EditRun::Wide::Few) {
        EXPECT_TRUE(std::any_of(reference.begin(), reference.end(), [](QChar c) {
            return c.unicode() >= 0x100;
        })) << "no unit was held aside at the end";
    }
    // A slice across the gap, and one clamped at the end.
    store.Insert(3, QStringLiteral("GAP"));
    reference.insert(3, QStringLiteral("GAP"));
    EXPECT_EQ(store.Slice(1, 6), reference.mid(1, 6));
    EXPECT_EQ(store.Slice(reference.size() - 2, 10), reference.right(2));
    // Its copy's bytes decode to the text exactly where the reference says so.
    const std::string copied = store.Bytes(0, store.Size(), "\n");
    EXPECT_EQ(store.IsDecodingOf(copied, layer::TextStore::Breaks::Lf),
              Expected(copied, layer::TextStore::Breaks::Lf) == reference);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, TextStoreEdits,
    ::testing::Values(EditRun{"GapAtStart", layer::TextStore::GapAt::Start, EditRun::Wide::None},
                      EditRun{"GapAtEnd", layer::TextStore::GapAt::End, EditRun::Wide::None},
                      EditRun{"HeldAside", layer::TextStore::GapAt::End, EditRun::Wide::Few},
                      EditRun{"Widening", layer::TextStore::GapAt::Start, EditRun::Wide::Many}),
    [](const auto& info) { return std::string(info.param.name); });

// A stretch kept apart goes back into any store as the same units, whichever way each holds
// them: one byte a unit, with units held aside, or UTF-16; and pieces joined before or after
// one another read as one.
TEST(TextStore, PiecesKeptApartGoBackIntoAnyStore) {
    enum class Kind { Narrow, Aside, Wide };
    // "<", the kind's own text, ">".
    const auto make = [](layer::TextStore& store, Kind kind) {
        QString text;
        switch (kind) {
        case Kind::Narrow:
            text = QStringLiteral("caf\u00e9\nline") + QChar(layer::LONE_CR) + u'\xff';
            store.Assign(text);
            break;
        case Kind::Aside:
            store.Assign(u"a b\nc");
            store.Insert(1, u"\u20ac");
            text = QStringLiteral("a\u20ac b\nc");
            break;
        case Kind::Wide:
            text = QString(400, QChar(0x4e2d)) + QStringLiteral("\n\U0001F600");
            store.Assign(text);
            break;
        }
        store.Insert(0, u"<");
        store.Insert(store.Size(), u">");
        EXPECT_EQ(store.IsWide(), kind == Kind::Wide);
        return u'<' + text + u'>';
    };
    for (Kind from : {Kind::Narrow, Kind::Aside, Kind::Wide}) {
        for (Kind into : {Kind::Narrow, Kind::Aside, Kind::Wide}) {
            SCOPED_TRACE(::testing::Message() << int(from) << " into " << int(into));
            layer::TextStore source;
            const QString fromText = make(source, from);
            layer::TextStore target;
            const QString intoText = make(target, into);
            const layer::TextStore::Piece piece = source.Copy(1, source.Size() - 1);
            EXPECT_EQ(piece.Size(), fromText.size() - 2);
            target.Insert(1, piece);
            ExpectSameText(target, u'<' + fromText.mid(1, fromText.size() - 2) + intoText.mid(1),
                           0);
        }
    }
    layer::TextStore store;
    const QString text = make(store, Kind::Aside);
    layer::TextStore::Piece joined = store.Copy(0, 2);
    joined.Append(store.Copy(4, 6));
    joined.Prepend(store.Copy(7, 9));
    layer::TextStore target;
    target.Insert(0, joined);
    ExpectSameText(target, text.mid(7, 2) + text.left(2) + text.mid(4, 2), 0);
}

// A wide text's copy is made eight units at a time where no pair or line break is among them:
// units at the edges of each UTF-8 length, in every mix and at every place a stretch of eight
// can start, give the bytes the plain way does, also beside a pair, a lone half or a line break.
TEST(TextStore, BytesOfEveryLengthsEdgesEightAtATime) {
    const std::vector<char16_t> edges{0x01,   0x7F,   0x80,   0x7FF,  0x800,
                                      0xD7FF, 0xE000, 0xFFFD, 0xFFFF, u'a'};
    const std::vector<QString> rare{QStringLiteral("\n"), QStringLiteral("\U0001F600"),
                                    QString(QChar(0xDCE9)), QString(QChar(layer::LONE_CR))};
    std::mt19937 random(8);
    for (int round = 0; round < 200; ++round) {
        QString text;
        const int length = round % 50;
        for (int i = 0; i < length; ++i) {
            if (round % 2 == 1 && random() % 16 == 0)
                text += rare[random() % rare.size()];
            else
                text += QChar(edges[random() % edges.size()]);
        }
        // Widened by a long wide stretch, which goes again.
        layer::TextStore store;
        store.Insert(0, QString(300, QChar(0x4e2d)));
        store.Insert(300, text);
        store.Remove(0, 300);
        ASSERT_TRUE(store.IsWide());
        ASSERT_EQ(store.Slice(0, store.Size()), text);
        for (qsizetype start = 0; start <= std::min<qsizetype>(text.size(), 9); ++start) {
            ASSERT_EQ(store.Bytes(start, text.size(), "\r\n"),
                      ReferenceBytes(text.mid(start), QStringLiteral("\r\n")))
                << "round " << round << " from " << start;
        }
    }
}

// A text longer than the stretches HoldsAscii looks through at a time: a mark is found wherever
// it lies, across a stretch's end or the gap, in either width, and not where it is broken.
TEST(TextStore, HoldsAsciiFindsAMarkAnywhereInALongText) {
    const std::string mark = " AGE ENCRYPTED FILE-----";
    for (const bool wide : {false, true}) {
        for (const qsizetype at :
             {qsizetype{0}, qsizetype{65536 - 10}, qsizetype{131072 - 23}, qsizetype{200000}}) {
            SCOPED_TRACE(::testing::Message() << (wide ? "wide " : "narrow ") << at);
            QString text(300000, u'a');
            if (wide)
                text[text.size() - 1] = QChar(0x4e2d);
            text.replace(at, qsizetype(mark.size()), QString::fromStdString(mark));
            layer::TextStore store;
            store.Assign(text);
            EXPECT_EQ(store.IsWide(), wide);
            EXPECT_TRUE(store.HoldsAscii(mark));
            // The gap moved into the mark, and the mark broken by a character beyond ASCII.
            store.Insert(at + 5, u"");
            store.Remove(at + 5, 1);
            store.Insert(at + 5, u"E");
            EXPECT_TRUE(store.HoldsAscii(mark));
            store.Remove(at + 5, 1);
            store.Insert(at + 5, u"\u00c9");
            EXPECT_FALSE(store.HoldsAscii(mark));
        }
    }
}

TEST(TextStore, BytesDecodeAsTheLayerDecodesThemWithEachLineBreakRule) {
    using Breaks = layer::TextStore::Breaks;
    for (const std::string& bytes : ByteCases()) {
        for (Breaks breaks : {Breaks::CrLf, Breaks::Lf}) {
            for (auto gap : {layer::TextStore::GapAt::Start, layer::TextStore::GapAt::End}) {
                layer::TextStore store;
                store.AssignBytes(bytes, breaks, gap);
                const QString expected = Expected(bytes, breaks);
                SCOPED_TRACE(::testing::PrintToString(bytes));
                ExpectSameText(store, expected, 0);
                // A lone CR's stand-in fits one byte a unit too.
                const bool wide = std::any_of(expected.begin(), expected.end(), [](QChar c) {
                    return c.unicode() >= 0x100 && c.unicode() != layer::LONE_CR;
                });
                EXPECT_EQ(store.IsWide(), wide);
                // An edit right after lands where the gap was left, or anywhere else.
                store.Insert(gap == layer::TextStore::GapAt::Start ? 0 : store.Size(),
                             QStringLiteral("x\n"));
                ExpectSameText(store,
                               gap == layer::TextStore::GapAt::Start
                                   ? QStringLiteral("x\n") + expected
                                   : expected + QStringLiteral("x\n"),
                               1);
            }
        }
    }
}

// Whether bytes decode to exactly the store's text, against the reference decoding: for the bytes
// the store was given, for bytes with one piece more, with their last byte changed or cut off,
// and under the other line-break rule. And the store's own text as a copy puts it on the
// clipboard: it decodes to the store's text wherever the store says it reads back as itself.
TEST(TextStore, BytesDecodeToTheTextExactlyWhereTheReferenceSaysSo) {
    using Breaks = layer::TextStore::Breaks;
    for (const std::string& bytes : ByteCases()) {
        SCOPED_TRACE(::testing::PrintToString(bytes));
        for (Breaks breaks : {Breaks::CrLf, Breaks::Lf}) {
            layer::TextStore store;
            store.AssignBytes(bytes, breaks, layer::TextStore::GapAt::End);
            const QString text = Expected(bytes, breaks);
            std::vector<std::string> others{bytes, bytes + "a", bytes + "\xa9", bytes + "\n"};
            if (!bytes.empty()) {
                others.push_back(bytes.substr(0, bytes.size() - 1));
                others.push_back(bytes.substr(0, bytes.size() - 1) + char(bytes.back() ^ 1));
            }
            for (const std::string& other : others) {
                for (Breaks otherBreaks : {Breaks::CrLf, Breaks::Lf}) {
                    SCOPED_TRACE(::testing::PrintToString(other));
                    EXPECT_EQ(store.IsDecodingOf(other, otherBreaks),
                              Expected(other, otherBreaks) == text);
                }
            }
            const std::string copied = store.Bytes(0, store.Size(), "\n");
            EXPECT_EQ(store.IsDecodingOf(copied, Breaks::Lf), Expected(copied, Breaks::Lf) == text);
            if (store.ReadsBackAsItself()) {
                EXPECT_TRUE(store.IsDecodingOf(copied, Breaks::Lf));
            }
        }
    }
}

// The age format's parsers under arbitrary input: armor, header and payload, the passphrase
// stanza with a work factor kept small. Whatever the text and however it is cut into pieces,
// opening gives the same answer as opening it whole, never hands on plaintext of a text that
// does not open, and what the strict parsers take is exactly what the writers give back.
//
// Input: FLAGS CUTS[4] PASSPHRASE '\0' TEXT...
// FLAGS bit 0 also seals TEXT and opens it again. CUTS seeds the lengths of the pieces.
// Without a NUL the passphrase is empty.
#include "fuzz/checks.h"
#include "seal/age.h"
#include "seal/armor.h"
#include "seal/base64.h"
#include "seal/header.h"
#include "seal/payload.h"

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace {

using fuzz::Expect;

// Enough for scrypt to run, cheap enough for every input.
constexpr int FUZZ_MAX_WORK_FACTOR = 4;

std::size_t NextCut(std::minstd_rand& random, std::size_t left) {
    switch (random() % 3) {
    case 0:
        return std::min<std::size_t>(left, random() % 4);
    case 1:
        return std::min<std::size_t>(left, 60 + random() % 10);
    default:
        return std::min<std::size_t>(left, 1 + random() % (left + 1));
    }
}

seal::OpenedText OpenInPieces(std::string_view text, std::string_view passphrase,
                              std::minstd_rand& random) {
    seal::Opener opener{std::string(passphrase), FUZZ_MAX_WORK_FACTOR};
    seal::OpenedText result;
    result.opened = true;
    while (!text.empty() && result.opened) {
        const std::size_t size = NextCut(random, text.size());
        result.opened = opener.Read(text.substr(0, size), result.plaintext);
        text.remove_prefix(size);
    }
    result.opened = result.opened && opener.Finish(result.plaintext);
    if (!result.opened)
        result.failure = opener.Failure();
    return result;
}

// The armor as its writer would give it: LF line breaks, nothing around the block.
std::string WithoutLooseness(std::string_view text) {
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            lines += text[i];
    const std::size_t begin = lines.find(seal::ARMOR_BEGIN);
    const std::size_t end = lines.find(seal::ARMOR_END);
    if (begin == std::string::npos || end == std::string::npos)
        return {};
    return lines.substr(begin, end + seal::ARMOR_END.size() - begin) + "\n";
}

void CheckArmor(std::string_view text, std::minstd_rand& random) {
    seal::ArmorReader reader;
    std::string binary;
    bool taken = true;
    for (std::string_view rest = text; !rest.empty() && taken;) {
        const std::size_t size = NextCut(random, rest.size());
        taken = reader.Read(rest.substr(0, size), binary);
        rest.remove_prefix(size);
    }
    taken = taken && reader.Finish(binary);
    if (!taken)
        return;
    seal::ArmorWriter writer;
    std::string again;
    writer.Write(binary, again);
    writer.Finish(again);
    Expect(again == WithoutLooseness(text), "the armor reader took a text its writer never gives");
}

void CheckHeader(std::string_view text) {
    const seal::HeaderParse parse = seal::ParseHeader(text);
    if (parse.status != seal::HeaderStatus::Complete)
        return;
    Expect(parse.size <= text.size(), "the header runs past the text");
    Expect(seal::FormatHeaderWithoutMac(parse.header.stanzas) == parse.header.macInput,
           "the header parser took a header its writer never gives");
    Expect(text.substr(parse.header.macInput.size(), 1) == " ", "the MAC input ends off its mark");
}

void CheckBase64(std::string_view text) {
    for (const seal::Padding padding : {seal::Padding::None, seal::Padding::Padded}) {
        const std::optional<std::string> bytes = seal::DecodeBase64(text, padding);
        if (bytes)
            Expect(seal::EncodeBase64(*bytes, padding) == text, "base64 took a non-canonical text");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<fuzz::KeyedText> input = fuzz::SplitKeyedText(data, size);
    if (!input)
        return 0;
    const std::uint8_t flags = input->flags;
    const std::string_view passphrase = input->key;
    const std::string_view text = input->text;
    std::minstd_rand random(input->cutSeed);

    const seal::OpenedText whole = seal::OpenText(text, passphrase, FUZZ_MAX_WORK_FACTOR);
    Expect(whole.opened || whole.plaintext.empty(), "a text that did not open gave plaintext");
    Expect(whole.opened || !whole.failure.detail.empty(), "a failure without a reason");
    const seal::OpenedText pieces = OpenInPieces(text, passphrase, random);
    Expect(pieces.opened == whole.opened, "cutting the text changed whether it opens");
    if (whole.opened)
        Expect(pieces.plaintext == whole.plaintext, "cutting the text changed its plaintext");
    else
        Expect(pieces.failure.problem == whole.failure.problem, "cutting changed the problem");
    // Before a fault, only whole chunks that verified are handed on; the last one never is.
    if (!pieces.opened)
        Expect(pieces.plaintext.size() % seal::CHUNK_SIZE == 0, "unverified plaintext handed on");

    CheckArmor(text, random);
    CheckHeader(text);
    CheckBase64(text.substr(0, 200));
    const seal::ArmoredBlock block = seal::FindArmoredBlock(text);
    if (block.kind == seal::ArmoredBlock::Kind::One)
        Expect(text.substr(block.begin).starts_with(seal::ARMOR_BEGIN) &&
                   text.substr(0, block.end).ends_with(seal::ARMOR_END),
               "the armored block found is not one");

    if ((flags & 1) != 0) {
        const std::string sealed = seal::SealText(text, passphrase, "\r\n", 1);
        const seal::OpenedText back = seal::OpenText(sealed, passphrase, FUZZ_MAX_WORK_FACTOR);
        Expect(back.opened && back.plaintext == text, "a sealed text did not open again");
    }
    return 0;
}

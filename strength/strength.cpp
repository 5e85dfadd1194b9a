#include "strength/strength.h"

#include "cipher/cipher.h"
#include "common/translation.h"
#include "strength/word_list.h"

#include <zxcvbn.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <string.h>

namespace strength {

namespace {

// zxcvbn is judged on no more than this: its cost grows with the length, and a prefix is never
// easier to guess than the whole key.
constexpr std::size_t MAX_JUDGED_BYTES = 1024;

const double BITS_PER_LIST_WORD = std::log2(static_cast<double>(WORD_LIST_SIZE));

// How few words of the list make up the key, joined by hyphens or spaces; none when it is
// anything else. Four words of the list have a hyphen of their own, so a hyphen may also join
// the two halves of one word.
std::optional<int> ListWordCount(std::string_view key) {
    std::vector<std::string_view> parts;
    std::vector<char> separators; // the one after each part
    std::size_t start = 0;
    for (std::size_t at = 0; at <= key.size(); ++at) {
        if (at < key.size() && key[at] != '-' && key[at] != ' ')
            continue;
        if (at == start)
            return std::nullopt; // two separators together, or one at an end
        parts.push_back(key.substr(start, at - start));
        separators.push_back(at < key.size() ? key[at] : '\0');
        start = at + 1;
    }
    constexpr int NONE = -1;
    std::vector<int> fewest(parts.size() + 1, NONE);
    fewest[0] = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (fewest[i] == NONE)
            continue;
        const auto reach = [&](std::size_t to) {
            if (fewest[to] == NONE || fewest[i] + 1 < fewest[to])
                fewest[to] = fewest[i] + 1;
        };
        if (IsListWord(parts[i]))
            reach(i + 1);
        if (i + 1 < parts.size() && separators[i] == '-' &&
            IsListWord(std::string(parts[i]) + '-' + std::string(parts[i + 1])))
            reach(i + 2);
    }
    if (fewest.back() == NONE)
        return std::nullopt;
    return fewest.back();
}

// The key's lines without the white space at their ends, and without empty lines after the
// last, joined by LF; each of CR LF, LF and CR ends a line.
std::string WithoutLooseWhiteSpace(std::string_view key) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t at = 0; at <= key.size(); ++at) {
        if (at < key.size() && key[at] != '\r' && key[at] != '\n')
            continue;
        std::string_view line = key.substr(start, at - start);
        const std::size_t end = line.find_last_not_of(" \t\v\f");
        lines.push_back(end == std::string_view::npos ? std::string_view()
                                                      : line.substr(0, end + 1));
        if (at + 1 < key.size() && key[at] == '\r' && key[at + 1] == '\n')
            ++at;
        start = at + 1;
    }
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            joined += '\n';
        joined += lines[i];
    }
    return joined;
}

std::string AttackerName() {
    // TRANSLATORS: %s is a number of graphics cards, 10,000.
    return Format(Tr("%s GPUs"), WithThousands(ATTACKER_GPUS).c_str());
}

int WholeBits(double bits) {
    return static_cast<int>(std::floor(std::max(bits, 0.0)));
}

} // namespace

double EstimateBits(std::string_view key) {
    // zxcvbn reads a C string: a NUL of the key would end it early.
    std::string judged(key.substr(0, MAX_JUDGED_BYTES));
    std::replace(judged.begin(), judged.end(), '\0', '\x01');
    double bits = ZxcvbnMatch(judged.c_str(), nullptr, nullptr);
    explicit_bzero(judged.data(), judged.size());
    if (key.size() <= MAX_JUDGED_BYTES)
        if (const std::optional<int> words = ListWordCount(key))
            bits = std::min(bits, *words * BITS_PER_LIST_WORD);
    return bits;
}

bool IsShippedKey(std::string_view key) {
    static const std::string shipped = WithoutLooseWhiteSpace(SHIPPED_DEFAULT_KEY);
    // Far longer than the shipped key, even with white space: not worth reading through.
    if (key.size() > 4 * SHIPPED_DEFAULT_KEY.size())
        return false;
    return WithoutLooseWhiteSpace(key) == shipped;
}

KeyStrength JudgeKey(std::string_view key, int workFactor) {
    KeyStrength strength;
    strength.bits = EstimateBits(key);
    strength.shipped = IsShippedKey(key);
    const double guesses = std::exp2(strength.bits);
    const double costFactor = std::exp2(workFactor - RATES_WORK_FACTOR);
    strength.oneComputerSeconds = guesses * SECONDS_PER_GUESS_ONE_COMPUTER * costFactor;
    strength.attackerSeconds = guesses / (ATTACKER_GPUS * GUESSES_PER_SECOND_PER_GPU) * costFactor;
    return strength;
}

namespace {

constexpr double DAY = 24 * 3600;
constexpr double YEAR = 365.25 * DAY;

// A time in whole units, rounded down (the time is an estimate, and a lucky attacker is
// faster), in the form a sentence needs: on its own ("3 years", after "need") or as when it
// happens ("in 3 years"); a language may say them differently.
enum class Form { Alone, Within };

std::string TimeText(double seconds, Form form) {
    const bool alone = form == Form::Alone;
    if (!(seconds >= 1))
        return alone ? Tr("under a second") : Tr("in under a second");
    if (seconds >= 100 * YEAR)
        return alone ? Tr("centuries") : Tr("in centuries");
    const auto whole = [seconds](double unit) {
        return static_cast<unsigned long>(seconds / unit);
    };
    if (seconds >= YEAR) {
        const unsigned long n = whole(YEAR);
        return alone ? Format(TrPlural("%lu year", "%lu years", n), n)
                     : Format(TrPlural("in %lu year", "in %lu years", n), n);
    }
    if (seconds >= YEAR / 12) {
        const unsigned long n = whole(YEAR / 12);
        return alone ? Format(TrPlural("%lu month", "%lu months", n), n)
                     : Format(TrPlural("in %lu month", "in %lu months", n), n);
    }
    if (seconds >= DAY) {
        const unsigned long n = whole(DAY);
        return alone ? Format(TrPlural("%lu day", "%lu days", n), n)
                     : Format(TrPlural("in %lu day", "in %lu days", n), n);
    }
    if (seconds >= 3600) {
        const unsigned long n = whole(3600);
        return alone ? Format(TrPlural("%lu hour", "%lu hours", n), n)
                     : Format(TrPlural("in %lu hour", "in %lu hours", n), n);
    }
    if (seconds >= 60) {
        const unsigned long n = whole(60);
        return alone ? Format(TrPlural("%lu minute", "%lu minutes", n), n)
                     : Format(TrPlural("in %lu minute", "in %lu minutes", n), n);
    }
    const unsigned long n = whole(1);
    return alone ? Format(TrPlural("%lu second", "%lu seconds", n), n)
                 : Format(TrPlural("in %lu second", "in %lu seconds", n), n);
}

} // namespace

std::string DurationText(double seconds) {
    return TimeText(seconds, Form::Alone);
}

std::string WithinDurationText(double seconds) {
    return TimeText(seconds, Form::Within);
}

std::string StrengthLine(const KeyStrength& strength) {
    if (strength.shipped)
        return Tr("weak: the shipped key is known to everyone");
    const int bits = WholeBits(strength.bits);
    if (strength.IsStrongEnoughToSeal())
        // TRANSLATORS: the line under the key in Change Key. %d is the key's bits, %s the
        // attacker ("10,000 GPUs"), %s a time ("centuries", "5 years").
        return Format(Tr("strong, %d bits: %s need %s"), bits, AttackerName().c_str(),
                      DurationText(strength.attackerSeconds).c_str());
    // TRANSLATORS: %d is the key's bits, %s the attacker ("10,000 GPUs"), %s when they
    // have guessed it ("in 3 minutes").
    return Format(Tr("weak, %d bits: %s guess it %s"), bits, AttackerName().c_str(),
                  WithinDurationText(strength.attackerSeconds).c_str());
}

std::string WeakKeyReason(const KeyStrength& strength) {
    // TRANSLATORS: a clause after "hushpad-cli: ". %d is the key's bits, %s the attacker
    // ("10,000 GPUs"), %s and %s when the attacker and one computer have guessed it ("in 3
    // minutes", "in 60 years"), %d the bits sealing needs.
    return Format(Tr("the key is too weak to seal with: about %d bits, which %s would guess "
                     "%s and one computer %s; sealing needs at least %d bits"),
                  WholeBits(strength.bits), AttackerName().c_str(),
                  WithinDurationText(strength.attackerSeconds).c_str(),
                  WithinDurationText(strength.oneComputerSeconds).c_str(),
                  static_cast<int>(SEAL_MIN_BITS));
}

std::string WeakKeySentence(const KeyStrength& strength) {
    // TRANSLATORS: the same as the clause "the key is too weak to seal with: ...", as a
    // sentence of its own.
    return Format(Tr("The key is too weak to seal with: about %d bits, which %s would guess "
                     "%s and one computer %s; sealing needs at least %d bits."),
                  WholeBits(strength.bits), AttackerName().c_str(),
                  WithinDurationText(strength.attackerSeconds).c_str(),
                  WithinDurationText(strength.oneComputerSeconds).c_str(),
                  static_cast<int>(SEAL_MIN_BITS));
}

} // namespace strength

// How well a key holds up as the passphrase of a sealed text: zxcvbn's estimate of the guesses
// it takes, what those guesses cost at scrypt's work factor for one computer and for a
// well-funded attacker, and whether sealing takes the key. Free of the toolkit, for the window
// and the filter alike. The README ("How strong a key must be") says what the figures rest on.
#pragma once

#include <string>
#include <string_view>

namespace strength {

// Sealing refuses a key estimated below this many bits (log2 of the guesses): the attacker
// below needs about three and a half years for 2^50 guesses at work factor 18, and a key of
// 40 bits falls to it in under two days.
inline constexpr double SEAL_MIN_BITS = 50;

// The rates below are for this work factor; each step up doubles the cost of a guess.
inline constexpr int RATES_WORK_FACTOR = 18;
// One scrypt at work factor 18 (256 MiB) on one core of the computers it was measured on.
inline constexpr double SECONDS_PER_GUESS_ONE_COMPUTER = 0.89;
// A well-funded attacker: ten thousand current high-end GPUs.
inline constexpr int ATTACKER_GPUS = 10000;
// hashcat's own benchmark gives 7,760 scrypt guesses a second at N = 2^14, r = 8, p = 1 on an
// RTX 5090; 2^18 costs sixteen times that in work and memory, about 485 a second. Taken at
// twice that, for better kernels and the next generation of cards.
inline constexpr double GUESSES_PER_SECOND_PER_GPU = 1000;

struct KeyStrength {
    // The estimate, in bits: log2 of the guesses an attacker who guesses well needs.
    double bits = 0;
    // The key that ships with Hushpad, in any spelling: everyone has it, whatever its bits.
    bool shipped = false;
    // How long those guesses take.
    double oneComputerSeconds = 0;
    double attackerSeconds = 0;

    bool IsStrongEnoughToSeal() const { return !shipped && bits >= SEAL_MIN_BITS; }
};

// The key judged for sealing at scrypt's work factor (log2 N).
KeyStrength JudgeKey(std::string_view key, int workFactor);

// zxcvbn's estimate, and no more than the words are worth when the key is words of the
// passphrase list joined by hyphens or spaces (zxcvbn knows words, not this list: it puts
// three of them above 50 bits, which an attacker trying the list gets in 2^38.8 guesses).
double EstimateBits(std::string_view key);

// The shipped key, with its line breaks as CR LF, LF or CR, and white space at the ends of
// its lines or after its last one, as a copy or an editor may leave it.
bool IsShippedKey(std::string_view key);

// A time as a person reads it: "under a second", "3 hours", "11 months", "centuries"; and as
// when something happens: "in under a second", "in 3 hours".
std::string DurationText(double seconds);
std::string WithinDurationText(double seconds);

// One line for the key editor: "weak, 31 bits: 10,000 GPUs guess it in 3 minutes",
// "strong, 77 bits: 10,000 GPUs need centuries".
std::string StrengthLine(const KeyStrength& strength);

// Why a key that is not the shipped one is too weak to seal with, as a clause: "the key is too
// weak to seal with: about 31 bits, which 10,000 GPUs would guess in 3 minutes and one computer
// in 60 years; sealing needs at least 50 bits".
std::string WeakKeyReason(const KeyStrength& strength);
// The same as a sentence of its own: "The key is too weak ... 50 bits."
std::string WeakKeySentence(const KeyStrength& strength);

} // namespace strength

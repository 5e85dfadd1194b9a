#include "ui/seal_job.h"

#include <chrono>
#include <string_view>
#include <utility>

SealJob::~SealJob() {
    // What opening gave is the user's plain text; wiped wherever the job ends.
    seal::crypto::Cleanse(result.data(), result.size());
}

void SealJob::Run(std::stop_token stop) {
    try {
        if (kind == Kind::Seal)
            Seal(stop);
        else
            Open(stop);
    } catch (const seal::crypto::Cancelled&) {
        outcome = Outcome::Cancelled;
    } catch (const seal::crypto::CryptoError& error) {
        outcome = Outcome::Refused;
        why = std::string(kind == Kind::Seal ? "The text could not be sealed: "
                                             : "The text could not be opened: ") +
              error.what() + ".";
    }
}

seal::PassphraseKey SealJob::Stretch(const std::stop_token& stop) {
    const auto start = std::chrono::steady_clock::now();
    seal::PassphraseKey stretched =
        kind == Kind::Seal
            ? seal::NewPassphraseKey(key.View(), seal::DEFAULT_WORK_FACTOR, stop)
            : seal::DerivePassphraseKey(key.View(), header.salt, header.workFactor, stop);
    stretchSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    stretchWorkFactor = stretched.workFactor;
    return stretched;
}

void SealJob::Seal(const std::stop_token& stop) {
    // Sealed with the desktop's line breaks, as the clipboard carries the text: age -d at the
    // other end gives LF, and Decrypt! turns each back into a line break of the box (CR LF).
    const std::string_view boxText = text.View();
    std::string plain;
    plain.reserve(boxText.size());
    for (std::size_t at = 0; at < boxText.size(); ++at)
        if (!(boxText[at] == '\r' && at + 1 < boxText.size() && boxText[at + 1] == '\n'))
            plain += boxText[at];
    try {
        // The block is the box's whole text, without a line break after its END line, so
        // that Decrypt! gives back exactly the text it sealed.
        result = recipients.empty() ? seal::SealText(plain, Stretch(stop), "\r\n")
                                    : seal::SealTextTo(plain, recipients, "\r\n");
    } catch (...) {
        seal::crypto::Cleanse(plain.data(), plain.size());
        throw;
    }
    seal::crypto::Cleanse(plain.data(), plain.size());
    result.resize(result.size() - 2);
    outcome = Outcome::Done;
}

void SealJob::Open(const std::stop_token& stop) {
    const std::string_view whole = text.View();
    seal::OpeningKeys keys;
    if (header.withPassphrase)
        keys.passphraseKey = Stretch(stop);
    else
        keys.identities = std::move(identities);
    seal::OpenedText opened =
        seal::OpenText(whole.substr(blockBegin, blockEnd - blockBegin), std::move(keys));
    if (!opened.opened) {
        outcome = Outcome::Refused;
        why = seal::ProblemText(opened.failure.problem);
        return;
    }
    // Sealed with the desktop's line breaks, so read as a copy is read: each LF becomes a line
    // break of the box again, and a CR is a character of its own, also before an LF. Sealing
    // again then gives the same bytes. The text around the block stays as it was.
    result.reserve(whole.size() + opened.plaintext.size() * 2);
    result.append(whole.substr(0, blockBegin));
    for (const char c : opened.plaintext) {
        if (c == '\n')
            result += '\r';
        result += c;
    }
    seal::crypto::Cleanse(opened.plaintext.data(), opened.plaintext.size());
    result.append(whole.substr(blockEnd));
    outcome = Outcome::Done;
}

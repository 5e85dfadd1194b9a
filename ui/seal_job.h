// Sealing and opening in the age format on a worker thread: what a job takes with it, and what
// it gives back for the window once it has ended. It works on its own copies of the text and
// the key only, and wipes them when it goes.
#pragma once

#include "seal/age.h"

#include <cstddef>
#include <stop_token>
#include <string>
#include <vector>

struct SealJob {
    enum class Kind { Seal, Open };
    enum class Outcome { Done, Refused, Cancelled };

    // What the window gives it: the text box's whole text; to seal, the key as the passphrase
    // or the people to seal to; to open, where the block lies in the text, what its header asks
    // for, and the key or the user's own identity, whichever the header holds.
    Kind kind = Kind::Seal;
    seal::crypto::SecretBytes text;
    seal::crypto::SecretBytes key;
    std::vector<seal::Recipient> recipients;
    std::vector<seal::Identity> identities;
    std::size_t blockBegin = 0;
    std::size_t blockEnd = 0;
    seal::SealedHeader header;

    // What it gives back: the box's new text, or why it has none.
    Outcome outcome = Outcome::Cancelled;
    std::string result;
    std::string why;
    // How long the key took to stretch at the work factor it had; 0 when it was not stretched.
    double stretchSeconds = 0;
    int stretchWorkFactor = 0;

    ~SealJob();
    // On the worker thread.
    void Run(std::stop_token stop);

private:
    void Seal(const std::stop_token& stop);
    void Open(const std::stop_token& stop);
    seal::PassphraseKey Stretch(const std::stop_token& stop);
};

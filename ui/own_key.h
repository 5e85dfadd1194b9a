// The user's own age identity, kept in the desktop keyring and nowhere else: others seal to its
// public key, and Decrypt! opens with it. A new one takes the place of the one kept only when the
// user says so.
#pragma once

#include "platform/afxwin.h"
#include "seal/keys.h"

#include <string>

struct KeptIdentity {
    enum class State {
        Unreachable,   // the keyring did not answer: strReason says why
        None,          // nothing is kept
        Kept,          // publicKey is its age1… line
        NotAnIdentity, // the entry holds something else: strReason says what is wrong
    };
    State state = State::Unreachable;
    CString strReason;
    std::string publicKey;
};

// What the keyring keeps now; it may ask the desktop to unlock first. The secret is wiped once
// its public key is known.
KeptIdentity ReadKeptIdentity();

// What Recipients says of it, under the public key: where it is kept, or why there is none.
CString DescribeKeptIdentity(const KeptIdentity& kept);

// Keeps identity in the keyring, after asking (a message box owned by pOwner, with this caption)
// when it would take the place of another. FALSE when nothing changed: the user said no, or was
// told why.
BOOL KeepIdentity(CWnd* pOwner, LPCTSTR lpszCaption, const seal::Identity& identity);

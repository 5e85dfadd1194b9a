#include "ui/own_key.h"

#include "common/translation.h"

// The secret lines pass through CStrings, which wipe them as they go.

CString DescribeKeptIdentity(const KeptIdentity& kept) {
    CString status;
    switch (kept.state) {
    case KeptIdentity::State::Kept:
        status = Tr("Kept in the desktop keyring as \"Hushpad identity (age)\".  Copy the public "
                    "key and send it to whoever is to seal to you.");
        break;
    case KeptIdentity::State::None:
        status = Tr("You have no key of your own yet.  Create makes one; Import takes the one you "
                    "have (AGE-SECRET-KEY-1…).");
        break;
    case KeptIdentity::State::NotAnIdentity:
        // TRANSLATORS: %s says what is wrong with the keyring's entry.
        status = Format(Tr("The keyring's entry \"Hushpad identity (age)\" is not an age secret "
                           "key (%s).  Create or Import replaces it."),
                        kept.strReason.Str().c_str());
        break;
    case KeptIdentity::State::Unreachable:
        // TRANSLATORS: %s says why the keyring did not give the key.
        status = Format(Tr("Your own key could not be read from the desktop keyring: %s.  It is "
                           "kept there and nowhere else: unlock the keyring, or start one, and "
                           "open Recipients again."),
                        kept.strReason.Str().c_str());
        break;
    }
    return status;
}

KeptIdentity ReadKeptIdentity() {
    KeptIdentity kept;
    CString line;
    BOOL found = FALSE;
    if (!ReadIdentityFromKeyring(line, found, kept.strReason))
        return kept;
    if (!found) {
        kept.state = KeptIdentity::State::None;
        return kept;
    }
    seal::IdentityParse parse = seal::ParseIdentity(line.Str());
    line.Empty();
    if (!parse.identity) {
        kept.state = KeptIdentity::State::NotAnIdentity;
        kept.strReason = CString(std::move(parse.problem));
        return kept;
    }
    kept.state = KeptIdentity::State::Kept;
    kept.publicKey = seal::FormatRecipient(parse.identity->PublicKey());
    return kept;
}

BOOL KeepIdentity(CWnd* pOwner, LPCTSTR lpszCaption, const seal::Identity& identity) {
    // Asked again now: the keyring may hold one that could not be seen before (it was locked).
    const KeptIdentity kept = ReadKeptIdentity();
    if (kept.state == KeptIdentity::State::Unreachable) {
        // TRANSLATORS: %s says why the keyring did not answer.
        const CString text(Format(Tr("Your key could not be kept: the desktop keyring did not say "
                                     "whether it holds one already (%s).\n\nUnlock the keyring, "
                                     "or start one, and try again."),
                                  kept.strReason.Str().c_str()));
        pOwner->MessageBox(text, lpszCaption, MB_OK | MB_ICONERROR);
        return FALSE;
    }
    const std::string publicKey = seal::FormatRecipient(identity.PublicKey());
    if (kept.state == KeptIdentity::State::Kept && kept.publicKey == publicKey)
        return TRUE;
    if (kept.state != KeptIdentity::State::None) {
        const CString question(
            kept.state == KeptIdentity::State::Kept
                ? Format(
                      // TRANSLATORS: %s is the public key (age1...) of the key kept already.
                      Tr("You have a key of your own already, with the public key\n\n%s\n\n"
                         "Replace it?  Texts sealed to it will no longer open here, unless "
                         "you import it again, and whoever seals to you needs your new "
                         "public key."),
                      kept.publicKey.c_str())
                // TRANSLATORS: "Hushpad identity (age)" is the entry's name in the keyring,
                // which stays as it is; %s says what is wrong with it.
                : Format(Tr("The desktop keyring holds an entry \"Hushpad identity (age)\" that "
                            "is not an age secret key (%s).\n\nReplace it?"),
                         kept.strReason.Str().c_str()));
        // No is the default: Enter does not throw a key away by accident.
        if (pOwner->MessageBox(question, lpszCaption,
                               MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES)
            return FALSE;
    }
    CString reason;
    const BOOL stored = StoreIdentityInKeyring(CString(identity.Text().View()), reason);
    if (!stored) {
        // TRANSLATORS: %s says why the keyring did not take the key.
        const CString text(Format(Tr("Your key could not be kept in the desktop keyring: %s.\n\n"
                                     "Hushpad keeps your own key there and nowhere else: unlock "
                                     "the keyring and try again."),
                                  reason.Str().c_str()));
        pOwner->MessageBox(text, lpszCaption, MB_OK | MB_ICONERROR);
        return FALSE;
    }
    return TRUE;
}

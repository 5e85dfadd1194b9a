// The people Hushpad seals to, as the recipients file holds them (the format of age -R: one
// public key a line, # comments, blank lines), and the changes the Recipients dialog makes to it.
// Every line of the file stays as it is, also a line that is not understood, which is reported.
#pragma once

#include "common/translation.h"
#include "platform/afxwin.h"
#include "seal/key_files.h"
#include "seal/keys.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// What the list shows for a person whose key has no name above it in the file.
inline constexpr char NO_NAME[] = N_("(no name)");

struct RecipientsFile {
    // FALSE when the file is there but cannot be read: strWhy names it and says what is wrong,
    // for a person, and the lists are empty. TRUE also when there is no file yet.
    BOOL bRead = FALSE;
    CString strWhy;
    // Every line, as the file holds it.
    std::vector<seal::RecipientsLine> lines;
    // The keys, in the file's order.
    std::vector<seal::Recipient> recipients;
    // The lines that are not understood (neither blank, a comment nor a public key), which stay
    // in the file as they are.
    struct NotUnderstood {
        std::size_t lineNumber; // from 1
        std::string problem;    // one short clause for a person
    };
    std::vector<NotUnderstood> notUnderstood;
};

// The file as it is now.
RecipientsFile LoadRecipientsFile();

// The lines not understood, for a message: "Line 4 (it is neither … nor …) is not understood
// and is kept as it is." One sentence a line; empty when every line is understood.
CString DescribeNotUnderstood(const RecipientsFile& file);

// Writes the lines back, byte for byte as FormatRecipientsFile gives them. FALSE, with strWhy,
// when the file is as it was.
BOOL SaveRecipientsFile(const std::vector<seal::RecipientsLine>& lines, CString& strWhy);

// ---- What the Recipients dialog lists --------------------------------------------------------

// One line of the list: a person, with the name Hushpad wrote above the key (the comment line
// right before it), or a line that is not understood.
struct RecipientsEntry {
    std::size_t line = 0; // its index in the file's lines
    bool understood = true;
    // With a key: the text after the # of the comment right above it, blanks trimmed; empty
    // when there is none. That comment goes when the person is removed.
    std::string name;
    bool hasNameLine = false;
};

std::vector<RecipientsEntry> EntriesOf(const std::vector<seal::RecipientsLine>& lines);

// How the list shows an entry: "Alice   age1qyqszqgp…7kfrm3", "Bob   ssh-ed25519 …Xq9ZwA
// (bob@laptop)", "Not understood, line 7: age1xyz (it is …)".
std::string EntryText(const std::vector<seal::RecipientsLine>& lines, const RecipientsEntry& entry);

// The entry for this key, if it is there.
std::optional<RecipientsEntry> EntryWithKey(const std::vector<seal::RecipientsLine>& lines,
                                            const seal::Recipient& recipient);
// The entry whose line reads exactly so (a key, or a line not understood), if it is there.
std::optional<RecipientsEntry> EntryWithText(const std::vector<seal::RecipientsLine>& lines,
                                             const std::string& text);

// Takes out the entry's line and its name line; every other line stays as it is.
void RemoveEntry(std::vector<seal::RecipientsLine>& lines, const RecipientsEntry& entry);

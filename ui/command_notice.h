// What a desktop notice says of an Encrypt or Decrypt that ran while the window was out of
// sight: how much it did and where the result is, or why it refused. Never the text itself, nor
// the key: a notice shows on the screen to whoever is near it, and notification services keep
// their notices in a history.
#pragma once

#include "platform/afxwin.h"

#include <string_view>

struct CommandNotice {
    CString summary;
    CString body;
};

// "Encrypted 1,234 characters", "The result is on the clipboard." characters counts the
// plain text's characters, as the box shows them.
CommandNotice DoneNotice(bool encrypt, int characters, bool onClipboard);
// The text box was empty.
CommandNotice NothingToDoNotice(bool encrypt);
// The reason, as the message box would have said it.
CommandNotice RefusedNotice(bool encrypt, const CString& why);

// The characters of a text as the box shows them: a line break (CR LF) one, a character of
// several UTF-8 bytes one, and each byte that is not part of valid UTF-8 one (the box shows it as
// a replacement character).
int CountCharacters(std::string_view text);

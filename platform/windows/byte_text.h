// Inside the toolkit layer: a widget that keeps its text as the program's bytes (the edit
// control), so that the window classes read and write it without going through Qt's strings
// and without knowing the widget.
#pragma once

#include "platform/types.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace layer {

class ByteText {
public:
    virtual std::string Text() const = 0;
    virtual void SetText(std::string_view text) = 0;
    // The extended style changed (SWP_FRAMECHANGED): the widget draws it anew.
    virtual void ApplyExStyle(DWORD exStyle) = 0;
    // Whether the text is a secret, whose copies carry the mark for clipboard managers.
    virtual bool IsTextSecret() const = 0;
    virtual void MarkTextSecret(bool secret) = 0;
    // Rewrites the text as SetText would put the rewritten bytes there, where the rewrite only
    // changes bytes from '!' to '}' into bytes of that range (CWnd::RewriteText); false when
    // there is no text.
    virtual bool RewriteAscii(const std::function<void(char*, std::size_t)>& rewrite) = 0;
    // Whether the text holds these ASCII bytes, none of them CR or LF (CWnd::TextHolds).
    virtual bool HoldsAscii(std::string_view ascii) const = 0;

protected:
    ~ByteText() = default;
};

} // namespace layer

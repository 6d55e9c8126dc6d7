#pragma once
// How a page's own content stream ends. Readers parse a page's content
// streams as one run of tokens, so content that stops inside an unfinished
// object (an array or dictionary left open, an inline image without its
// end, a string without its closing parenthesis) would take whatever is
// drawn after it into that object: the marks would vanish. The composer
// looks at the end of a marked page's content first and closes it off.
// Pure code.

#include <string>

namespace lumbrel {

struct ContentEnding {
    enum class Kind {
        Clean,       // ends between operators: nothing to do
        Closable,    // ends inside arrays and dictionaries: `closers` ends them
        Unfinished,  // ends inside something that cannot be closed by text
                     // alone (an inline image, a string, a broken token)
    };
    Kind kind = Kind::Clean;
    // For Closable: the delimiters that close what is open, innermost first
    // ("]", ">>"), separated by spaces.
    std::string closers;
};

// Reads `content` (a page's content streams, decoded and joined) token by
// token, as a reader would, and tells how it ends.
ContentEnding content_ending(const std::string& content);

}  // namespace lumbrel

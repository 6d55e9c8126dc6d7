#include "output/content_ending.h"

#ifndef POINTERHOLDER_TRANSITION
#define POINTERHOLDER_TRANSITION 4
#endif
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <iterator>
#include <memory>
#include <vector>

namespace lumbrel {

ContentEnding content_ending(const std::string& content) {
    auto input = std::make_shared<BufferInputSource>("page content", content);
    QPDFTokenizer tokenizer;
    tokenizer.allowEOF();
    // What is open, outermost first: '[' or '<', and how many whole
    // objects each holds so far (a dictionary needs them in pairs).
    struct Open {
        char kind;
        int items;
    };
    std::vector<Open> open;
    auto one_more = [&open] {
        if (!open.empty()) ++open.back().items;
    };
    bool in_image_dict = false;  // between BI and ID
    ContentEnding ending;
    for (;;) {
        QPDFTokenizer::Token token = tokenizer.readToken(input, "page content", true);
        switch (token.getType()) {
            case QPDFTokenizer::tt_eof:
                if (in_image_dict) {
                    ending.kind = ContentEnding::Kind::Unfinished;
                    return ending;
                }
                if (open.empty()) return ending;
                ending.kind = ContentEnding::Kind::Closable;
                for (auto it = open.rbegin(); it != open.rend(); ++it) {
                    if (!ending.closers.empty()) ending.closers += ' ';
                    // A key without its value gets one, or the reader throws the
                    // whole dictionary away with what follows it.
                    if (it->kind == '<' && it->items % 2 == 1) ending.closers += "null ";
                    ending.closers += it->kind == '[' ? "]" : ">>";
                    if (std::next(it) != open.rend()) ++std::next(it)->items;
                }
                return ending;
            case QPDFTokenizer::tt_bad:
                // A broken token in the middle is skipped by readers; one that
                // runs to the end (a string never closed) swallows what follows.
                if (input->tell() >= static_cast<qpdf_offset_t>(content.size())) {
                    ending.kind = ContentEnding::Kind::Unfinished;
                    return ending;
                }
                break;
            case QPDFTokenizer::tt_array_open:
                open.push_back({'[', 0});
                break;
            case QPDFTokenizer::tt_dict_open:
                open.push_back({'<', 0});
                break;
            case QPDFTokenizer::tt_array_close:
                if (!open.empty() && open.back().kind == '[') {
                    open.pop_back();
                    one_more();
                }
                break;
            case QPDFTokenizer::tt_dict_close:
                if (!open.empty() && open.back().kind == '<') {
                    open.pop_back();
                    one_more();
                }
                break;
            case QPDFTokenizer::tt_name:
            case QPDFTokenizer::tt_integer:
            case QPDFTokenizer::tt_real:
            case QPDFTokenizer::tt_string:
            case QPDFTokenizer::tt_bool:
            case QPDFTokenizer::tt_null:
                one_more();
                break;
            case QPDFTokenizer::tt_word:
                one_more();
                if (token.getValue() == "BI") {
                    in_image_dict = true;
                } else if (token.getValue() == "ID" && in_image_dict) {
                    in_image_dict = false;
                    // The image's data runs to "EI"; without one it runs to the
                    // end and takes in whatever follows.
                    tokenizer.expectInlineImage(input);
                    if (tokenizer.readToken(input, "page content", true).getType() !=
                        QPDFTokenizer::tt_inline_image) {
                        ending.kind = ContentEnding::Kind::Unfinished;
                        return ending;
                    }
                }
                break;
            default:
                break;
        }
    }
}

}  // namespace lumbrel

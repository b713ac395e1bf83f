#include "export/rtf/rtf_rich_text.h"

#include "platform/codepage.h"
#include "richtext/rtf_parser.h"

namespace repex {

std::string ConvertRichText(std::string_view rtf, RTFTables& tables,
                            const RTFTextEncoder& encoder) {
    TRTFParser parser(rtf);
    std::string result;
    bool started = false;
    for (; parser.TokenType != rtEnd; parser.NextToken()) {
        switch (parser.TokenType) {
        case rtControlWord: {
            const std::string& word = parser.Token;
            if (word == "fonttbl" || word == "colortbl") {
                // The reader took in the whole table and its closing brace.
                started = true;
                result += "}";
                break;
            }
            if (!started) break;
            // A font or colour number the tables lack: the text keeps the
            // font it has (the default one unless another was chosen) and
            // the default colour, as the rich-text reader takes it (the
            // engine warns of it once for the job).
            if (word == "f" && !parser.HasFont(parser.Param)) break;
            if ((word == "cf" || word == "cb") && !parser.HasColor(parser.Param)) {
                result += "\\" + word + "0 ";
                break;
            }
            result += "\\" + word;
            if (word == "f")
                // Names in the rich text are in the ANSI code page; the
                // document's table holds them as text.
                result += tables.FontIndex(
                    DecodeFromCodePage(parser.FontNameOf(parser.Param), encoder.CodePage()));
            else if (word == "cf" || word == "cb")
                result += tables.ColorIndex(parser.ColorOf(parser.Param));
            else if (parser.HasParam)
                result += std::to_string(parser.Param);
            result += " ";
            break;
        }
        case rtText:
            result += encoder.Bytes(parser.Token);
            break;
        case rtGroup:
            // "{\*...}" arrives as one token from the asterisk to the closing
            // brace: only that brace is kept.
            result += parser.Token.size() > 1 && parser.Token[0] == '*' ? "}" : parser.Token;
            break;
        default:
            break;
        }
    }
    return result;
}

} // namespace repex

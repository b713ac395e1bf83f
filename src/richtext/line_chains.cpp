/*
 * Keeps a paragraph's broken lines as chains that join one another, so lines from a new start are
 * stored only until they meet known ones. From finds or makes the chain for a start, Add stores
 * and links it, and Visit and HeightFrom read the result.
 */
#include "richtext/line_chains.h"

namespace repex {

LineChains::LineChains(const ParagraphText& text, double width, const RichCharFormat& mark,
                       int windowChars, std::vector<BrokenLine> lines)
    : text_(text), width_(width), mark_(mark), windowChars_(windowChars) {
    Add(std::move(lines), 0);
}

// Keeps the lines from `start` up to the first line that ends where a known
// line ends, and goes on with that one's successors.
void LineChains::Add(std::vector<BrokenLine> lines, int start) {
    Chain chain;
    for (size_t i = 0; i < lines.size(); ++i) {
        auto known = byEnd_.find(lines[i].EndChar);
        if (known == byEnd_.end()) continue;
        lines.resize(i + 1);
        chain.Next = known->second.first;
        chain.NextLine = known->second.second + 1;
        break;
    }
    chain.Rest.resize(lines.size() + 1);
    // Summed from the back: new lines of 10 and 12 joining where 30 remain give 52, 42, 30.
    chain.Rest.back() = chain.Next == kNone ? 0 : chains_[chain.Next].Rest[chain.NextLine];
    for (size_t i = lines.size(); i-- > 0;)
        chain.Rest[i] = chain.Rest[i + 1] + lines[i].Height;
    const size_t id = chains_.size();
    // A joining line's end is known already, and emplace leaves the older entry in place; links
    // lead to earlier chains only, so a walk along them ends.
    for (size_t i = 0; i < lines.size(); ++i)
        byEnd_.emplace(lines[i].EndChar, std::make_pair(id, i));
    chain.Lines = std::move(lines);
    chains_.push_back(std::move(chain));
    byStart_.emplace(start, id);
}

size_t LineChains::From(int start) {
    auto it = byStart_.find(start);
    if (it != byStart_.end()) return it->second;
    // Kept across calls of the lambda, so lines tested once are not looked up again.
    size_t checked = 0;
    std::vector<BrokenLine> lines =
        BreakLines(text_, start, text_.Length(), width_, mark_, windowChars_,
                   [&](const std::vector<BrokenLine>& found) {
                       for (; checked < found.size(); ++checked)
                           if (byEnd_.count(found[checked].EndChar)) return true;
                       return false;
                   });
    Add(std::move(lines), start);
    return chains_.size() - 1;
}

void LineChains::Visit(int start, const std::function<bool(const BrokenLine&)>& visit) {
    size_t c = From(start), i = 0;
    while (c != kNone) {
        const Chain& chain = chains_[c];
        for (; i < chain.Lines.size(); ++i)
            if (!visit(chain.Lines[i])) return;
        // NextLine may equal the next chain's line count, when its last line was the one joined;
        // the loop then passes straight on to that chain's own Next.
        i = chain.NextLine;
        c = chain.Next;
    }
}

long double LineChains::HeightFrom(int start) {
    return chains_[From(start)].Rest.front();
}

} // namespace repex

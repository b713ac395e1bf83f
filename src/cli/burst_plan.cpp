/*
 * Turns the groups of a record split into the list of files to write, each with its path, running
 * number and shard. PlanBursts cuts the output pattern into parts once, then fills them in for one
 * group after another, making field values fit for a file name on the way. The list is returned
 * only when all paths differ, so a clash leaves the caller no partial plan. Items point at the
 * split's groups, so the split has to outlive the plan.
 */
#include "burst_plan.h"

#include <charconv>
#include <map>

#include "cli_error.h"
#include "platform/errors.h"
#include "platform/stable_hash.h"

namespace repex::cli {

ShardSpec ParseShard(const std::string& text) {
    ShardSpec s;
    const size_t slash = text.find('/');
    auto number = [](std::string_view t, int& out) {
        auto r = std::from_chars(t.data(), t.data() + t.size(), out);
        // from_chars stops at the first character that does not fit, so the end pointer is
        // compared too: "4x" reads 4 but is refused.
        return !t.empty() && r.ec == std::errc() && r.ptr == t.data() + t.size();
    };
    // The missing slash is tested first: npos + 1 would wrap to 0 and read the whole text as the
    // count.
    if (slash == std::string::npos || !number(std::string_view(text).substr(0, slash), s.Index) ||
        !number(std::string_view(text).substr(slash + 1), s.Count) || s.Count < 1 || s.Index < 1 ||
        s.Index > s.Count)
        throw UsageError("--shard \"" + text +
                         "\" is not of the form i/n with 1 <= i <= n (such as 1/4)");
    return s;
}

std::string SafeFileNamePart(const std::string& value) {
    std::string out;
    for (char c : value) {
        // Where plain char is signed, bytes from 0x80 up are negative, and without the cast the
        // test against 0x20 would replace every UTF-8 letter outside ASCII.
        const auto u = static_cast<unsigned char>(c);
        const bool unsafe = u < 0x20 || u == 0x7f ||
                            std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
        out += unsafe ? '_' : c;
    }
    if (!out.empty() && out.front() == '.') out.front() = '_';
    // Works back from the end and stops at the first other character: "a. ." becomes "a___", while
    // the dot in "a.b" stays.
    for (size_t i = out.size(); i > 0 && (out[i - 1] == '.' || out[i - 1] == ' '); --i)
        out[i - 1] = '_';
    return out.empty() ? "_" : out;
}

int ShardOf(const std::string& key, int count) {
    // The remainder is 0 to count - 1, hence the + 1. The count must be at least 1.
    return static_cast<int>(Fnv1a64(key) % static_cast<uint64_t>(count)) + 1;
}

namespace {

// The pattern cut into literal text and placeholders (field index, -2 for
// {n}).
struct PatternPart {
    std::string Text;
    int Field = -1; // -1: literal text
};

constexpr int kRunningNumber = -2;

// For "out/{ID}-{n}.pdf" the parts are "out/", ID, "-", n and ".pdf". A brace has no escape, and
// {n} wins over a field called n.
std::vector<PatternPart> ParsePattern(const RecordSplit& split, const std::string& pattern) {
    std::vector<PatternPart> parts;
    size_t at = 0;
    while (at < pattern.size()) {
        const size_t open = pattern.find('{', at);
        if (open == std::string::npos) {
            parts.push_back({pattern.substr(at)});
            break;
        }
        if (open > at) parts.push_back({pattern.substr(at, open - at)});
        const size_t close = pattern.find('}', open);
        if (close == std::string::npos)
            throw UsageError("the output name \"" + pattern + "\" has a \"{\" with no \"}\"");
        const std::string name = pattern.substr(open + 1, close - open - 1);
        int field = name == "n" ? kRunningNumber : split.MasterFieldIndex(name);
        if (field == -1)
            throw UsageError("the output name's placeholder {" + name +
                             "} names no field of the master pipeline");
        parts.push_back({name, field});
        at = close + 1;
    }
    return parts;
}

} // namespace

std::vector<BurstItem> PlanBursts(const RecordSplit& split, const std::string& pattern,
                                  int shardCount) {
    const std::vector<PatternPart> parts = ParsePattern(split, pattern);
    std::vector<BurstItem> items;
    std::map<std::string, size_t> byPath;
    int number = 0;
    for (const RecordGroup& group : split.Groups()) {
        BurstItem item;
        item.Group = &group;
        item.Number = ++number;
        item.Key = group.Key.value_or("");
        item.Shard = ShardOf(item.Key, shardCount);
        for (const PatternPart& p : parts) {
            if (p.Field == -1)
                item.Path += p.Text;
            else if (p.Field == kRunningNumber)
                item.Path += std::to_string(item.Number);
            else
                item.Path += SafeFileNamePart(split.FieldText(group, p.Field));
        }
        // The map holds the index the item is about to get, so a clash can name the earlier value:
        // "a/b" and "a:b" both become "a_b".
        auto [it, added] = byPath.emplace(item.Path, items.size());
        if (!added) {
            const BurstItem& other = items[it->second];
            throw InputError("", "the values \"" + other.Key + "\" and \"" + item.Key +
                                     "\" both give the file name " + item.Path +
                                     " (put a field that tells them apart, or {n}, in the "
                                     "output name); nothing was written");
        }
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace repex::cli

// The files a burst export writes: one per value of the --split-by field,
// named by the output pattern ({FIELD} a master field's value made safe for
// a file name, {n} the running number), and which shard each belongs to.
#pragma once

#include <string>
#include <vector>

#include "engine/data/record_split.h"

namespace repex::cli {

struct ShardSpec {
    int Index = 1; // 1 .. Count
    int Count = 1;
};

// "i/n" with 1 <= i <= n; throws UsageError otherwise.
ShardSpec ParseShard(const std::string& text);

// A field value as part of a file name: path separators, control
// characters, the characters Windows refuses (\ : * ? " < > |) and a
// leading dot become "_", as do trailing dots and blanks; empty is "_".
std::string SafeFileNamePart(const std::string& value);

struct BurstItem {
    const RecordGroup* Group = nullptr;
    std::string Path;
    std::string Key; // the split value as text ("" for NULL)
    int Number = 0;  // 1-based, in the order the values first appear
    int Shard = 1;   // of the shard count the plan was made for
};

// One item per group. Throws UsageError for a placeholder that names no
// field of the master pipeline or is not closed, and InputError (naming the
// master file) when two values give one file name.
std::vector<BurstItem> PlanBursts(const RecordSplit& split, const std::string& pattern,
                                  int shardCount);

// The shard (1-based) of a key among `count`: FNV-1a of the key's bytes.
int ShardOf(const std::string& key, int count);

} // namespace repex::cli

// Every template the repository holds, for tests that load and save them
// all: each report under samples/, the fuzzing seeds, and each whole report
// the documentation shows (an ```xml block whose document is a <report>).
#pragma once

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace repex::test {

// Copies them into dir beside the sample's picture and rich text, which
// they name, and returns their paths there.
std::vector<std::string> RepositoryTemplates(const TempDir& dir);

} // namespace repex::test

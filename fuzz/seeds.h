// The seed corpora, one list of inputs a fuzz target, made from the test fixtures.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace fuzz {

std::vector<std::pair<std::string, std::vector<std::string>>> all_seeds();

}  // namespace fuzz

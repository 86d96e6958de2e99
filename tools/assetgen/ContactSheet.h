// ContactSheet: one PNG showing every picture of the store with its name and size.
#pragma once

#include <string>

namespace assetgen {

bool writeContactSheet(const std::string& path);

}  // namespace assetgen

#pragma once
// The user's home directory.
#include <string>

namespace os {

// $HOME when set and not empty, else the password database's entry of the
// user; empty when neither names one. No trailing '/' is added.
std::string HomeDirectory();

} // namespace os

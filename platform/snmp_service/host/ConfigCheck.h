#pragma once
// The configuration holds the access rules: a file that cannot be used, or
// that net-snmp reports errors in, must stop the start instead of leaving
// the service without rules.
#include <string>

namespace ConfigCheck {

// Empty when `path` is a readable regular file; otherwise why not.
std::string Readable(const std::string& path);
// Counts what net-snmp reports (errors and warnings) about lines of `path`
// while it reads its configuration.
void Watch(const std::string& path);
int Errors();

} // namespace ConfigCheck

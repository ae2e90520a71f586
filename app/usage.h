// The usage text of --help, the --version text and the form of a usage
// error.
#ifndef FOLVA_APP_USAGE_H_
#define FOLVA_APP_USAGE_H_

#include <cstdio>
#include <string>

namespace folva {

// Writes a usage error: "folva: " and `error`, then the hint to --help,
// each line ended with `eol`.
void print_usage_error(std::FILE* out, const std::string& error, const char* eol);

// Writes the usage text, each line ended with `eol`.
void print_usage(std::FILE* out, const char* eol);

// Writes the --version text: the name and `version`, the copyright and the
// licence, each line ended with `eol`.
void print_version(std::FILE* out, const char* version, const char* eol);

}  // namespace folva

#endif  // FOLVA_APP_USAGE_H_

#pragma once

#include "support/app/SSHConfigParseValues.h"

#include <ostream>

// Readable failures for parse results: every field of every record.
void PrintTo(const SSHConfigUnsupportedDirective &directive, std::ostream *out);
void PrintTo(const SSHConfigSkippedHostBlock &block, std::ostream *out);
void PrintTo(const SSHConfigEntry &entry, std::ostream *out);
void PrintTo(const SSHConfigParseValues &result, std::ostream *out);

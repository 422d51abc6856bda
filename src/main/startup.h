// Start-up steps that run before any window exists: switching off text substitution and
// spell checking through `defaults`, and reporting the preset housekeeping.
#pragma once

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "core/result.h"

namespace gl::startup {

/// The preferences written as false at every start, in this order.
inline constexpr std::array<const char*, 12> kDefaultsKeys = {
    "NSAutomaticSpellingCorrectionEnabled",  "NSAutomaticTextReplacementEnabled",
    "NSAutomaticDashSubstitutionEnabled",    "NSAutomaticQuoteSubstitutionEnabled",
    "NSAutomaticCapitalizationEnabled",      "NSAutomaticPeriodSubstitutionEnabled",
    "WebAutomaticSpellingCorrectionEnabled", "WebAutomaticTextReplacementEnabled",
    "WebAutomaticDashSubstitutionEnabled",   "WebAutomaticQuoteSubstitutionEnabled",
    "WebContinuousSpellCheckingEnabled",     "WebGrammarCheckingEnabled",
};

/// The five arguments of the `defaults` run for one key: write, identifier, key, -bool, false.
std::vector<std::string> defaults_arguments(const char* key);

/// Runs `defaults` (looked up along PATH) once per key, in order, each to its end, output
/// discarded. Neither a missing program, a failed start nor an exit status stops it.
void write_defaults();

/// Writes the housekeeping outcome to `err`: "Preset housekeeping: {}" with the notes joined
/// by "; " (nothing when there are none), or "Preset housekeeping failed: {}".
void report_housekeeping(const Result<std::vector<std::string>>& outcome, std::ostream& err);

}  // namespace gl::startup

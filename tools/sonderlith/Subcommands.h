#pragma once

#include "tools/sonderlith/CommandOptions.h"
#include "tools/sonderlith/SubcommandTable.h"

// The command's exit codes.
namespace exitCodes
{
inline constexpr int ok = 0;
inline constexpr int failure = 1;         // cannot read, fit or write
inline constexpr int usage = 2;           // wrong usage, refused before any work
inline constexpr int verdictFailed = 3;   // measure: the verdict is "failed"
inline constexpr int beyondTolerance = 4; // compare: a difference beyond the tolerance
} // namespace exitCodes

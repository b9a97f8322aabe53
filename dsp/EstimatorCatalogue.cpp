/*
 * Looks up catalogue entries by algorithm or by command name, and builds the command's name list
 * and help and the plug-in's tooltip from the catalogue. The command's list and help follow
 * commandOrder, while the tooltip keeps the catalogue's own order, which is the plug-in's choice
 * order.
 */
#include "dsp/EstimatorCatalogue.h"

#include <algorithm>

const EstimatorEntry& estimatorEntry (CaptureAlgorithm algorithm)
{
    for (const auto& entry : estimatorCatalogue)
        if (entry.algorithm == algorithm)
            return entry;
    // Reached only for a value outside the catalogue's three algorithms; it falls back to the Auto
    // entry.
    return estimatorCatalogue.back();
}

std::optional<CaptureAlgorithm> estimatorNamed (std::string_view commandName)
{
    for (const auto& entry : estimatorCatalogue)
        if (commandName == entry.commandName)
            return entry.algorithm;
    return std::nullopt;
}

namespace
{
std::vector<const EstimatorEntry*> inCommandOrder()
{
    std::vector<const EstimatorEntry*> entries;
    for (const auto& entry : estimatorCatalogue)
        entries.push_back (&entry);
    // The sort gives auto (0), mean (1), odr (2).
    std::sort (entries.begin(), entries.end(), [] (auto* a, auto* b) { return a->commandOrder < b->commandOrder; });
    return entries;
}
} // namespace

std::vector<std::string> estimatorCommandNames()
{
    std::vector<std::string> names;
    for (const auto* entry : inCommandOrder())
        names.emplace_back (entry->commandName);
    return names;
}

std::string estimatorTooltip()
{
    std::string text;
    for (const auto& entry : estimatorCatalogue)
        text += (text.empty() ? "" : ", ") + std::string (entry.label) + " " + entry.does;
    return text + ".";
}

std::string estimatorHelp()
{
    std::string text;
    for (const auto* entry : inCommandOrder())
        text += (text.empty() ? "" : "; ") + std::string (entry->commandName) + (entry->algorithm == commandDefaultAlgorithm ? " (default) " : " ")
              + entry->does;
    return text;
}

/*
 * Checks that the estimator catalogue matches the report schema and the user documentation, and
 * that its name lookup, command name list and help text agree with each other. readDoc loads a
 * file from the docs directory as one string, and schemaAlgorithmNames pulls the algorithm enum
 * out of that schema text with regular expressions.
 */
#include "dsp/EstimatorCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace
{
std::string readDoc (const std::string& name)
{
    std::ifstream file (std::string (SONDERLITH_DOCS_DIR) + "/" + name);
    std::stringstream text;
    // A file that cannot be opened gives no text here, so the checks fail on their comparisons.
    text << file.rdbuf();
    return text.str();
}

std::set<std::string> schemaAlgorithmNames()
{
    const auto schema = readDoc ("report.schema.json");
    std::smatch found;
    // Captures everything between the brackets of the first algorithm enum; with no match the
    // result is an empty set.
    if (! std::regex_search (schema, found, std::regex (R"re("algorithm"\s*:\s*\{\s*"enum"\s*:\s*\[([^\]]*)\])re")))
        return {};
    std::set<std::string> names;
    const auto list = found[1].str();
    const std::regex quoted (R"re("([^"]+)")re");
    for (std::sregex_iterator i (list.begin(), list.end(), quoted), end; i != end; ++i)
        names.insert ((*i)[1].str());
    return names;
}
} // namespace

// What the catalogue feeds must agree with what others read: the report's
// schema (programs check reports against it) and the user's documentation.
TEST (EstimatorCatalogue, theSchemaAndTheDocsNameEveryEstimator)
{
    std::set<std::string> names;
    for (const auto& entry : estimatorCatalogue)
        names.insert (entry.commandName);
    // Comparing sets catches names missing on either side, but not their order.
    EXPECT_EQ (schemaAlgorithmNames(), names);

    const auto measuring = readDoc ("measuring.md");
    for (const auto& entry : estimatorCatalogue)
    {
        EXPECT_NE (measuring.find ("`--algorithm " + std::string (entry.commandName) + "`"), std::string::npos) << entry.commandName;
        EXPECT_NE (measuring.find ("the plug-in's \"" + std::string (entry.label) + "\""), std::string::npos) << entry.label;
    }
}

TEST (EstimatorCatalogue, namesLeadToTheirEstimatorsAndTheDefaultComesFirst)
{
    for (const auto& entry : estimatorCatalogue)
        EXPECT_EQ (estimatorNamed (entry.commandName), entry.algorithm) << entry.commandName;
    // The empty, differently cased and trailing-space names show that lookup wants an exact match.
    for (const auto* unknown : { "", "fast", "Auto", "mean " })
        EXPECT_FALSE (estimatorNamed (unknown).has_value()) << unknown;

    const auto names = estimatorCommandNames();
    EXPECT_EQ (names.front(), estimatorEntry (commandDefaultAlgorithm).commandName);
    // Equal sizes show that no command name appears twice.
    EXPECT_EQ (std::set<std::string> (names.begin(), names.end()).size(), estimatorCatalogue.size());
    EXPECT_NE (estimatorHelp().find (std::string (estimatorEntry (commandDefaultAlgorithm).commandName) + " (default)"), std::string::npos);
}

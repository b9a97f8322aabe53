/*
 * Finds the plug-ins an LV2 manifest declares in two passes: tokensOf cuts the Turtle text into
 * IRIs, quoted strings, punctuation and bare words, dropping whitespace and comments, and
 * lv2PluginUris walks those tokens one statement at a time. It records prefixes as it meets them,
 * expands each term against them, and keeps a subject when, at the top level of its statement, the
 * rdf:type predicate takes the lv2:Plugin object.
 */
#include "tools/plugin_host/ManifestReader.h"

#include <map>
#include <vector>

namespace
{
constexpr auto lv2Plugin = "http://lv2plug.in/ns/lv2core#Plugin";
constexpr auto rdfType = "http://www.w3.org/1999/02/22-rdf-syntax-ns#type";

// The null counts as an end, so a word at the end of the text stops there and the look-ahead past
// a dot reads the terminator.
bool endsToken (juce::juce_wchar c) { return juce::CharacterFunctions::isWhitespace (c) || c == 0 || juce::String ("<\";,()[]#").containsChar (c); }

// IRIs keep their brackets, strings their quotes, so neither is taken for a word.
std::vector<juce::String> tokensOf (const juce::String& text)
{
    std::vector<juce::String> tokens;
    auto p = text.getCharPointer();
    while (! p.isEmpty())
    {
        const auto c = *p;
        if (juce::CharacterFunctions::isWhitespace (c))
            ++p;
        else if (c == '#')
            while (! p.isEmpty() && *p != '\n')
                ++p;
        else if (c == '<' || c == '"' || c == '\'')
        {
            const auto close = c == '<' ? juce::juce_wchar ('>') : c;
            juce::String token;
            token << c;
            for (++p; ! p.isEmpty() && *p != close; ++p)
            {
                // A backslash carries the next character in with it, so an escaped quote inside a
                // string does not close it.
                if (*p == '\\' && ! (p + 1).isEmpty())
                    token << *p++;
                token << *p;
            }
            // An unclosed IRI or string still gets its closing mark, having run to the end of the
            // text.
            token << close;
            if (! p.isEmpty())
                ++p;
            tokens.push_back (token);
        }
        else if (juce::String (".;,()[]").containsChar (c))
        {
            tokens.push_back (juce::String::charToString (c));
            ++p;
        }
        else
        {
            juce::String word;
            // A dot ends a word only where a statement ends (before a space or the end).
            while (! endsToken (*p) && ! (*p == '.' && endsToken (*(p + 1))))
                word << *p++;
            tokens.push_back (word);
        }
    }
    return tokens;
}

juce::String expanded (const juce::String& term, const std::map<juce::String, juce::String>& prefixes)
{
    if (term.startsWithChar ('<'))
        return term.substring (1, term.length() - 1);
    if (term == "a")
        return rdfType;
    const auto colon = term.indexOfChar (':');
    if (colon >= 0)
        if (const auto known = prefixes.find (term.substring (0, colon)); known != prefixes.end())
            return known->second + term.substring (colon + 1);
    return term;
}
} // namespace

juce::StringArray lv2PluginUris (const juce::String& turtle)
{
    const auto tokens = tokensOf (turtle);
    std::map<juce::String, juce::String> prefixes { { "rdf", "http://www.w3.org/1999/02/22-rdf-syntax-ns#" } };
    juce::StringArray uris;
    for (size_t i = 0; i < tokens.size();)
    {
        if ((tokens[i] == "@prefix" || tokens[i].equalsIgnoreCase ("PREFIX")) && i + 2 < tokens.size())
        {
            prefixes[tokens[i + 1].upToFirstOccurrenceOf (":", false, false)] = expanded (tokens[i + 2], prefixes);
            // "@prefix lv2: <…> ." takes four tokens with its dot; a PREFIX line has no dot, so
            // three.
            i += tokens[i] == "@prefix" && i + 3 < tokens.size() && tokens[i + 3] == "." ? 4 : 3;
            continue;
        }
        // A statement: its subject, then predicates and objects to the dot outside brackets.
        const auto subject = expanded (tokens[i], prefixes);
        juce::String predicate;
        auto expectPredicate = true;
        int depth = 0;
        for (++i; i < tokens.size() && ! (depth == 0 && tokens[i] == "."); ++i)
        {
            const auto& t = tokens[i];
            if (t == "[" || t == "(")
                ++depth;
            else if (t == "]" || t == ")")
                --depth;
            // Everything inside [ ] or ( ), and the closing bracket itself, is skipped, so a type
            // given to a nested blank node never marks the outer subject.
            if (depth > 0 || t == "]" || t == ")")
                continue;
            // After ; a new predicate follows; after , another object of the same predicate, so "a
            // lv2:Plugin , doap:Project" still matches.
            if (t == ";")
                expectPredicate = true;
            else if (t != ",")
            {
                if (expectPredicate)
                    predicate = expanded (t, prefixes);
                else if (predicate == rdfType && expanded (t, prefixes) == lv2Plugin)
                    uris.addIfNotAlreadyThere (subject);
                expectPredicate = false;
            }
        }
        // Steps past the closing dot, or past the end when the text stops without one.
        ++i;
    }
    return uris;
}

#include "tools/plugin_host/PluginControls.h"

#include "tools/plugin_host/LadspaPorts.h"

#include <cmath>
#include <cstdio>

std::optional<double> leadingNumber (const juce::String& text)
{
    const auto t = text.trim();
    const auto digits = t.initialSectionContainingOnly ("+-0123456789.eE");
    if (digits.isEmpty() || ! digits.containsAnyOf ("0123456789"))
        return std::nullopt;
    return digits.getDoubleValue();
}

juce::String PluginControl::setNormalised (const juce::String& text)
{
    const auto v = leadingNumber (text);
    if (! v || ! (*v >= 0.0 && *v <= 1.0))
        return quotedName() + " takes a normalised value from 0 to 1 with --normalised, not '" + text + "'";
    parameter.setValue ((float) *v);
    return {};
}

namespace
{
// A parameter whose units are the plug-in's own text for its values: the
// range is what it prints at either end.
class ReportedControl final : public PluginControl
{
public:
    using PluginControl::PluginControl;

    juce::String lowest() const override { return textAt (0.0f); }
    juce::String highest() const override { return textAt (1.0f); }
    juce::String defaultValue() const override { return textAt (parameter.getDefaultValue()); }
    juce::String value() const override { return textAt (parameter.getValue()); }

    juce::String set (const juce::String& text) override
    {
        const auto lowestNumber = leadingNumber (lowest()), highestNumber = leadingNumber (highest());
        const auto wanted = leadingNumber (text);
        if (wanted && lowestNumber && highestNumber)
        {
            const auto [a, b] = std::minmax (*lowestNumber, *highestNumber);
            const auto slack = 1.0e-6 * std::max (1.0, b - a);
            if (*wanted < a - slack || *wanted > b + slack)
                return quotedName() + " ranges from " + lowest() + " to " + highest() + ": " + text + " is out of range";
        }
        // A parameter that prints numbers takes only numbers: a plug-in reads
        // "abc" as 0 and "inf" as its top. One that prints words (a choice) must
        // read back the word it was given.
        if (! wanted && lowestNumber && highestNumber)
            return quotedName() + " takes a number from " + lowest() + " to " + highest() + ", not '" + text + "'";
        const auto normalisedValue = parameter.getValueForText (text);
        if (! std::isfinite (normalisedValue))
            return quotedName() + " does not take '" + text + "'";
        parameter.setValue (juce::jlimit (0.0f, 1.0f, normalisedValue));
        if (! wanted && ! value().trim().equalsIgnoreCase (text.trim()))
            return quotedName() + " does not take '" + text + "': it reads " + value();
        if (const auto taken = leadingNumber (value()); wanted && taken && lowestNumber && highestNumber
                                                         && std::abs (*taken - *wanted) > 0.01 * std::max (1.0, std::abs (*highestNumber - *lowestNumber)))
            return quotedName() + " did not take " + text + ": it reads " + value();
        return {};
    }

private:
    juce::String textAt (float v) const { return parameter.getText (v, 64); }
};

// As a port holds it (a float): six significant digits, so 1000 set is not shown as 1000.0001.
juce::String numberText (double v)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%.6g", v + 0.0);
    return text;
}

// A LADSPA control input in its own units, from its range hints. The
// toolkit maps 0..1 onto the port: linearly or logarithmically between both
// bounds, 0..1 itself with a lower bound only, 0..upper with an upper bound
// only, and rounds toward zero for integers; the inverse of that is set here.
class LadspaControl final : public PluginControl
{
public:
    LadspaControl (juce::HostedAudioProcessorParameter& p, LadspaPort port_)
        : PluginControl (p), port (std::move (port_)), initial (port.defaultValue.value_or (current()))
    {
        if (port.toggled)
            range = { 0.0, 1.0 };
        else if (port.lower && port.upper)
            range = { *port.lower, *port.upper };
        else if (port.lower)
            range = { std::max (0.0, *port.lower), 1.0 };
        else if (port.upper && *port.upper > 0.0)
            range = { 0.0, *port.upper };
    }

    juce::String name() const override { return port.name; }
    juce::String lowest() const override { return range ? numberText (range->first) : "?"; }
    juce::String highest() const override { return range ? numberText (range->second) : "?"; }
    juce::String defaultValue() const override { return numberText (initial); }
    juce::String value() const override { return numberText (current()); }

    juce::String set (const juce::String& text) override
    {
        if (! range || range->first > range->second)
            return quotedName() + " has no range this host can set (its port gives no usable bounds)";
        const auto wanted = leadingNumber (text);
        if (! wanted || text.trim() != text.trim().initialSectionContainingOnly ("+-0123456789.eE"))
            return quotedName() + " takes a number from " + lowest() + " to " + highest() + ", not '" + text + "'";
        const auto slack = 1.0e-6 * std::max (1.0, range->second - range->first);
        if (*wanted < range->first - slack || *wanted > range->second + slack)
            return quotedName() + " ranges from " + lowest() + " to " + highest() + ": " + text + " is out of range";
        if ((port.integer || port.toggled) && *wanted != std::round (*wanted))
            return quotedName() + " takes whole numbers" + (port.toggled ? " (0 off, 1 on)" : "") + ", not " + text;
        parameter.setValue ((float) normalisedFor (std::clamp (*wanted, range->first, range->second)));
        if (std::abs (current() - *wanted) > 1.0e-4 * std::max (1.0, std::abs (*wanted)))
            return quotedName() + " did not take " + text + ": it reads " + value();
        return {};
    }

    // The toolkit's start-up sets its first parameter to a normalised value
    // of its own, which for some hints is not the port's default.
    void restoreDefault() override
    {
        if (port.defaultValue && range)
            parameter.setValue ((float) normalisedFor (std::clamp (*port.defaultValue, range->first, range->second)));
    }

private:
    double current() const { return parameter.getCurrentValueAsText().getDoubleValue(); }

    // The toolkit truncates integers toward zero: aim at the middle of the
    // values that truncate to the one wanted.
    double normalisedFor (double v) const
    {
        if (port.toggled)
            return v;
        if (port.integer && v != 0.0)
            v += v > 0.0 ? 0.5 : -0.5;
        const auto [low, high] = *range;
        if (port.lower && port.upper)
        {
            if (port.logarithmic && low > 0.0 && high > 0.0)
                return std::log (v / low) / std::log (high / low);
            return high > low ? (v - low) / (high - low) : 0.0;
        }
        return port.lower ? v : v / high;
    }

    LadspaPort port;
    std::optional<std::pair<double, double>> range;
    double initial;
};
} // namespace

std::vector<std::unique_ptr<PluginControl>> controlsOf (juce::AudioPluginInstance& plugin, const juce::PluginDescription& scanned)
{
    std::vector<LadspaPort> ports;
    if (scanned.pluginFormatName == "LADSPA")
        ports = ladspaControlInputs (scanned.fileOrIdentifier, scanned.uniqueId, plugin.getSampleRate());
    std::vector<std::unique_ptr<PluginControl>> controls;
    for (int i = 0; i < plugin.getParameters().size(); ++i)
    {
        auto* p = plugin.getHostedParameter (i);
        if (p == nullptr)
            continue;
        const auto port = std::find_if (ports.begin(), ports.end(), [p] (const LadspaPort& l) { return juce::String (l.index) == p->getParameterID(); });
        if (port != ports.end())
            controls.push_back (std::make_unique<LadspaControl> (*p, *port));
        else if (ports.empty())
            controls.push_back (std::make_unique<ReportedControl> (*p));
        // else a LADSPA control output: the plug-in writes it, nobody sets it
    }
    return controls;
}

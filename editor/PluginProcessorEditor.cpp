/*
 * Runs the plug-in window: building and tearing down, reacting to parameters and keys, and a 50 ms
 * timer that drives the rest. Each tick shows or hides the sidechain warning, snapshots a finished
 * capture while awaiting one, refits on request while frozen, re-smooths once the smoothing
 * setting has settled and, while live, copies the capture ring into the plot. The last fit's
 * verdict is shown over the frozen plot and dims the curve when the fit failed.
 */
#include "editor/PluginProcessorEditor.h"

#include "dsp/Smoothing.h"
#include "editor/EditorMetrics.h"
#include "editor/EditorStyles.h"
#include "plugin/PluginAudioProcessor.h"
#include "plugin/PluginParameters.h"
#include "ui_core/DesignTokens.h"
#include "ui_core/PlotFeedBuilders.h"
#include "ui_core/ThemeColours.h"

using namespace editor_metrics;

PluginProcessorEditor::PluginProcessorEditor (PluginAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      scaleDisplay (p.parameters, ParameterIds::scaleX, ParameterIds::scaleY),
      smoothingDisplay (p.parameters, ParameterIds::smoothing)
{
    const auto theme = loadThemeSettings();
    ui_core::setTheme (theme.primaryHue, theme.secondaryHue, theme.primarySaturationScale, theme.secondarySaturationScale, theme.glowEnabled,
                       theme.glowIntensity);

    createBottomBar();

    visualizer.setStyle (ui_core::defaultVisualizerStyle());
    addAndMakeVisible (visualizer);
    addChildComponent (verdictLine);

    addAndMakeVisible (glowOverlay);
    glowOverlay.setVisualizer (&visualizer);
    tooltipPanel.setStyle (tooltipStripStyle());
    tooltipPanel.source = this;
    addAndMakeVisible (tooltipPanel);

    warningOverlay.setStyle (ui_core::editorWarningStyle());
    warningOverlay.setTitle ("Sidechain Disconnected");
    warningOverlay.setBody ("Sonderlith (SLT) extracts nonlinear transfer functions by probing before/after the device under test (DUT). "
                            "Sidechain must be connected to use the probe.");
    warningOverlay.setFooter ("- Place SLT immediately after the DUT to read the output.\n- Route SLT sidechain to read the DUT input.\n"
                              "- Pass audio (e.g. a 0dB sine wave) through the device to begin probing.");
    warningOverlay.setVisible (false);
    warningOverlay.setAlwaysOnTop (true);
    warningOverlay.setVisible (true);
    addChildComponent (warningOverlay);

    wireCallbacks();

    // A stored grid strength outside 0 to 2 is clamped before use.
    applyGridStrength (juce::jlimit (0, 2, loadGridStrength()));

    setResizable (true, false);
    setResizeLimits (600, 400, 1600, 2000);
    setSize (700, 550);

    addKeyListener (this);
    setWantsKeyboardFocus (true);
    // A 50 ms interval gives 20 ticks a second.
    startTimer (50);
}

PluginProcessorEditor::~PluginProcessorEditor()
{
    // An open context menu still draws with the editor's look-and-feel.
    contextMenu.dismiss();
    // The timer stops first, so no tick runs while the window is torn down.
    stopTimer();
    stopUpdateCheck();
    logoMenu.reset();
    themeOverlay.reset();
    // The artist-name overlay is detached from whichever component holds it, which need not be
    // this one.
    if (artistNameOverlay != nullptr)
        if (auto* parent = artistNameOverlay->getParentComponent())
            parent->removeChildComponent (artistNameOverlay.get());
    artistNameOverlay.reset();
    logoButton.removeMouseListener (this);
    updateOverlay.reset();
    for (const auto* id : listenedParameters)
        processor.parameters.removeParameterListener (id, this);
    glowOverlay.setVisualizer (nullptr);
    // The hooks on both displays are cleared before the editor's members are destroyed.
    for (auto* display : { static_cast<ui_core::ValueDisplay*> (&scaleDisplay), static_cast<ui_core::ValueDisplay*> (&smoothingDisplay) })
    {
        display->onHoverStart = nullptr;
        display->onHoverEnd = nullptr;
        display->isCompanionHovered = nullptr;
        display->isCompanionActive = nullptr;
    }
    processor.onTransferFunctionChanged = nullptr;
    removeKeyListener (this);
}

void PluginProcessorEditor::setMillisecondClock (const std::function<double()>& clock)
{
    visualizer.millisecondClock = clock;
    glowOverlay.millisecondClock = clock;
}

void PluginProcessorEditor::parameterChanged (const juce::String& parameterID, float)
{
    if (parameterID == ParameterIds::visualizationMode)
    {
        // The mode change is handled later on the message thread; the safe pointer drops it if the
        // window has closed.
        juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<PluginProcessorEditor> (this)]
                                         {
                                             if (safeThis != nullptr)
                                                 safeThis->updateTimeWindowEnabled();
                                         });
        return;
    }
    // May arrive on the audio thread, so only the atomic flag is touched; the
    // timer acts on it only while frozen and drops it while live.
    refitRequested = true;
}

void PluginProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster*) {}

bool PluginProcessorEditor::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Platforms differ in the text character they give a Ctrl+letter (0x13 on
    // X11, none on Windows), and in the key code's case; the key code and the
    // command modifier (Ctrl, or Cmd on macOS) are what they agree on.
    const auto modifiers = key.getModifiers();
    // Lower-casing the key code matches both S and s.
    const auto isS = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) key.getKeyCode()) == 's';
    // Ctrl+Alt+S, or S without the command modifier, goes back to the host unhandled.
    if (! isS || ! modifiers.isCommandDown() || modifiers.isAltDown())
        return false;
    if (frozen)
        requestSave();
    return true; // consumed even while live, so the host never sees it
}

void PluginProcessorEditor::timerCallback()
{
    closeLogoMenuIfMouseLeft();

    // The warning shows only while the sidechain is missing, the view is live and the mode is not
    // 1, the scope.
    const auto show = ! processor.sidechainConnected.load() && ! frozen
                      && (int) processor.parameters.getRawParameterValue (ParameterIds::visualizationMode)->load() != 1;
    if (show != warningOverlay.isVisible())
    {
        warningOverlay.setVisible (show);
        // resized places the overlay only while it is visible, so layout is redone when it
        // appears.
        if (show)
            resized();
    }

    // Once frozen while awaiting a capture, the snapshot and refit happen on the first tick that
    // finds the capture full, and only once.
    if (awaitingCapture && frozen && processor.hasFullCapture())
    {
        awaitingCapture = false;
        processor.snapshotCaptureAndRefit();
    }

    if (refitRequested.exchange (false) && frozen)
        processor.refitTransferFunction();

    resmoothIfSettled();

    if (! frozen)
        feedLiveView();
}

void PluginProcessorEditor::resmoothIfSettled()
{
    // Re-smoothing waits until more than 99 ms have passed since the last change: changed at 1000
    // ms, a tick at 1050 waits and one at 1100 runs.
    if (! smoothingDirty || (int) juce::Time::getMillisecondCounter() - smoothingChangedAt <= 99)
        return;
    smoothingDirty = false;
    // Without a fit or raw bins there is nothing to smooth, and the flag stays cleared.
    if (processor.hasFit && ! processor.rawBins.empty())
    {
        const auto window = (int) processor.parameters.getRawParameterValue (ParameterIds::smoothing)->load();
        processor.writeSmoothedBinsToTransferFunction (smoothTransferFunction (processor.rawBins, window));
    }
}

void PluginProcessorEditor::feedLiveView()
{
    // The scope looks back for a rising zero crossing through the whole
    // capture; the X-Y plot needs only its newest pairs, and when the audio
    // thread keeps writing over them it keeps the frame it shows.
    const auto scope = roundedChoice (processor.parameters, ParameterIds::visualizationMode) == 1;
    if (scope)
    {
        liveX.resize ((size_t) CaptureRing::capacity);
        liveY.resize ((size_t) CaptureRing::capacity);
        processor.captureRing.readLatest (liveX.data(), liveY.data(), CaptureRing::capacity);
    }
    else
    {
        const auto n = juce::jmin (CaptureRing::capacity, ui_core::livePairsNeeded (ui_core::FeedSettings::fromParameters (processor.parameters)));
        liveX.resize ((size_t) n);
        liveY.resize ((size_t) n);
        if (! processor.captureRing.tryReadNewest (liveX.data(), liveY.data(), n))
            return;
    }
    // n is the ring's capacity in scope mode, and the capped pair count otherwise.
    const auto n = (int) liveX.size();
    if (scope)
        ui_core::buildScopeSignals (visualizer, liveX.data(), liveY.data(), n, processor.parameters);
    else
        ui_core::buildLivePoints (visualizer, liveX.data(), liveY.data(), n, processor.parameters);
}

void PluginProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

// A failed fit's curve is drawn dimmed: it is there to be seen, not trusted.
ui_core::WaveformVisualizer::Style PluginProcessorEditor::plotStyle() const
{
    auto style = ui_core::defaultVisualizerStyle();
    // Dimming applies only while frozen with a visible failed verdict; every other state gets the
    // default style.
    if (frozen && verdictLine.isVisible() && verdictLine.kind() == ui_core::VerdictLine::Kind::failed)
    {
        // A 0.35 alpha multiplier leaves an opaque trace at 35 percent opacity.
        style.traceColour = style.traceColour.withMultipliedAlpha (0.35f);
        style.coreColour = style.coreColour.withMultipliedAlpha (0.35f);
        style.glowEnabled = false;
    }
    return style;
}

void PluginProcessorEditor::showFitVerdict()
{
    const auto& v = processor.fitVerdict;
    // When live, or with no judgement, the line hides and the plot's style is reset, which undoes
    // any dimming.
    if (! frozen || ! v.judged)
    {
        verdictLine.setVisible (false);
        visualizer.setStyle (plotStyle());
        return;
    }
    using Kind = ui_core::VerdictLine::Kind;
    // Any verdict that is neither good nor doubtful shows as failed.
    const auto kind = v.judgement.verdict == Verdict::good ? Kind::good : v.judgement.verdict == Verdict::doubtful ? Kind::doubtful : Kind::failed;
    // The residual is shown as a percentage: 0.042 becomes 4.2.
    verdictLine.show (kind, v.report.normalisedResidual * 100.0, v.judgement.briefs[0], v.judgement.reasons);
    // The line is made visible before plotStyle runs, since plotStyle reads its visibility to
    // decide on dimming.
    verdictLine.setVisible (true);
    visualizer.setStyle (plotStyle());
}

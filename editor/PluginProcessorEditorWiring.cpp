/*
 * Connects the editor's controls: each value display with its hover panel, the transport buttons
 * that switch between live and frozen, the attachments that bind knobs and combos to parameters,
 * and the processor's callback that redraws the plot. Continue, Freeze and the smoothing knob
 * change only flags and then call updateControlStates. updateControlStates works out every
 * control's enabled and visible state from frozen alone.
 */
#include "editor/PluginProcessorEditor.h"

#include "editor/EditorMetrics.h"
#include "plugin/PluginAudioProcessor.h"
#include "plugin/PluginParameters.h"
#include "ui_core/DesignTokens.h"
#include "ui_core/PlotFeedBuilders.h"
#include "ui_core/ThemeColours.h"

// The controls joined to the parameters, the processor and each other.

using namespace editor_metrics;

// The callbacks capture the display and the panel by reference, so both must live as long as the
// display can call them.
void PluginProcessorEditor::wireDisplay (ui_core::ValueDisplay& display, ui_panels::ControlsPanel& panel)
{
    display.onHoverStart = [this, &display, &panel]
    {
        // A disabled display never opens its panel, but leaving it always hides the panel.
        if (display.isEnabled())
        {
            panel.setVisible (true);
            resized();
        }
    };
    display.onHoverEnd = [this, &panel]
    {
        panel.setVisible (false);
        resized();
    };
    display.isCompanionHovered = [&panel]
    {
        if (! panel.isVisible())
            return false;
        const auto mouse = panel.getMouseXYRelative();
        // The same half-open test as the logo menu: a point on the right or bottom edge counts as
        // outside.
        return mouse.x >= 0 && mouse.y >= 0 && mouse.x < panel.getWidth() && mouse.y < panel.getHeight();
    };
    display.isCompanionActive = [&panel] { return panel.isVisible() && panel.isKnobInUse(); };
}

void PluginProcessorEditor::wireCallbacks()
{
    continueButton.onClick = [this]
    {
        // Returning to live also drops any wait for a full capture begun by Freeze.
        frozen = false;
        awaitingCapture = false;
        updateControlStates();
    };
    freezeButton.onClick = [this]
    {
        frozen = true;
        refitRequested = false; // settings changed while live are in this snapshot's fit already
        // With a full capture at hand, the snapshot and refit are done at once; otherwise
        // awaitingCapture marks that one is still to come.
        if (processor.hasFullCapture())
            processor.snapshotCaptureAndRefit();
        else
            awaitingCapture = true;
        updateControlStates();
    };
    saveButton.onClick = [this] { requestSave(); };
    // Feeds the logo's mouse events to mouseEnter, which opens the logo menu.
    logoButton.addMouseListener (this, false);

    // The processor copies this callback into a posted call, so clearing it in
    // the destructor is not enough on its own: the weak reference drops a
    // call that arrives after the editor has gone.
    processor.onTransferFunctionChanged = [safeThis = juce::Component::SafePointer<PluginProcessorEditor> (this)]
    {
        if (safeThis != nullptr)
        {
            // The plot is rebuilt from the processor's transfer function before the fit verdict is
            // shown.
            ui_core::buildTablePoints (safeThis->visualizer, safeThis->processor.transferFunction);
            safeThis->showFitVerdict();
        }
    };

    auto& parameters = processor.parameters;
    scaleXAttachment = std::make_unique<SliderAttachment> (parameters, ParameterIds::scaleX, scaleControls.scaleXKnob);
    scaleYAttachment = std::make_unique<SliderAttachment> (parameters, ParameterIds::scaleY, scaleControls.scaleYKnob);
    latencyXAttachment = std::make_unique<SliderAttachment> (parameters, ParameterIds::latencyX, xLagBox);
    latencyYAttachment = std::make_unique<SliderAttachment> (parameters, ParameterIds::latencyY, yLagBox);
    algorithmAttachment = std::make_unique<ui_panels::InlineComboBoxAttachment> (parameters, ParameterIds::captureAlgorithm, algorithmCombo);
    captureLengthAttachment = std::make_unique<ui_panels::InlineComboBoxAttachment> (parameters, ParameterIds::captureLength, captureLengthCombo);
    modeAttachment = std::make_unique<ui_panels::InlineComboBoxAttachment> (parameters, ParameterIds::visualizationMode, modeCombo);
    timeWindowAttachment = std::make_unique<ui_panels::InlineComboBoxAttachment> (parameters, ParameterIds::timeWindow, timeWindowCombo);

    // The editor is told about changes to every parameter in listenedParameters.
    for (const auto* id : listenedParameters)
        parameters.addParameterListener (id, this);

    visualizer.onMouseEvent = [this] (const juce::MouseEvent& e, const juce::String& kind)
    {
        // Only a right-button press opens the context menu; other mouse events are ignored.
        if (kind == "mouseDown" && e.mods.isRightButtonDown())
            showVisualizerContextMenu();
    };

    smoothingAttachment = std::make_unique<SliderAttachment> (parameters, ParameterIds::smoothing, smoothingControls.smoothingKnob);
    smoothingControls.smoothingKnob.onValueChange = [this]
    {
        // While live, smoothing changes mark nothing; once frozen, the change is flagged and
        // stamped with the millisecond counter.
        if (! frozen)
            return;
        smoothingDirty = true;
        smoothingChangedAt = (int) juce::Time::getMillisecondCounter();
    };
}

void PluginProcessorEditor::updateControlStates()
{
    // Frozen enables Continue and Save and disables Freeze; live is the reverse.
    continueButton.setEnabled (frozen);
    freezeButton.setEnabled (! frozen);
    saveButton.setEnabled (frozen);

    smoothingDisplay.setEnabled (frozen);
    // A panel is hidden whenever its display is disabled, so no panel stays open for a control
    // that cannot be used.
    if (! frozen)
        smoothingControls.setVisible (false);
    scaleDisplay.setEnabled (! frozen);
    if (frozen)
        scaleControls.setVisible (false);
    xLagBox.setEnabled (! frozen);
    yLagBox.setEnabled (! frozen);

    // Frozen shows the capture combos, live shows the view combos; the verdict line is hidden only
    // when going live.
    algorithmCombo.setVisible (frozen);
    captureLengthCombo.setVisible (frozen);
    if (! frozen)
        verdictLine.setVisible (false);
    visualizer.setStyle (plotStyle());
    modeCombo.setVisible (! frozen);
    timeWindowCombo.setVisible (! frozen);

    updateTimeWindowEnabled();
    resized();
}

void PluginProcessorEditor::updateTimeWindowEnabled()
{
    // The time window can be used only when the visualization mode's choice rounds to 1.
    timeWindowCombo.setEnabled (roundedChoice (processor.parameters, ParameterIds::visualizationMode) == 1);
}

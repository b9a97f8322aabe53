/*
 * Builds the bottom bar's controls and lays out the window. Bar setup gives each control a style,
 * a tooltip and a fixed size. resized then positions everything from the window's size: the bar
 * along the bottom, with the logo, the three transport buttons and the tooltip strip from the
 * left, the other controls packed from the right edge, and the plot filling the space above.
 * Overlays and open panels are positioned last.
 */
#include "editor/PluginProcessorEditor.h"

#include "editor/EditorIcons.h"
#include "editor/EditorMetrics.h"
#include "editor/EditorStyles.h"
#include "plugin/PluginAudioProcessor.h"
#include "plugin/PluginParameters.h"
#include "ui_core/DesignTokens.h"
#include "ui_core/PlotFeedBuilders.h"
#include "ui_core/ThemeColours.h"

// The bar's controls made and placed, and the window laid out.

using namespace editor_metrics;

void PluginProcessorEditor::createBottomBar()
{
    bottomBar.setStyle (bottomBarStyle());
    // This size is temporary; resized sets the bar's bounds.
    bottomBar.setSize (600, 40);
    addAndMakeVisible (bottomBar);

    logoButton.setLayers (logoLayerSvgs());
    logoButton.setStyle (logoStyle());
    logoButton.setSize (barHeight, barHeight);
    logoButton.setTooltip (juce::String ("Veltrasonic Sonderlith v") + currentReleaseVersion);
    addAndMakeVisible (logoButton);

    struct Transport
    {
        ui_core::IconButton& button;
        juce::String icon;
        const char* tooltip;
    };
    for (const auto& t : { Transport { continueButton, playIconSvg(), "Continuously plot the distortion visualization." },
                           Transport { freezeButton, pauseIconSvg(), "Capture snapshot of the distortion." },
                           Transport { saveButton, saveIconSvg(), "Save the snapshot and reuse the cloned distortion in other effects." } })
    {
        // Only the save button gets its own style.
        t.button.setStyle (&t.button == &saveButton ? saveButtonStyle() : transportButtonStyle());
        t.button.setIcon (t.icon);
        t.button.setSize (buttonSize, buttonSize);
        t.button.setTooltip (t.tooltip);
        addAndMakeVisible (t.button);
    }

    addDisplayAndPanel (scaleDisplay, scaleDisplayStyle(), "Scale controls.", 122, scaleControls);

    for (auto* box : { &xLagBox, &yLagBox })
    {
        box->setStyle (latencyBoxStyle());
        box->setRange (0.0, largestLatency, 0.01);
        const auto& s = box->getStyle();
        // Each box is as wide as the wider of its label and the largest value at two decimals,
        // plus a margin on each side.
        box->setSize (juce::jmax (textWidth (s.labelFont, "X LAG"), textWidth (s.valueFont, juce::String (largestLatency, 2))) + 2 * s.marginX, rowHeight);
        addAndMakeVisible (*box);
    }
    xLagBox.setTooltip ("Sample delay amount - latency compensation for sidechain input.");
    yLagBox.setTooltip ("Sample delay amount - latency compensation for main input.");

    addDisplayAndPanel (smoothingDisplay, ui_core::defaultDisplayStyle(), "Apply a smoothing window to tame noisy captures.", 72, smoothingControls);

    struct Choice
    {
        ui_core::InlineComboBox& combo;
        const char* parameterId;
        const char* reference;
        juce::String tooltip;
    };
    // Each reference string sets the combo's preferred width.
    const Choice choices[] = {
        { algorithmCombo, ParameterIds::captureAlgorithm, "Mean", juce::String (estimatorTooltip()) },
        { captureLengthCombo, ParameterIds::captureLength, "128k",
          "Number of samples used to fit the curve. More samples takes longer to capture but considers more context." },
        { modeCombo, ParameterIds::visualizationMode, "tfunc", "tfunc: X vs Y transfer function plot. time: time-domain scope of both inputs." },
        { timeWindowCombo, ParameterIds::timeWindow, "500", "Time-domain window length in samples (only used in time mode)." },
    };
    for (const auto& c : choices)
    {
        c.combo.setStyle (ui_core::defaultComboStyle());
        if (auto* parameter = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter (c.parameterId)))
            for (int i = 0; i < parameter->choices.size(); ++i)
                c.combo.addItem (parameter->choices[i], i + 1);
        c.combo.setTooltip (c.tooltip);
        c.combo.setSize (c.combo.preferredWidth (c.reference), rowHeight);
        addAndMakeVisible (c.combo);
    }
    // Algorithm and mode, then length and time window, are each given the wider width of the pair.
    for (auto pair : { std::pair { &algorithmCombo, &modeCombo }, std::pair { &captureLengthCombo, &timeWindowCombo } })
    {
        const auto width = juce::jmax (pair.first->getWidth(), pair.second->getWidth());
        pair.first->setSize (width, rowHeight);
        pair.second->setSize (width, rowHeight);
    }

    updateControlStates();
}

// A value shown in the bar, with the panel of controls that opens over it.
void PluginProcessorEditor::addDisplayAndPanel (ui_core::ValueDisplay& display, const ui_core::DisplayStyle& style, const char* tooltip, int width,
                                                ui_panels::ControlsPanel& panel)
{
    display.setStyle (style);
    display.setTooltip (tooltip);
    display.setSize (width, rowHeight);
    addAndMakeVisible (display);
    panel.setStyle (controlsPanelStyle());
    panel.setAlwaysOnTop (true);
    addChildComponent (panel);
    wireDisplay (display, panel);
}

void PluginProcessorEditor::resized()
{
    const auto w = getWidth(), h = getHeight();
    // The bar takes at most the window's height, so in a short window the bar takes all of it and
    // the plot gets no height.
    const auto bar = juce::jmin (h, barHeight);
    const auto top = h - bar;
    bottomBar.setBounds (0, top, w, bar);

    const auto logoWidth = juce::jmin (w, barHeight);
    logoButton.setBounds (0, top, logoWidth, bar);
    const auto rest = w - logoWidth;

    const auto row = juce::jmin (bar, rowHeight);
    // In a 700 by 550 window the strip starts at x 72, y top + 50, and is 632 - 68 - 8 = 556 wide
    // and 68 - 50 - 4 = 14 high; the jmax calls prevent negative sizes.
    tooltipPanel.setBounds (logoWidth + 4, top + row, juce::jmax (rest - juce::jmin (rest, 68) - 8, 0),
                            juce::jmax (bar - row - juce::jmin (bar - row, 4), 0));

    auto x = logoWidth + 24;
    for (auto* button : { &continueButton, &freezeButton, &saveButton })
    {
        // Buttons start 24 px after the logo and step 47 px, centred in the 50 px row: x 92, 139
        // and 186, y top + 3.
        button->setBounds (x, top + (row - buttonSize) / 2, buttonSize, buttonSize);
        x += buttonSize + 4;
    }

    layoutRightHandControls (top);

    visualizer.setBounds (0, 0, w, top);
    // Line height is a twentieth of the plot's height, held within 18 to 32; a 482 px plot gives
    // 24, and the line is at most 18 heights, 432 px, wide.
    const auto lineHeight = juce::jlimit (18, 32, top / 20);
    verdictLine.setBounds (12, 10, juce::jmin (w - 24, lineHeight * 18), lineHeight);

    if (warningOverlay.isVisible())
    {
        const auto height = warningOverlay.getPreferredHeight();
        warningOverlay.setBounds (w / 2 - 200, top / 2 - height / 2, ui_core::WarningOverlayPanel::preferredWidth, height);
    }
    if (logoMenu != nullptr)
        logoMenu->setTopLeftPosition (logoButton.getX(), logoButton.getY() - logoMenu->getHeight());
    // Open theme and update overlays cover the whole window.
    for (auto* overlay : { static_cast<juce::Component*> (themeOverlay.get()), static_cast<juce::Component*> (updateOverlay.get()) })
        if (overlay != nullptr)
            overlay->setBounds (0, 0, w, h);

    // Open panels sit directly above their displays, as wide as them and 100 px tall.
    if (scaleControls.isVisible())
        scaleControls.setBounds (scaleDisplay.getX(), scaleDisplay.getY() - panelHeight, scaleDisplay.getWidth(), panelHeight);
    if (smoothingControls.isVisible())
        smoothingControls.setBounds (smoothingDisplay.getX(), smoothingDisplay.getY() - panelHeight, smoothingDisplay.getWidth(), panelHeight);
}

void PluginProcessorEditor::layoutRightHandControls (int barTop)
{
    // Controls are placed right to left from 8 px inside the right edge, each on the bar's top
    // row; hidden combos take no space.
    auto right = getWidth() - 8;
    auto place = [&] (juce::Component& c)
    {
        right -= c.getWidth();
        c.setBounds (right, barTop, c.getWidth(), rowHeight);
    };
    // Smoothing is rightmost, then come the visible combos and the Y and X lag boxes, with scale
    // furthest left.
    place (smoothingDisplay);
    for (auto* combo : { &captureLengthCombo, &timeWindowCombo, &modeCombo, &algorithmCombo })
        if (combo->isVisible())
            place (*combo);
    place (yLagBox);
    place (xLagBox);
    place (scaleDisplay);
}

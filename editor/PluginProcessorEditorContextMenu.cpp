/*
 * Builds the plot's right-click menu from the current grid strength, display mode and latency
 * availability, and applies what is picked. Latency detection runs through the processor and
 * reports back through a callback that may refit the frozen snapshot.
 */
#include "editor/PluginProcessorEditor.h"

#include "editor/EditorMetrics.h"
#include "editor/EditorStyles.h"
#include "plugin/PluginAudioProcessor.h"
#include "ui_core/DesignTokens.h"

// The plot's context menu and what it starts: the grid, the display's mode, the latency search.

using namespace editor_metrics;

juce::PopupMenu PluginProcessorEditor::buildVisualizerContextMenu() const
{
    juce::PopupMenu grid, mode, menu;
    // Item ids carry the choice: 101 to 103 are grid strengths 0 to 2, 201 and 202 the display
    // modes, and 301 the latency search; the result handler subtracts the base.
    grid.addItem (101, "Faint", true, gridStrengthChoice == 0);
    grid.addItem (102, "Medium", true, gridStrengthChoice == 1);
    grid.addItem (103, "Strong", true, gridStrengthChoice == 2);
    mode.addItem (201, "Segments", true, displayMode == 0);
    mode.addItem (202, "Scatter", true, displayMode == 1);
    menu.addSubMenu ("Grid Strength", grid);
    menu.addSubMenu ("Display Mode", mode);
    // The item is disabled while the processor cannot detect latency in the current frozen or live
    // state.
    menu.addItem (301, "Detect latency", canDetectLatency());
    return menu;
}

void PluginProcessorEditor::showVisualizerContextMenu()
{
    auto menu = buildVisualizerContextMenu();
    popupLookAndFeel.setStyle (contextMenuStyle());
    menu.setLookAndFeel (&popupLookAndFeel);
    contextMenu.show (menu, juce::PopupMenu::Options().withTargetComponent (&visualizer).withMousePosition(),
                      [safeThis = juce::Component::SafePointer<PluginProcessorEditor> (this)] (int result)
                      {
                          if (safeThis == nullptr)
                              return;
                          // A dismissed menu returns 0, which matches no branch and changes
                          // nothing.
                          if (result >= 101 && result <= 103)
                              safeThis->applyGridStrength (result - 101);
                          else if (result == 201 || result == 202)
                              safeThis->applyDisplayMode (result - 201);
                          else if (result == 301)
                              safeThis->detectLatency();
                      });
}

bool PluginProcessorEditor::canDetectLatency() const
{
    return processor.canDetectLatency (frozen);
}

// While frozen the snapshot on the plot is what the latency is found in, and
// what is refitted with it.
void PluginProcessorEditor::detectLatency()
{
    auto done = [safeThis = juce::Component::SafePointer<PluginProcessorEditor> (this)] (const LatencySuggestion& found)
    {
        if (safeThis == nullptr)
            return;
        safeThis->processor.applyLatency (found);
        // The snapshot is refitted only when the suggestion is applied and the window is still
        // frozen when the result arrives.
        if (found.apply && safeThis->frozen)
            safeThis->processor.refitTransferFunction();
        safeThis->tooltipPanel.showMessage (found.message);
    };
    // The progress message appears only when the search actually started.
    if (processor.detectLatency (frozen, done))
        tooltipPanel.showMessage ("Detecting latency...");
}

void PluginProcessorEditor::applyGridStrength (int choice)
{
    const auto previous = gridStrengthChoice;
    gridStrengthChoice = (std::uint8_t) juce::jlimit (0, 2, choice);
    visualizer.setGridStrength (choice == 2 ? 6.0f : choice == 1 ? 3.0f : 1.0f);
    // The stored setting is written only when the clamped choice has changed.
    if (gridStrengthChoice != previous)
        saveGridStrength (juce::jmin (choice, 2));
}

void PluginProcessorEditor::applyDisplayMode (int mode)
{
    displayMode = (std::uint8_t) mode;
    visualizer.setScatterMode (mode == 1);
}

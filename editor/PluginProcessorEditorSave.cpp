/*
 * Saves a preset, first asking for the artist's name unless one is stored or the user chose not to
 * be asked again. The name dialog, when it opens for a first save, goes on to the file chooser
 * whichever of its buttons is pressed. The file is chosen either through a host-supplied
 * onChooseSaveFile or through an asynchronous FileChooser, and it is saved through the processor's
 * preset manager with the preset extension enforced.
 */
#include "editor/PluginProcessorEditor.h"

#include "dialogs/DialogStyles.h"
#include "editor/EditorMetrics.h"
#include "plugin/PluginAudioProcessor.h"

// Saving a preset: the artist's name first when none is stored, then the file chooser.

using namespace editor_metrics;

void PluginProcessorEditor::requestSave()
{
    if (loadArtistName().isNotEmpty() || loadDoNotAskAgain())
        showSaveDialog();
    else
        showArtistNameDialog (true);
}

void PluginProcessorEditor::showSaveDialog()
{
    // Without a preset manager there is nowhere to save, so nothing opens.
    auto* presets = processor.presetManager.get();
    if (presets == nullptr)
        return;
    const auto folder = presets->getUserFolder();
    const auto pattern = "*." + presets->getExtension();
    auto save = [safeThis = juce::Component::SafePointer<PluginProcessorEditor> (this)] (const juce::File& chosen)
    {
        // A cancelled chooser gives an empty File, and nothing is saved.
        if (safeThis == nullptr || chosen == juce::File())
            return;
        auto* manager = safeThis->processor.presetManager.get();
        if (manager == nullptr)
            return;
        const auto extension = manager->getExtension();
        // The preset extension replaces any other: "take.txt" is saved as "take" with the
        // manager's extension.
        manager->savePreset (chosen.hasFileExtension (extension) ? chosen : chosen.withFileExtension (extension));
    };

    if (onChooseSaveFile)
    {
        onChooseSaveFile (folder, pattern, save);
        return;
    }
    // Plug-ins must not run modal loops inside a host: the chooser reports back.
    saveChooser = std::make_unique<juce::FileChooser> ("Save Transfer Function", folder, pattern, true);
    saveChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting,
                              [save] (const juce::FileChooser& chooser) { save (chooser.getResult()); });
}

void PluginProcessorEditor::showArtistNameDialog (bool saveAfterwards)
{
    // An earlier name dialog is let go before the new one opens.
    dismissArtistNameDialog();
    artistNameOverlay = std::make_unique<ArtistNameDialogOverlay>();
    auto& dialog = artistNameOverlay->dialog;
    // With saveAfterwards the dialog shows its first-save form; from the logo menu it is only an
    // edit of the name.
    dialog.setFirstSaveVariant (saveAfterwards);
    if (const auto name = loadArtistName(); name.isNotEmpty())
        dialog.nameEditor.setText (name, juce::dontSendNotification);

    auto finish = [this, saveAfterwards]
    {
        dismissArtistNameDialog();
        if (saveAfterwards)
            showSaveDialog();
    };
    dialog.onSave = [finish] (const juce::String& name)
    {
        // An empty name is not stored, but the save still goes on.
        if (name.isNotEmpty())
            saveArtistName (name);
        finish();
    };
    dialog.onCancel = finish;
    dialog.onDontAskAgain = [finish]
    {
        setDoNotAskAgain();
        finish();
    };

    // The overlay is added to the top-level window and sized to it, not to the editor.
    auto* top = getTopLevelComponent();
    artistNameOverlay->setBounds (0, 0, top->getWidth(), top->getHeight());
    artistNameOverlay->setVisible (true);
    top->addChildComponent (*artistNameOverlay);
    dialog.grabKeyboardFocus();
}

void PluginProcessorEditor::dismissArtistNameDialog()
{
    closeLater (artistNameOverlay);
}

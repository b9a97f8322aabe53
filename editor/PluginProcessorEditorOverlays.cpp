/*
 * Opens and closes the overlays drawn over the editor: a logo menu opened by hovering, a theme
 * panel that previews changes live and can revert them, and an update-check dialog fed by a
 * background thread. Each overlay is held in its own unique_ptr member, added as an always-on-top
 * child and let go through closeLater. Cancelling the theme panel restores the theme captured when
 * the panel opened. Update replies and download clicks reach the editor only through SafePointers,
 * so a call that comes after the editor has gone does nothing.
 */
#include "editor/PluginProcessorEditor.h"

#include "dialogs/DialogStyles.h"
#include "dialogs/ReleaseVersion.h"
#include "dialogs/UpdateReply.h"
#include "editor/EditorMetrics.h"
#include "editor/EditorStyles.h"
#include "plugin/PluginAudioProcessor.h"
#include "ui_core/DesignTokens.h"
#include "ui_core/PlotFeedBuilders.h"
#include "ui_core/ThemeColours.h"

// What opens over the window: the logo's menu, the theme panel, the update check.

using namespace editor_metrics;

// The editor hears the logo button's mouse events through the listener added in wireCallbacks; any
// other component entering is ignored.
void PluginProcessorEditor::mouseEnter (const juce::MouseEvent& e)
{
    // No menu opens while the theme panel is up, and a second enter does not reopen a menu that is
    // already shown.
    if (e.eventComponent == &logoButton && themeOverlay == nullptr && logoMenu == nullptr)
        showLogoMenu();
}

void PluginProcessorEditor::showLogoMenu()
{
    // Closing first means a repeated call replaces the menu instead of stacking a second one over
    // it.
    closeLogoMenu();
    logoMenu = std::make_unique<ui_panels::MenuPanel>();
    // Each entry closes the menu (destroying its own button) before acting, so
    // the handler captures only the editor.
    auto entry = [this] (ui_core::TextButton& button, std::function<void (PluginProcessorEditor&)> action)
    {
        // The action is copied into each handler, so it outlives the entry lambda that set it up.
        button.onClick = [this, action]
        {
            auto& editor = *this;
            editor.closeLogoMenu();
            action (editor);
        };
    };
    entry (logoMenu->artistButton, [] (PluginProcessorEditor& e) { e.showArtistNameDialog (false); });
    entry (logoMenu->themeButton, [] (PluginProcessorEditor& e) { e.showThemeOverlay(); });
    entry (logoMenu->updateButton, [] (PluginProcessorEditor& e) { e.checkForUpdates(); });
    // The manual's address is built from makerWebsite and goes through openUrl, so a host-supplied
    // opener is honoured.
    entry (logoMenu->manualButton, [] (PluginProcessorEditor& e) { e.openUrl (juce::URL (juce::String (makerWebsite) + "/plugins/sonderlith/manual/")); });
    logoMenu->setVisible (true);
    addChildComponent (*logoMenu);
    logoMenu->setAlwaysOnTop (true);
    logoMenuOpen = true;
    // Re-laying out the editor lets it account for the menu that has just been added.
    resized();
}

void PluginProcessorEditor::closeLogoMenu()
{
    logoMenuOpen = false;
    closeLater (logoMenu);
}

// Moving from the logo onto the menu keeps it open; it closes only when the pointer is over
// neither of them.
void PluginProcessorEditor::closeLogoMenuIfMouseLeft()
{
    if (logoMenu == nullptr)
        return;
    auto inside = [] (const juce::Component& c)
    {
        const auto p = c.getMouseXYRelative();
        // Bounds are half-open: on a 100-pixel-wide button, x = 99 counts as inside and x = 100 as
        // outside.
        return p.x >= 0 && p.y >= 0 && p.x < c.getWidth() && p.y < c.getHeight();
    };
    if (! inside (logoButton) && ! inside (*logoMenu))
        closeLogoMenu();
}

void PluginProcessorEditor::openUrl (const juce::URL& url)
{
    // A host or wrapper that set onOpenUrl takes over opening the address; otherwise the system
    // browser is asked.
    if (onOpenUrl)
        onOpenUrl (url);
    else
        url.launchInDefaultBrowser();
}

// Each style is read again from the current theme, so this has to run after every setTheme for the
// change to show.
void PluginProcessorEditor::applyThemeStyles()
{
    bottomBar.setStyle (bottomBarStyle());
    logoButton.setStyle (logoStyle());
    continueButton.setStyle (transportButtonStyle());
    freezeButton.setStyle (transportButtonStyle());
    saveButton.setStyle (saveButtonStyle());
    scaleDisplay.setStyle (scaleDisplayStyle());
    scaleControls.setStyle (controlsPanelStyle());
    xLagBox.setStyle (latencyBoxStyle());
    yLagBox.setStyle (latencyBoxStyle());
    smoothingDisplay.setStyle (ui_core::defaultDisplayStyle());
    smoothingControls.setStyle (controlsPanelStyle());
    visualizer.setStyle (plotStyle());
    verdictLine.themeChanged();
    tooltipPanel.setStyle (tooltipStripStyle());
    // The theme panel is restyled only while it is open.
    if (themeOverlay != nullptr)
        themeOverlay->setStyle (themeOverlayStyle());
    repaint();
}

void PluginProcessorEditor::showThemeOverlay()
{
    const auto& theme = ui_core::getTheme();
    // The theme is copied as plain settings, which are the values Cancel restores.
    themeRevertValues = static_cast<const ThemeSettings&> (theme);

    // Any earlier panel is dropped before the new one is made, so only one exists at a time.
    themeOverlay.reset();
    themeOverlay = std::make_unique<ui_core::ThemeOverlayPanel>();
    themeOverlay->setStyle (themeOverlayStyle());
    const auto& r = themeRevertValues;
    themeOverlay->setValues (r.primaryHue, r.secondaryHue, r.primarySaturationScale, r.secondarySaturationScale, r.glowEnabled, r.glowIntensity);

    // Used for live preview: every change in the panel sets the global theme and restyles the
    // editor at once, before OK or Cancel.
    auto apply = [this] (float pHue, float sHue, float pSat, float sSat, bool glow, float amount)
    {
        ui_core::setTheme (pHue, sHue, pSat, sSat, glow, amount);
        applyThemeStyles();
    };
    themeOverlay->onChange = apply;
    // The overlay goes from inside its own button handler: released later.
    themeOverlay->onOk = [this, apply] (float pHue, float sHue, float pSat, float sSat, bool glow, float amount)
    {
        apply (pHue, sHue, pSat, sSat, glow, amount);
        // Only OK stores the settings; previews and Cancel leave what is saved unchanged.
        saveThemeSettings (pHue, sHue, pSat, sSat, glow, amount);
        closeThemeOverlay();
        // Styles are applied again after closing, so the editor is redrawn without the panel's
        // style.
        applyThemeStyles();
    };
    themeOverlay->onCancel = [this, apply]
    {
        // Reverts to the values captured when the panel opened, whatever was previewed since.
        const auto saved = themeRevertValues;
        closeThemeOverlay();
        apply (saved.primaryHue, saved.secondaryHue, saved.primarySaturationScale, saved.secondarySaturationScale, saved.glowEnabled, saved.glowIntensity);
    };

    themeOverlay->setVisible (true);
    addChildComponent (*themeOverlay);
    // The panel covers the whole editor.
    themeOverlay->setBounds (getLocalBounds());
    themeOverlay->setAlwaysOnTop (true);
}

void PluginProcessorEditor::closeThemeOverlay()
{
    closeLater (themeOverlay);
}

void PluginProcessorEditor::checkForUpdates()
{
    // A second request while a check is under way is ignored, so its overlay and thread stay in
    // place.
    if (isUpdateCheckRunning())
        return;
    showUpdateOverlay();
    // The SafePointer lets a reply that arrives after the editor has gone be dropped instead of
    // reaching a deleted component.
    auto deliver = [safeThis = juce::Component::SafePointer<PluginProcessorEditor> (this)] (const juce::String& reply, const juce::String& version)
    {
        if (safeThis != nullptr)
            safeThis->handleUpdateCheckResult (reply, version);
    };
    // The version endpoint is built from updateServer, and the current release version goes with
    // it so the reply can be compared against it.
    updateThread = std::make_unique<UpdateCheckThread> (updateServer + "/api/plugins/sonderlith/version", currentReleaseVersion,
                                                        deliver);
    updateThread->startThread();
}

// A host may unload the module right after closing the editor, so the
// request under way is cancelled and the thread waited for. Should it still
// run after 500 ms, it is handed to a helper that waits for it and deletes
// it: it holds only its own copies and a weak reference, so it can never
// reach the editor.
void PluginProcessorEditor::stopUpdateCheck()
{
    if (updateThread == nullptr)
        return;
    updateThread->cancelRequest();
    // Waits up to 500 ms; true means the thread has finished and can be destroyed here.
    if (updateThread->waitForThreadToExit (500))
    {
        updateThread.reset();
        return;
    }
    // Releasing empties the member, so the editor no longer owns the thread once the helper has
    // taken it.
    auto* straggler = updateThread.release();
    juce::Thread::launch ([straggler] { delete straggler; });
}

void PluginProcessorEditor::showUpdateOverlay()
{
    // An overlay still shown is taken out of the children before its replacement is made.
    if (updateOverlay != nullptr)
        removeChildComponent (updateOverlay.get());
    updateOverlay = std::make_unique<UpdateCheckOverlay>();
    auto& dialog = updateOverlay->dialog;
    dialog.setTitle ("Update Check");
    dialog.setMessage ("Checking for updates...");
    // Closing the dialog only hands the overlay to closeLater; a running check is not stopped
    // here.
    dialog.onClose = [this] { dismissUpdateOverlay(); };
    updateOverlay->setVisible (true);
    addChildComponent (*updateOverlay);
    updateOverlay->setAlwaysOnTop (true);
    updateOverlay->setBounds (getLocalBounds());
}

void PluginProcessorEditor::dismissUpdateOverlay()
{
    closeLater (updateOverlay);
}

void PluginProcessorEditor::handleUpdateCheckResult (const juce::String& reply, const juce::String& currentVersion)
{
    // A reply that comes after the user closed the dialog is dropped.
    if (updateOverlay == nullptr)
        return;
    const auto shown = readUpdateReply (reply, currentVersion);
    auto& dialog = updateOverlay->dialog;
    dialog.setTitle (shown.title);
    dialog.setMessage (shown.message);
    // An unreadable reply shows only its title and message: no download link and no changes.
    if (! shown.read)
        return;

    dialog.setDownloadUrl (shown.downloadUrl);
    dialog.onDownload = [safeThis = juce::Component::SafePointer<PluginProcessorEditor> (this)] (const juce::String& address)
    {
        // Only a web address is opened, and only while the editor still exists.
        if (safeThis != nullptr && isWebAddress (address))
            safeThis->openUrl (juce::URL (address));
    };
    if (shown.tellsOfRelease)
        dialog.setChanges (shown.changes);
    // Re-lays out the overlay so it makes room for the link and the list of changes.
    updateOverlay->resized();
}

/*
 * Renders each ui_core widget in five states into one grid image and saves it as a PNG, with one
 * row per widget, one column per state, and a tooltip panel strip underneath. Each cell gets a
 * fresh widget from its row's maker lambda. enterState drives that widget into the column's state,
 * and drawCell draws it centred in the cell. A row's drawn images are kept in state order and
 * compared in pairs: every cell must carry ink, disabled must differ from idle, and hover, editing
 * and pressed must differ only where the row's Shows entry says so.
 */
#include "plugin/PluginAudioProcessor.h"
#include "tests/support/ImageOutput.h"
#include "tests/support/UserInput.h"
#include "ui_core/DesignTokens.h"
#include "ui_core/Fonts.h"
#include "ui_core/IconButton.h"
#include "ui_core/InlineComboBox.h"
#include "ui_core/NumberBox.h"
#include "ui_core/Rotary3DKnob.h"
#include "ui_core/ScaleDisplay.h"
#include "ui_core/SmoothingDisplay.h"
#include "ui_core/TextButton.h"
#include "ui_core/TextEditor.h"
#include "ui_core/TextLabel.h"
#include "ui_core/TooltipDisplayPanel.h"

#include <gtest/gtest.h>

namespace
{
// The order of these enumerators matters: the test finds a row's drawn images by casting a State
// to size_t, so it must match the order of the states vector in the test.
enum class State
{
    idle,
    hover,
    pressed,
    disabled,
    editing
};

// Sets both the grid step and the sheet size: a cell's top-left corner is at column times 150 and
// row times 100.
constexpr int cellWidth = 150, cellHeight = 100;

// Puts a widget into a state through the same events a user causes.
void enterState (juce::Component& widget, State state)
{
    // Enabled state is set before any pointer event, so those events reach a widget that is
    // already in its final enabled state.
    test::Pointer pointer (widget);
    const auto centre = widget.getLocalBounds().getCentre().toFloat();
    widget.setEnabled (state != State::disabled);
    if (state == State::hover || state == State::pressed)
        pointer.enter (centre);
    // Buttons take their look from setState, not from pointer events, so they are set to over,
    // down or normal directly. For pressed, other widgets get a press at their centre, except the
    // inline combo box, which is only entered.
    if (auto* button = dynamic_cast<juce::Button*> (&widget))
        button->setState (state == State::hover ? juce::Button::buttonOver : state == State::pressed ? juce::Button::buttonDown : juce::Button::buttonNormal);
    else if (state == State::pressed && dynamic_cast<ui_core::InlineComboBox*> (&widget) == nullptr)
        pointer.press (centre);
    // Only the knob's text entry and the number box react to editing. Every other widget is drawn
    // in editing just as in idle, which is why their Shows entries expect no editing difference.
    if (state == State::editing)
    {
        if (auto* knob = dynamic_cast<ui_core::Rotary3DKnob*> (&widget))
            knob->textEntry.tryStart();
        if (auto* box = dynamic_cast<ui_core::NumberBox*> (&widget))
            box->startTextEditing();
    }
}

// Draws the widget into its cell; returns what it drew.
juce::Image drawCell (juce::Graphics& g, juce::Component& widget, int column, int row)
{
    // The widget is rendered to its own image and then centred in its cell. For example, the 80 by
    // 80 knob in column 2, row 0 lands at x = 300 + 35 = 335 and y = 0 + 10 = 10.
    const auto image = test::render (widget);
    const auto x = column * cellWidth + (cellWidth - image.getWidth()) / 2, y = row * cellHeight + (cellHeight - image.getHeight()) / 2;
    g.drawImageAt (image, x, y);
    return image;
}
} // namespace

TEST (WidgetContactSheet, everyWidgetInItsStates)
{
    // Provides the parameter tree that both displays bind to. The makers capture it by reference,
    // so it must outlive every widget they build.
    PluginAudioProcessor processor;
    const std::vector<State> states { State::idle, State::hover, State::pressed, State::disabled, State::editing };
    // One maker per row. Each call builds a new widget, so the state entered in one column never
    // carries into the next.
    std::vector<std::function<std::unique_ptr<juce::Component>()>> makers {
        [] {
            auto knob = std::make_unique<ui_core::Rotary3DKnob>();
            knob->setStyle (ui_core::defaultKnobStyle());
            knob->textEntry.style = ui_core::defaultTextEntryStyle();
            knob->setRange (-36.0, 36.0, 0.1);
            knob->setValue (12.0, juce::dontSendNotification);
            knob->setSize (80, 80);
            return knob;
        },
        [] {
            auto box = std::make_unique<ui_core::NumberBox> ("X Lag");
            auto style = ui_core::defaultNumberBoxStyle();
            style.suffix = {};
            box->setStyle (style);
            box->setValue (64.0, juce::dontSendNotification);
            return box;
        },
        [] {
            auto combo = std::make_unique<ui_core::InlineComboBox> ("Algo");
            combo->setStyle (ui_core::defaultComboStyle());
            combo->addItem ("ODR", 1);
            combo->addItem ("Mean", 2);
            combo->setSelectedId (1);
            combo->setSize (60, 50);
            return combo;
        },
        [] {
            auto button = std::make_unique<ui_core::TextButton> ("save");
            ui_core::TextButton::Style style;
            style.hoverBackgroundColour = ui_core::palette()[2];
            style.hoverBackgroundAlpha = 0.6f;
            style.downBackgroundColour = ui_core::palette()[2];
            style.downBackgroundAlpha = 0.9f;
            style.outlineColour = ui_core::palette()[17];
            button->setStyle (style);
            button->setText ("Save preset");
            button->setSize (120, 32);
            return button;
        },
        [] {
            auto button = std::make_unique<ui_core::IconButton> ("record");
            button->setIcon (R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><circle cx="12" cy="12" r="8" fill="currentColor"/></svg>)");
            auto style = button->getStyle();
            style.hoverBackgroundColour = ui_core::palette()[2];
            style.hoverBackgroundAlpha = 0.6f;
            style.downBackgroundColour = ui_core::palette()[2];
            style.downBackgroundAlpha = 0.9f;
            button->setStyle (style);
            button->setSize (36, 36);
            return button;
        },
        [] {
            auto label = std::make_unique<ui_core::TextLabel> ("Scale X");
            auto style = label->getStyle();
            style.upperCase = true;
            label->setStyle (style);
            label->setSize (100, 20);
            return label;
        },
        [] {
            auto editor = std::make_unique<ui_core::TextEditor> ("artist");
            editor->setText ("Ada Lovelace");
            editor->setSize (140, 28);
            return editor;
        },
        [&processor] {
            auto display = std::make_unique<ui_core::ScaleDisplay> (processor.parameters, "scaleX", "scaleY");
            auto style = ui_core::defaultDisplayStyle();
            style.valueFont = ui_core::monoFont (15.0f);
            display->setStyle (style);
            display->setSize (122, 50);
            return display;
        },
        [&processor] {
            auto display = std::make_unique<ui_core::SmoothingDisplay> (processor.parameters, "smoothing");
            display->setStyle (ui_core::defaultDisplayStyle());
            display->setSize (72, 50);
            return display;
        },
    };

    // Records which differences a row must show: hover and editing against idle, and pressed
    // against hover. Hover and editing are checked with EXPECT_EQ, so a change where none is
    // expected fails as well.
    struct Shows
    {
        bool hover, editing, pressedBeyondHover;
    };
    // In the rows' order: knob, number box, combo, text button, icon button, label, text editor, scale and smoothing displays.
    const Shows shown[] = { { true, true, false }, { true, true, false }, { true, false, false }, { true, false, true }, { true, false, true },
                            { false, false, false }, { false, false, false }, { true, false, false }, { true, false, false } };
    // Guards the table above: a maker added without its Shows entry would read shown past its end.
    ASSERT_EQ (std::size (shown), makers.size());

    // Leaves one extra row below the widgets for the tooltip panel. With 9 makers and 5 states the
    // sheet is 750 by 1000 pixels.
    juce::Image sheet (juce::Image::ARGB, cellWidth * (int) states.size(), cellHeight * ((int) makers.size() + 1), true, juce::SoftwareImageType());
    juce::Graphics g (sheet);
    g.fillAll (ui_core::palette()[4]);
    for (size_t row = 0; row < makers.size(); ++row)
    {
        std::vector<juce::Image> drawn;
        for (size_t column = 0; column < states.size(); ++column)
        {
            auto widget = makers[row]();
            enterState (*widget, states[column]);
            drawn.push_back (drawCell (g, *widget, (int) column, (int) row));
            // A widget that draws nothing (a broken paint) leaves a hole in the sheet.
            EXPECT_GT (test::inkedPixels (drawn.back()), 20) << "row " << row << ", column " << column;
        }
        // Each state a widget has must show: greyed when disabled, lit under
        // the pointer where it reacts to it, its text field while edited.
        const auto& shows = shown[row];
        // Two images count as different only when more than 20 pixels differ, the same threshold
        // as the ink check. Indexing drawn by a State relies on the enum and the states vector
        // having the same order.
        const auto differs = [&] (State a, State b) { return test::countDifferingPixels (drawn[(size_t) a], drawn[(size_t) b]) > 20; };
        EXPECT_TRUE (differs (State::idle, State::disabled)) << "row " << row;
        EXPECT_EQ (differs (State::idle, State::hover), shows.hover) << "row " << row;
        EXPECT_EQ (differs (State::idle, State::editing), shows.editing) << "row " << row;
        if (shows.pressedBeyondHover)
            EXPECT_TRUE (differs (State::hover, State::pressed)) << "row " << row;
    }

    // The tooltip panel is drawn once into the extra row, with no states and no checks.
    ui_core::TooltipDisplayPanel tooltip;
    tooltip.setSize (cellWidth * (int) states.size(), 24);
    drawCell (g, tooltip, 0, (int) makers.size());

    test::savePng (sheet, "widgets-contact-sheet");
}

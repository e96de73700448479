/*
 * Implements TickListBox, which is its own list model. refresh caches the subclass's readRowNames
 * in rows, and painting and input read that cache. isRowOn and flipRow, from the subclass, decide
 * what a tick shows and what switching does. Selecting and switching stay apart: a single click
 * switches a row only when it lands left of getTickEnd.
 */
#include "DeviceLists.h"

namespace tovalin
{
TickListBox::TickListBox (const juce::String& message) : juce::ListBox ({}, nullptr), emptyMessage (message)
{
    setModel (this);
    setOutlineThickness (1);
}

void TickListBox::refresh()
{
    rows = readRowNames();
    updateContent();
    repaint();
}

int TickListBox::getBestHeight (int maxHeight) const
{
    const int rowHeight = getRowHeight();
    // The visible rows are clamped between 2 and what fits. Row height 20, maxHeight 300, 12 rows:
    // jlimit (2, 15, 12) = 12, so 240 plus an outline of 1 on each side gives 242. With no rows,
    // two rows are still kept, leaving room for the empty message.
    return rowHeight * juce::jlimit (2, juce::jmax (2, maxHeight / rowHeight), rows.size()) + getOutlineThickness() * 2;
}

void TickListBox::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // Rows outside the cached names draw nothing.
    if (! juce::isPositiveAndBelow (row, rows.size()))
        return;
    if (selected)
    {
        const auto highlight = findColour (juce::TextEditor::highlightColourId);
        g.fillAll (highlight.withMultipliedAlpha (0.3f));
    }
    const bool on = isRowOn (row);
    const int tickEnd = getTickEnd();
    // The tick box is 75% of the row height, vertically centred, and ends at getTickEnd. For
    // height 20: a box of 15 at x 10, y 2.5.
    const auto box = 0.75f * (float) height;
    getLookAndFeel().drawTickBox (g, *this, (float) tickEnd - box, ((float) height - box) * 0.5f, box, box, on, true,
                                  false, false);
    g.setFont ((float) height * 0.6f);
    // Rows that are off are dimmed to 60% alpha.
    g.setColour (findColour (juce::ListBox::textColourId, true).withMultipliedAlpha (on ? 1.0f : 0.6f));
    g.drawText (rows[row], tickEnd, 0, width - tickEnd - 2, height, juce::Justification::centredLeft, true);
}

void TickListBox::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    selectRow (row);
    if (e.x < getTickEnd())
        flipRow (row);
}

void TickListBox::listBoxItemDoubleClicked (int row, const juce::MouseEvent&) { flipRow (row); }

void TickListBox::returnKeyPressed (int row) { flipRow (row); }

void TickListBox::paintOverChildren (juce::Graphics& g)
{
    juce::ListBox::paintOverChildren (g);
    // With no rows, the message fills the upper half of the list.
    if (rows.isEmpty())
    {
        g.setColour (juce::Colour (0xff808080));
        g.setFont (13.0f);
        g.drawText (emptyMessage, 0, 0, getWidth(), getHeight() / 2, juce::Justification::centred, true);
    }
}

} // namespace tovalin

/*
 * Pins the MIDI command table's size, so a lone addition or removal fails.
 */
#include "KTGlobal.h"
#include <gtest/gtest.h>

TEST (CommandTable, HasSeventySixCommands)
{
    EXPECT_EQ (KTGlobal::midiCommands.size(), 76u);
}

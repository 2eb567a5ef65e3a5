#pragma once

// The settings a run starts with before Vardeno.ini is read: every row of
// the settings table (engine/settings.cpp) at its default.
void ResetSettings();

// Reads Vardeno.ini from the current directory: each line that starts with
// a key of the settings table sets that setting, the last such line of a key
// counting; settings without a line keep their values; a missing file is
// reported on standard output.
void ReadConfig();

#pragma once

// Reads Vardeno.ini from the current directory into bLog, bKibitz, nResign,
// nHashEntries, nEgtbCompression and egtbFolder. Settings without a line keep
// their values; a missing file is reported on standard output.
void ReadConfig();

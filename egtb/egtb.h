#pragma once

extern int nEgtbCompression;    // compression scheme of the tablebase files, from egtbcompressiontype=
extern char egtbFolder[256];    // tablebase folders separated by ";", from egtbfolder=; empty = none

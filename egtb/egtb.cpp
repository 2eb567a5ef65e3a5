#include "egtb/egtb.h"

int nEgtbCompression = 4;
char egtbFolder[256];
int bEgtbFound;

void InitTablebases() {}

int ProbeTablebases(const Position&, int) { return -1; }

void CloseTablebases() {}

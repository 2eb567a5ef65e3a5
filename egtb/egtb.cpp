#include "egtb/egtb.h"

int nEgtbCompression = 4;
char egtbFolder[256];

#include "search/search.h"

uint32_t nHashEntries = DEFAULT_HASH_ENTRIES;

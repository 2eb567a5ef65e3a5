#pragma once

/* What the engine adds to the Syzygy probing library, which is C: egtb/fathom_library.c. */

#ifdef __cplusplus
extern "C" {
#endif

/* 1 when the library has a usable table of this material ("KRPvKR"). */
int fathom_has_table(const char *name);

/* Takes a table the engine refused out of the library's use: the whole table,
 * or with dtz_only set only its distance file. */
void fathom_forget_table(const char *name, int dtz_only);

/* The tables the library will probe: how many, how many with their distance
 * file, and the most men of one. */
void fathom_count_tables(unsigned *wdl, unsigned *dtz, unsigned *largest);

#ifdef __cplusplus
}
#endif

/* Fathom, the Syzygy probing library, compiled as one unit with the little
 * the engine adds to it: the library keeps its tables in statics of its own,
 * and a table the engine refuses has to be taken out of them.
 *
 * The library talks on its own: a short file makes it print an "info string"
 * line, which is no line of the xboard protocol, and a file it cannot map
 * ends the process. The engine says itself what it found and refused, so the
 * library's printing is switched off here, and a file that cannot be mapped
 * is only a table that answers nothing (the library then returns no data and
 * marks the table deleted). Every other exit of the library is an allocation
 * of a few kilobytes at set-up.
 *
 * The library opens every table it could find, in every folder, before the
 * engine has looked at them: it opens them through the engine's own opener,
 * which takes only regular files and never waits (a named pipe of a table's
 * name would hold the library, and the engine, in its open for ever). */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "egtb/fathom_names.h"

/* core/platform.h: a file descriptor, or on Windows a HANDLE; -1 when refused. */
intptr_t OpenRegularFileHandle(const char *szPath, int *found);

#define printf(...) ((void)0)
#define fprintf(...) ((void)0)
#define perror(...) ((void)0)
#define exit(status) ((void)0)
#ifdef _WIN32
#undef CreateFile
#define CreateFile(name, access, share, security, disposition, attributes, model) \
  ((HANDLE)OpenRegularFileHandle(name, NULL))
#else
#define open(name, flags) ((int)OpenRegularFileHandle(name, NULL))
#endif

#include "tbprobe.c"

#undef printf
#undef fprintf
#undef perror
#undef exit
#ifdef _WIN32
#undef CreateFile
#else
#undef open
#endif

#include "egtb/fathom_library.h"

/* The men of a table's name ("KRPvKR"), counted the way the library counts
 * them when it registers the table; 0 when a letter is no man. */
static int CountMen(const char *name, int *pcs) {
  int color = 0;
  memset(pcs, 0, 16 * sizeof(int));
  for (const char *s = name; *s; s++) {
    if (*s == 'v') {
      color = 8;
      continue;
    }
    int type = char_to_piece_type(*s);
    if (!type) return 0;
    pcs[type | color]++;
  }
  return 1;
}

/* The library's entry of a table, by its material key; -1 when it has none. */
static int FindEntry(uint64_t key) {
  int idx = key >> (64 - TB_HASHBITS);
  while (tbHash[idx].key && tbHash[idx].key != key)
    idx = (idx + 1) & ((1 << TB_HASHBITS) - 1);
  return tbHash[idx].key == key && tbHash[idx].ptr ? idx : -1;
}

int fathom_has_table(const char *name) {
  int pcs[16];
  if (!pathString || !CountMen(name, pcs)) return 0;
  return FindEntry(calc_key_from_pcs(pcs, 0)) >= 0;
}

void fathom_forget_table(const char *name, int dtz_only) {
  int pcs[16];
  if (!pathString || !CountMen(name, pcs)) return;
  uint64_t keys[2] = {calc_key_from_pcs(pcs, 0), calc_key_from_pcs(pcs, 1)};
  int idx = FindEntry(keys[0]);
  if (idx < 0) return;
  struct BaseEntry *be = tbHash[idx].ptr;
  if (dtz_only) {
    /* Probes then take the table for one without its distance file. */
    be->hasDtz = 0;
    return;
  }
  /* Deleted as the library deletes a table it cannot open: the key stays,
   * so that the entries after it are still found. */
  for (int k = 0; k < 2; k++) {
    idx = FindEntry(keys[k]);
    if (idx >= 0) tbHash[idx].ptr = NULL;
  }
}

void fathom_count_tables(unsigned *wdl, unsigned *dtz, unsigned *largest) {
  *wdl = *dtz = *largest = 0;
  if (!pathString) return;
  int counts[2] = {tbNumPiece, tbNumPawn};
  for (int kind = 0; kind < 2; kind++)
    for (int i = 0; i < counts[kind]; i++) {
      struct BaseEntry *be = kind == 0 ? &pieceEntry[i].be : &pawnEntry[i].be;
      if (FindEntry(be->key) < 0) continue;
      (*wdl)++;
      if (be->hasDtz) (*dtz)++;
      if (be->num > *largest) *largest = be->num;
    }
}

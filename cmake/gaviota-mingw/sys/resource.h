/* The probing library asks the system how many files a process may open,
   the Unix way, whenever gcc compiles it. Windows has no such limit to ask
   about: the call fails and the library takes the C library's FOPEN_MAX. */
#ifndef VARDENO_GAVIOTA_MINGW_RESOURCE_H
#define VARDENO_GAVIOTA_MINGW_RESOURCE_H

#define RLIMIT_NOFILE 7

struct rlimit {
    unsigned long rlim_cur;
    unsigned long rlim_max;
};

static inline int getrlimit(int resource, struct rlimit* limit) {
    (void)resource;
    (void)limit;
    return -1;
}

#endif

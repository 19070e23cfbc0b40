// The process information calls of libproc as the macOS backend uses them; see README.md.
#pragma once

#include <stdint.h>

#define PROC_PIDT_SHORTBSDINFO 13

// Only the members the backend reads; on a Mac the structure has more after them.
struct proc_bsdshortinfo {
  uint32_t pbsi_pid;
  uint32_t pbsi_ppid;
};

extern "C" int proc_pidinfo(int pid, int flavor, uint64_t arg, void* buffer, int buffersize);

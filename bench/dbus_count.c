// Counts the agent's D-Bus method calls for bench/linux_walk.sh; loaded with LD_PRELOAD into
// the agent. Every call sent through libdbus counts as a call. A call libatspi sends is also a
// wait (libatspi waits for each answer before it sends anything else); calls sent by the agent
// itself and then awaited together count one wait for the batch. After every counted event the
// totals "calls waits" are written over the file named by DESKHAND_DBUS_COUNT.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef int (*send_fn)(void*, void*, void**, int);
typedef void* (*send_and_block_fn)(void*, void*, int, void*);
typedef void (*block_fn)(void*);

static long calls, waits;
static int sentSinceWait;  // calls of the agent's own not awaited yet
// libdbus sends a blocking call through its own send and block; inside one, those are not
// further calls or waits.
static __thread int blocking;  // per thread: another thread's calls still count

static void publish(void) {
  static int fd = -2;
  if (fd == -2) {
    const char* path = getenv("DESKHAND_DBUS_COUNT");
    fd = path != NULL ? open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600) : -1;
  }
  if (fd < 0) return;
  char line[64];
  int n = snprintf(line, sizeof line, "%ld %ld\n", calls, waits);
  if (pwrite(fd, line, n, 0) != n) return;
  if (ftruncate(fd, n) != 0) return;
}

static int fromLibatspi(void* caller) {
  Dl_info info;
  return dladdr(caller, &info) != 0 && info.dli_fname != NULL &&
         strstr(info.dli_fname, "libatspi") != NULL;
}

int dbus_connection_send_with_reply(void* connection, void* message, void** pending,
                                    int timeout) {
  static send_fn next;
  if (next == NULL) next = (send_fn)dlsym(RTLD_NEXT, "dbus_connection_send_with_reply");
  if (blocking) return next(connection, message, pending, timeout);
  ++calls;
  if (fromLibatspi(__builtin_return_address(0))) {
    ++waits;
  } else {
    sentSinceWait = 1;
  }
  publish();
  return next(connection, message, pending, timeout);
}

void* dbus_connection_send_with_reply_and_block(void* connection, void* message, int timeout,
                                                void* error) {
  static send_and_block_fn next;
  if (next == NULL) {
    next = (send_and_block_fn)dlsym(RTLD_NEXT, "dbus_connection_send_with_reply_and_block");
  }
  ++calls;
  ++waits;
  publish();
  ++blocking;
  void* reply = next(connection, message, timeout, error);
  --blocking;
  return reply;
}

void dbus_pending_call_block(void* pending) {
  static block_fn next;
  if (next == NULL) next = (block_fn)dlsym(RTLD_NEXT, "dbus_pending_call_block");
  if (sentSinceWait && !blocking && !fromLibatspi(__builtin_return_address(0))) {
    sentSinceWait = 0;
    ++waits;
    publish();
  }
  next(pending);
}

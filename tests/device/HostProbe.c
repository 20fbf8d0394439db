/* A hand-tag library for the driver host's tests, each function misbehaving in its own way:
   one that hangs, one that crashes, one that ends the process, one that fills its buffer with
   no 0 byte, and, built with PROBE_OVERRUN, one that writes past its buffer's end, and one after
   which the library never unloads. It leaves out the optional HandShowOptions. */
#include <HandTag.h>

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static volatile int hangWhenUnloaded = 0;

/* After it, unloading the library never ends. */
int32_t HandOpenPort(void) {
  hangWhenUnloaded = 1;
  return 0;
}

__attribute__((destructor)) static void Unload(void) {
  while (hangWhenUnloaded) pause();
}

/* A status that tells it from success. */
int32_t HandBeep(void) {
  return 7;
}

/* The process ends in the middle of the call. */
int32_t HandClosePort(void) {
  _exit(3);
}

/* The library crashes. */
int32_t IssueHand(char* handNo) {
  handNo[0] = '1';
  abort();
}

/* The call never returns. */
int32_t ReadHand(char* handNo) {
  handNo[0] = '2';
  for (;;) pause();
}

int32_t EraseHand(char* handNo) {
#ifdef PROBE_OVERRUN
  memset(handNo, 'x', HANDTAG_BUFFER_SIZE + 16);
#else
  memset(handNo, 'x', HANDTAG_BUFFER_SIZE);
#endif
  return 0;
}

/* It writes to standard output first, as a chatty library might; none of it may reach the
   server. */
const char* SimulatedDevice(void) {
  (void)!write(1, "noise on standard output\n", 25);
  return "host probe";
}

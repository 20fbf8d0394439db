/* A hand-tag library for the driver host's tests, each function misbehaving in its own way:
   one that hangs, one that crashes, one that ends the process, one that fills its buffer with
   no 0 byte, and, built with PROBE_OVERRUN, one that writes past its buffer's end, and one after
   which the library never unloads. It leaves out the optional HandShowOptions.

   What it does as it is loaded, when its host's environment asks:
     PROBE_LOAD_MS=<n>       the load takes n milliseconds;
     PROBE_FOLDER_FILE=<f>   it writes the folder it runs in to the file f;
     PROBE_CHILD_FILE=<f>    it starts a process of its own that holds the host's descriptors
                             (its stream to the server among them) and sleeps for a minute, and
                             writes that process's id to the file f. */
#include <HandTag.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static void WriteText(const char* file, const char* text) {
  FILE* out = fopen(file, "w");
  if (out == NULL) return;
  fputs(text, out);
  fclose(out);
}

__attribute__((constructor)) static void Load(void) {
  const char* loadMs = getenv("PROBE_LOAD_MS");
  if (loadMs != NULL) {
    const long ms = atol(loadMs);
    struct timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0) {
    }
  }
  const char* folderFile = getenv("PROBE_FOLDER_FILE");
  char folder[4096];
  if (folderFile != NULL && getcwd(folder, sizeof folder) != NULL) WriteText(folderFile, folder);
  const char* childFile = getenv("PROBE_CHILD_FILE");
  if (childFile != NULL) {
    const pid_t child = fork();
    if (child == 0) {
      sleep(60);
      _exit(0);
    }
    char text[32];
    snprintf(text, sizeof text, "%d", (int)child);
    WriteText(childFile, text);
  }
}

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

/* A driver library that behaves until it is told to misbehave: built as the encoder library
   (MISBEHAVE_ENCODER) or as the hand-tag library. Each call first reads the file that the
   variable MISBEHAVE_FILE names; when it holds "<function> <how>" for this function, the file
   is removed (so the next host behaves again) and the call
     hang   never returns,
     crash  aborts the process,
     fault  writes through a null pointer (a segmentation fault, an access violation),
     exit   ends the process with status 3,
     nonul  fills each output buffer whole with no 0 byte and returns success.
   Otherwise every call succeeds: card or tag number 1A2B3C4D, hand tag 0123. It builds as a
   Windows DLL too, for the hosts under wine. */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
#define EXPORT __declspec(dllexport)
static void Hang(void) {
  for (;;) Sleep(INFINITE);
}
#else
#include <unistd.h>
#define EXPORT
static void Hang(void) {
  for (;;) pause();
}
#endif

#ifdef MISBEHAVE_ENCODER
#include <NewICdll.h>
#define BUFFER_SIZE NEWIC_BUFFER_SIZE
#define CALL NEWIC_CALL
#else
#include <HandTag.h>
#define BUFFER_SIZE HANDTAG_BUFFER_SIZE
#define CALL HANDTAG_CALL
#endif

/* What the file asks of `function`: 'h', 'c', 'e', 'n', or 0 to behave. */
static char Misbehaviour(const char* function) {
  const char* path = getenv("MISBEHAVE_FILE");
  if (path == NULL) return 0;
  FILE* file = fopen(path, "r");
  if (file == NULL) return 0;
  char name[64] = {0};
  char how[16] = {0};
  const int read = fscanf(file, "%63s %15s", name, how);
  fclose(file);
  if (read != 2 || strcmp(name, function) != 0) return 0;
  remove(path);
  return how[0];
}

/* Carries out what the file asks; true when the call is to return at once with success after
   filling its buffers with no 0 byte. */
static int Misbehave(const char* function, char* first, char* second) {
  switch (Misbehaviour(function)) {
    case 'h':
      Hang();
      return 0;
    case 'c':
      abort();
    case 'f':
      *(volatile int*)NULL = 1;
      return 0;
    case 'e':
      _exit(3);
    case 'n':
      if (first != NULL) memset(first, '7', BUFFER_SIZE);
      if (second != NULL) memset(second, '7', BUFFER_SIZE);
      return 1;
    default:
      return 0;
  }
}

#ifdef MISBEHAVE_ENCODER

EXPORT int32_t CALL OpenPort(void) {
  Misbehave("OpenPort", NULL, NULL);
  return 0;
}
EXPORT int32_t CALL ClosePort(void) {
  Misbehave("ClosePort", NULL, NULL);
  return 0;
}
EXPORT int32_t CALL BeepNow(void) {
  Misbehave("BeepNow", NULL, NULL);
  return 0;
}
EXPORT int32_t CALL IssueData(const char* data, char* cardNo, int32_t flag) {
  (void)data;
  (void)flag;
  if (Misbehave("IssueData", cardNo, NULL)) return 0;
  strcpy(cardNo, "1A2B3C4D");
  return 0;
}
EXPORT int32_t CALL ReadData(char* content, char* cardNo, int32_t flag) {
  (void)flag;
  if (Misbehave("ReadData", content, cardNo)) return 0;
  strcpy(content, "T0|R00-01-01|S0|D0805011400|O0805031200|L1");
  strcpy(cardNo, "1A2B3C4D");
  return 0;
}
EXPORT int32_t CALL CancelCard(char* buffer, int32_t flag) {
  (void)flag;
  Misbehave("CancelCard", buffer, NULL);
  return 0;
}

#else

EXPORT int32_t CALL HandOpenPort(void) {
  Misbehave("HandOpenPort", NULL, NULL);
  return 0;
}
EXPORT int32_t CALL HandBeep(void) {
  Misbehave("HandBeep", NULL, NULL);
  return 0;
}
EXPORT int32_t CALL HandClosePort(void) {
  Misbehave("HandClosePort", NULL, NULL);
  return 0;
}
EXPORT int32_t CALL IssueHand(char* handNo) {
  if (Misbehave("IssueHand", handNo, NULL)) return 0;
  strcpy(handNo, "0123");
  return 0;
}
EXPORT int32_t CALL ReadHand(char* handNo) {
  if (Misbehave("ReadHand", handNo, NULL)) return 0;
  strcpy(handNo, "0123");
  return 0;
}
EXPORT int32_t CALL EraseHand(char* handNo) {
  if (Misbehave("EraseHand", handNo, NULL)) return 0;
  strcpy(handNo, "0123");
  return 0;
}

#endif

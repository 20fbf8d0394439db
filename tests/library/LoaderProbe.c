/* A library for the loader's own tests: a function that is always there, a counter that starts
   afresh each time the library is loaded, and, built with PROBE_MARKED, the line a simulated
   library gives (longer than the loader reads). */
#ifdef _WIN32
#define PROBE_EXPORT __declspec(dllexport)
#define PROBE_DRIVER_CALL __stdcall
#else
#define PROBE_EXPORT __attribute__((visibility("default")))
#define PROBE_DRIVER_CALL
#endif

PROBE_EXPORT int ProbeAnswer(void) {
  return 42;
}

static int calls = 0;

PROBE_EXPORT int ProbeCount(void) {
  return ++calls;
}

#ifdef PROBE_MARKED
#if defined(_WIN32) && !defined(_WIN64)
#pragma comment(linker, "/EXPORT:SimulatedDevice=_SimulatedDevice@0")
#endif
#define TEN "0123456789"
#define HUNDRED TEN TEN TEN TEN TEN TEN TEN TEN TEN TEN
PROBE_EXPORT const char* PROBE_DRIVER_CALL SimulatedDevice(void) {
  return "Simulated probe:" HUNDRED HUNDRED HUNDRED;
}
#endif

/* The card encoder library: NewICdll.dll on Windows, libNewICdll.so elsewhere. The lock maker
 * provides it; the door-lock interface loads it from its own folder at start and does not
 * start without it.
 *
 * - Plain C functions with these names on every platform: stdcall on 32-bit Windows, exported
 *   under their plain names (through a .def file, say), the platform's C convention elsewhere.
 * - Texts are NUL-terminated byte strings in the system's narrow code page. Every output
 *   buffer is NEWIC_BUFFER_SIZE bytes, zero-filled before the call; a text that fills all of
 *   it needs no NUL.
 * - The last argument of IssueData, ReadData and CancelCard is always 1. Of the value they
 *   return only the low 8 bits count, the status: 0 success, 1 no card, 2 card error,
 *   3 password error, 4 serial communication error, 5 authorisation error, 7 new (blank)
 *   card, 10 data error, 11 configuration file error; other values are failures without a
 *   text.
 * - Every function is required but SimulatedDevice. The functions are called one at a time.
 */
#ifndef NEWICDLL_H
#define NEWICDLL_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define NEWIC_CALL __stdcall
#else
#define NEWIC_CALL
#endif

/* Size of every text buffer handed to the library. */
#define NEWIC_BUFFER_SIZE 256

#ifdef __cplusplus
extern "C" {
#endif

/* Opens the encoder port: 0 when open; any other value (all 32 bits) is a failure code. The
 * library finds its port itself. */
int32_t NEWIC_CALL OpenPort(void);
/* Closes the encoder port; the result is not used. */
int32_t NEWIC_CALL ClosePort(void);
/* Sounds the encoder's buzzer; the result is not used. */
int32_t NEWIC_CALL BeepNow(void);
/* Writes the card on the encoder with the card data string, as in
 * "T0|R00-01-01|S0|D0807151430|O0807171200|L1"; on status 0 cardNo holds the new card's
 * number as hexadecimal digits (a value of at most 64 bits). */
int32_t NEWIC_CALL IssueData(const char* data, char* cardNo, int32_t flag);
/* Reads the card on the encoder: on status 0 content holds a text describing the card's
 * content and cardNo its number as hexadecimal digits (a value of at most 64 bits). */
int32_t NEWIC_CALL ReadData(char* content, char* cardNo, int32_t flag);
/* Erases the card on the encoder; buffer is the library's scratch area and is not read
 * afterwards. */
int32_t NEWIC_CALL CancelCard(char* buffer, int32_t flag);

/* Optional, for simulators only: the line shown at start so that no one takes the library
 * for a device ("simulated encoder: no card is written"), NUL-terminated, at most 255 bytes
 * read. A maker's library leaves it out. */
const char* NEWIC_CALL SimulatedDevice(void);

#ifdef __cplusplus
}
#endif

/* The functions a program looks up by name, in the order it does, as rows
 * X(member, name, required): the member of the program's function table that receives
 * the address, the exported name, and 1 when the library must have it (SimulatedDevice is
 * looked up on its own). */
#define NEWIC_FUNCTIONS(X)   \
  X(OpenPort, OpenPort, 1)   \
  X(ClosePort, ClosePort, 1) \
  X(BeepNow, BeepNow, 1)     \
  X(IssueData, IssueData, 1) \
  X(ReadData, ReadData, 1)   \
  X(CancelCard, CancelCard, 1)

/* The library's kind, as the driver host's command line names it, with its function list
 * and its buffers' size: one row X(kind, list, buffer size). */
#define NEWIC_DRIVER_KIND(X) X(encoder, NEWIC_FUNCTIONS, NEWIC_BUFFER_SIZE)

#endif /* NEWICDLL_H */

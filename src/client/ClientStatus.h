// The exit statuses of the test client, which integrators script against.
#pragma once

// How a call of the test client ended.
enum EClientStatus : int {
  kClientSuccess = 0,       // the answer came with "200" (or with no result code at all)
  kClientFailure = 1,       // the answer came with "500" (or is no readable document)
  kClientUsage = 2,         // the command line (or the document to send) could not be used
  kClientNoAnswer = 3,      // connected, but no answer came in time or the server closed
  kClientNoConnection = 4,  // the server could not be reached
};

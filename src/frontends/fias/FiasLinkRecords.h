// The link records of a FIAS link: link start LS, description LD and LR, alive LA, end LE.
#pragma once

#include <string>
#include <vector>

#include "text/DateTime.h"
#include "text/FiasRecord.h"

// "LS|DA261217|TI101500|" and the like: a link record with the date and time of `now`.
TFiasRecord LinkRecord(const std::string& id, TDateTime now);

// What the service says when the controller starts the link (LS): LD with the program's
// version and the interface type DL (door locking), one LR for each record it takes or sends
// with the fields it uses, then LA.
std::vector<TFiasRecord> LinkDescription(const std::string& version, TDateTime now);

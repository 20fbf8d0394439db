// What the police Test action shows: the current guest's document.
#pragma once

#include <optional>
#include <string>

class TBasePolice;

// The guest document of the driver's current guest; empty when there is no driver or
// no guest. Raises EConvertError when the guest's GenderID is no whole number.
std::optional<std::string> CurrentGuestText(TBasePolice* driver);

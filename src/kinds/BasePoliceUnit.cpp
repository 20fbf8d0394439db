/*
 * Defines the police driver pointer; CurrentGuestText checks it for null.
 */
#include "kinds/BasePoliceUnit.h"

TBasePolice* PoliceDriver = nullptr;

/*
 * Defines the global police driver pointer, null until one is assigned.
 */
#include "kinds/police/BasePoliceUnit.h"

TBasePolice* PoliceDriver = nullptr;

/*
 * Defines the program's one hand driver pointer, null at start.
 */
#include "kinds/BaseHandUnit.h"

TBaseHand* HandDriver = nullptr;

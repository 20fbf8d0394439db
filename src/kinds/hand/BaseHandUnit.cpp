/*
 * Defines the one shared hand-tag driver pointer, null at start.
 */
#include "kinds/hand/BaseHandUnit.h"

TBaseHand* HandDriver = nullptr;

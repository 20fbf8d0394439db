// The front ends, one line each, in the order they start. FRONT_END(Name) stands for
// Name##FrontEndRow(), which the front end's wiring in this folder supplies (XmlPorts.cpp,
// FiasFrontEnd.cpp): adding a protocol is its folder under frontends/, its wiring here, and a
// line in this list.
#pragma once

#define DOORLOCK_FRONT_ENDS(FRONT_END) \
  FRONT_END(Xml)                       \
  FRONT_END(Fias)
